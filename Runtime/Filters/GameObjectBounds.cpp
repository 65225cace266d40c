#include "Runtime/Filters/GameObjectBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"

namespace
{
// The renderer whose boxes stand for the GameObject's: one that is shown. Its enabled field is
// not consulted, only the visibility flag its kind keeps (a particle renderer clears it while its
// emitter is empty).
Renderer* CountingRenderer(GameObject& gameObject)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentDerivedFrom(Renderer::GetClassIDStatic()));
    if (renderer == nullptr || !renderer->HasContent())
        return nullptr;
    GameObject* owner = renderer->GetGameObject();
    return owner != nullptr && owner->IsActive() ? renderer : nullptr;
}

Mesh* FilterMesh(GameObject& gameObject)
{
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponentDerivedFrom(MeshFilter::GetClassIDStatic()));
    return filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
}
} // namespace

bool CalculateWorldAABB(GameObject& gameObject, AABB& box)
{
    if (Renderer* renderer = CountingRenderer(gameObject))
    {
        // Brings the transform data up to date first when either mark is set.
        box = renderer->GetWorldAABB();
        return true;
    }
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (transform != nullptr)
            TransformAABB(mesh->GetBounds(), transform->GetLocalToWorldMatrix(), box);
        else
            box = mesh->GetBounds();
        return true;
    }
    box = AABB();
    return false;
}

bool CalculateLocalAABB(GameObject& gameObject, AABB& box)
{
    if (Renderer* renderer = CountingRenderer(gameObject))
    {
        renderer->GetWorldAABB();
        const TransformInfo& info = renderer->GetTransformInfo();
        Transform* transform = gameObject.QueryComponent<Transform>();
        // The renderer's world matrix may leave out the scale its local box already holds; going
        // back through the full world-to-local matrix lands in the object's own space either way.
        const Matrix4x4f toLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrix() * info.worldMatrix : info.worldMatrix;
        TransformAABB(info.localAABB, toLocal, box);
        return true;
    }
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        box = mesh->GetBounds();
        return true;
    }
    box = AABB();
    return false;
}

bool GetWorldAABB(AABB& box, GameObject& gameObject)
{
    box = AABB();
    return CalculateWorldAABB(gameObject, box);
}
