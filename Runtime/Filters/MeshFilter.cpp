/*
 * Keeps a GameObject's MeshRenderer drawing the mesh its filter refers to. The filter holds the
 * reference and pushes it to the renderer on load, when a component is added and on assignment; an
 * optional hook is told on load and on assignment. Class setup also registers name conversions for
 * older data and fills in the two callbacks through which primitives receive their mesh and
 * material.
 */
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

namespace
{
MeshEmitterMeshHook* gMeshEmitterMeshHook = nullptr;

// A renderer added after the filter was loaded has missed the earlier push, so the mesh is offered
// again here.
void HandleDidAddComponent(Object* receiver, int, MessageData&)
{
    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(receiver))
        filter->PushMeshToRenderers();
}


void SetSharedMeshOfPrimitive(Object& meshFilter, Object* mesh)
{
    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(&meshFilter))
        filter->SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}

void SetMaterialOfPrimitive(Object& rendererObject, Object* material, int index)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&rendererObject);
    if (renderer == nullptr || index < 0)
        return;
    // Grows the list just far enough: index 2 on a renderer with one material makes the count 3. A
    // longer list is not cut.
    if (renderer->GetMaterialCount() <= index)
        renderer->SetMaterialCount(index + 1);
    renderer->SetMaterial(PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0), index);
}
} // namespace

DECLARE_ENGINE_HOOK(SetMeshEmitterMeshHook);
void SetMeshEmitterMeshHook(MeshEmitterMeshHook* hook)
{
    gMeshEmitterMeshHook = hook;
}

MeshEmitterMeshHook* GetMeshEmitterMeshHook()
{
    return gMeshEmitterMeshHook;
}

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

void MeshFilter::PostInitializeClass()
{
    AddTransferNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    // Older data named the mesh reference's type after the level-of-detail mesh it once was.
    const TransferNameConversions::TypeConversions& types = GetTransferNameConversions().GetTypeConversions();
    // One old type name can have several conversions, so the whole range is searched. If this
    // setup runs again, the pair is found and not added a second time.
    bool known = false;
    for (auto range = types.equal_range("PPtr<LodMesh>"); range.first != range.second; ++range.first)
        known = known || std::strcmp(range.first->second, "PPtr<Mesh>") == 0;
    if (!known)
        GetTransferNameConversions().AddTypeConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterMessageCallback(GetClassIDStatic(), kOnDidAddComponent, &HandleDidAddComponent, 0);
    GetPrimitiveServices().setSharedMesh = &SetSharedMeshOfPrimitive;
    GetPrimitiveServices().setMaterial = &SetMaterialOfPrimitive;
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PushMeshToRenderers();
    GameObject* gameObject = GetGameObject();
    // Unlike the push to the renderer, this call is made even when the mesh is unchanged or null.
    if (gameObject && gMeshEmitterMeshHook)
        gMeshEmitterMeshHook(*gameObject, m_Mesh);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
    {
        // Nothing to hand the mesh to; refusing keeps the filter and its renderers in agreement.
        ErrorStringObject("MeshFilter::SetSharedMesh: the filter belongs to no GameObject", GetInstanceID());
        return;
    }
    // Stored before the renderer and the hook are told, as both are handed m_Mesh itself.
    m_Mesh = mesh;
    if (MeshRenderer* renderer = FindExactMeshRenderer(*gameObject))
        renderer->SetSharedMesh(m_Mesh);
    if (gMeshEmitterMeshHook)
        gMeshEmitterMeshHook(*gameObject, m_Mesh);
}

void MeshFilter::SetMesh(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}

void MeshFilter::PushMeshToRenderers()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = FindExactMeshRenderer(*gameObject);
    // The comparison spares a renderer that already has this mesh, for instance when some
    // unrelated component is added.
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh.Get();
    // A mesh owned by this filter is a copy made by an earlier call, so it is returned again. One
    // with another owner is copied first, which keeps edits away from its other users.
    if (shared != nullptr && shared->GetOwnerID() == GetInstanceID())
        return shared;
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          GetInstanceID());
    Mesh* copy = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shared != nullptr)
    {
        CopySerializedObject(*shared, *copy);
        copy->SetName((std::string(shared->GetName()) + " Instance").c_str());
    }
    else
    {
        // Without a shared mesh there is nothing to copy from, so the new mesh is reset to
        // defaults and awakened by hand.
        copy->Reset();
        copy->SetName(GetName());
        copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    // Marks the copy as this filter's own, which is what the check at the top looks for on the
    // next call.
    copy->SetOwnerID(GetInstanceID());
    if (copy->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(copy->GetInstanceID()));
    return copy;
}
