#include "Runtime/Filters/MeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
MeshRenderer* AsMeshRenderer(Object* receiver)
{
    return dynamic_cast<MeshRenderer*>(receiver);
}

void HandleMeshBounds(Object* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = AsMeshRenderer(receiver))
        renderer->OnMeshBoundsChanged();
}

void HandleMeshDelete(Object* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = AsMeshRenderer(receiver))
        renderer->OnMeshDeleted();
}

void HandleMeshModified(Object* receiver, int, MessageData&)
{
    if (MeshRenderer* renderer = AsMeshRenderer(receiver))
        renderer->OnMeshModified();
}

const SubMesh* GetSubMeshClamped(const Mesh& mesh, int index)
{
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return nullptr;
    const size_t clamped = index < 0 ? 0 : std::min(static_cast<size_t>(index), count - 1);
    return &mesh.GetSubMesh(clamped);
}
} // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(::kRendererMesh, label, mode), m_MeshNode(this), m_CachedMesh(nullptr), m_ScaleCheckPending(true),
      m_MeshChanged(false)
{
}

MeshRenderer::~MeshRenderer()
{
    FreeScaledMesh();
}

void MeshRenderer::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMeshBounds, &HandleMeshBounds, 0);
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMeshDelete, &HandleMeshDelete, 0);
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMesh, &HandleMeshModified, 0);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(DeactivateOperation)
{
    RemoveFromScene();
    FreeScaledMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh == m_CachedMesh)
        return;
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_ScaleCheckPending = true;
    m_MeshChanged = true;
    m_CachedMesh = mesh;
    Renderer::TransformChanged();
    m_MeshNode.Clear();
    if (mesh != nullptr)
        mesh->GetUserList().AddUser(m_MeshNode);
}

void MeshRenderer::FreeScaledMesh()
{
    if (!m_ScaledMeshCache)
        return;
    DestroySingleObject(m_ScaledMeshCache->mesh);
    m_ScaledMeshCache.reset();
}

Mesh* MeshRenderer::GetRenderMesh()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (!m_ScaleCheckPending || !m_SubsetIndices.empty())
        return m_ScaledMeshCache ? m_ScaledMeshCache->mesh : m_CachedMesh;
    m_ScaleCheckPending = false;

    Transform* transform = QueryComponent<Transform>();
    Matrix4x4f unscaled, scaleMatrix;
    float uniformScale = 1.0f;
    const int type =
        transform != nullptr ? transform->CalculateTransformMatrixDisableNonUniformScale(unscaled, scaleMatrix, uniformScale) : 0;
    if ((type & Transform::kNonUniformScaleTransform) == 0 || m_CachedMesh->GetVertexCount() == 0)
    {
        FreeScaledMesh();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    if (m_ScaledMeshCache && !m_MeshChanged && CompareApproximately(m_ScaledMeshCache->scaleMatrix, scaleMatrix, 1e-5f))
        return m_ScaledMeshCache->mesh;
    if (!m_ScaledMeshCache)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        copy->Reset();
        copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        copy->SetHideFlags(13);
        m_ScaledMeshCache.reset(new ScaledMeshCache{scaleMatrix, copy});
    }
    m_ScaledMeshCache->scaleMatrix = scaleMatrix;
    m_MeshChanged = false;
    m_ScaledMeshCache->mesh->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return m_ScaledMeshCache->mesh;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        local = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (m_SubsetIndices.empty())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    if (GetMaterialCount() == 1)
    {
        const SubMesh* submesh = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(0));
        local = submesh != nullptr ? submesh->localAABB : AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    MinMaxAABB bounds;
    for (int i = 0; i < GetMaterialCount(); ++i)
        if (const SubMesh* submesh = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(i)))
            bounds = MergeMinMaxAABB(bounds, MinMaxAABB(submesh->localAABB));
    local = bounds.IsValid() ? AABB(bounds) : AABB(Vector3f::zero, Vector3f::zero);
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetRenderMesh();
    if (mesh == nullptr)
        return;
    if (const CustomPropertyBlock* properties = GetCustomProperties())
        GetGfxDevice().SetMaterialProperties(*properties);
    DrawMeshSubmesh(channels, *mesh, subsetIndex < 0 ? 0 : static_cast<size_t>(subsetIndex));
}

int MeshRenderer::GetStaticBatchHandle() const
{
    if (m_SubsetIndices.empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

void MeshRenderer::TransformChangedMessage(int changeMask)
{
    if (changeMask & Transform::kScaleChanged)
        m_ScaleCheckPending = true;
    Renderer::TransformChanged();
}

void MeshRenderer::OnMeshBoundsChanged()
{
    Renderer::TransformChanged();
}

void MeshRenderer::OnMeshDeleted()
{
    m_CachedMesh = nullptr;
    Renderer::TransformChanged();
}

void MeshRenderer::OnMeshModified()
{
    m_MeshChanged = true;
    m_ScaleCheckPending = true;
    Renderer::TransformChanged();
}

MeshRenderer* FindExactMeshRenderer(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetClassIDVirtual() == MeshRenderer::GetClassIDStatic())
            return dynamic_cast<MeshRenderer*>(&component);
    }
    return nullptr;
}
