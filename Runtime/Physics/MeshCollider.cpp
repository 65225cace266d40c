#include "Runtime/Physics/MeshCollider.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Utilities/Matrix4x4.h"

namespace
{
void HandleMeshDelete(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->ReleaseShape();
}

void ReleaseKitMesh(NxTriangleMesh* triangles, NxConvexMesh* convex)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return;
    if (triangles)
        sdk->releaseTriangleMesh(*triangles);
    if (convex)
        sdk->releaseConvexMesh(*convex);
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_SmoothSphereCollisions(false), m_Convex(false), m_SharedMesh(false), m_CookFailed(false),
      m_MeshInUse(0), m_MeshUser(this)
{
}

MeshCollider::~MeshCollider()
{
    // The base destructor releases only through the base: a private kit mesh goes here.
    MeshCollider::ReleaseShape();
}

void MeshCollider::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMeshDelete, &HandleMeshDelete, 0);
}

void MeshCollider::Reset()
{
    Super::Reset();
    // A mesh filter would offer its mesh here; the engine's mesh filter holds none yet.
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Always stored, so that a mesh set while inactive is never lost to a later set of the mesh
    // the old shape was made from.
    m_Mesh = mesh;
    if (mesh.GetInstanceID() == m_MeshInUse)
        return;
    if (IsActiveAndEnabled())
        CreateShape(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    if (convex == m_Convex)
        return;
    m_Convex = convex;
    m_CookFailed = false;
    if (IsActiveAndEnabled())
        CreateShape(nullptr);
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        const bool convexShape = m_Shape->getType() == NX_SHAPE_CONVEX;
        if (convexShape != m_Convex)
            CreateShape(nullptr);
        if (m_Shape && ((m_Shape->getMeshFlags() & 1u) != 0) != m_SmoothSphereCollisions)
            CreateShape(nullptr);
        SetSharedMesh(m_Mesh);
    }
    Super::AwakeFromLoad(mode);
}

void MeshCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    m_CookFailed = false;
    Mesh* mesh = m_Mesh.Get();
    if (!mesh)
    {
        m_MeshInUse = 0;
        return;
    }
    m_MeshInUse = mesh->GetInstanceID();
    if (mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
    {
        m_CookFailed = true;
        return;
    }
    Matrix4x4f scale;
    scale.SetIdentity();
    int transformType = 0;
    if (Transform* transform = QueryComponent<Transform>())
        transformType = transform->CalculateTransformMatrixScaleDelta(scale);

    NxTriangleMesh* triangles = nullptr;
    NxConvexMesh* convex = nullptr;
    // A mesh changed since it was first cooked asks each collider to cook its own copy.
    if (transformType != 0 || mesh->GetCollisionMesh().IsDirty())
    {
        m_SharedMesh = false;
        const CookedPhysicsMesh cooked = CookPhysicsMesh(*mesh, m_Convex, scale, transformType);
        triangles = cooked.triangleMesh;
        convex = cooked.convexMesh;
    }
    else
    {
        m_SharedMesh = true;
        if (m_Convex)
            convex = mesh->GetSharedConvexMesh();
        else
            triangles = mesh->GetSharedTriangleMesh();
    }
    if (!triangles && !convex)
    {
        m_CookFailed = true;
        return;
    }
    mesh->GetUserList().AddUser(m_MeshUser);
    CreateShapeFromKitMesh(triangles, convex, ignoredBody);
    if (!m_Shape)
    {
        // The kit refused the shape: a private mesh would have nobody left to release it.
        m_MeshUser.Clear();
        if (!m_SharedMesh)
            ReleaseKitMesh(triangles, convex);
        m_CookFailed = true;
    }
}

void MeshCollider::CreateShapeFromKitMesh(NxTriangleMesh* triangles, NxConvexMesh* convex, Rigidbody* ignoredBody)
{
    const uint32_t meshFlags = m_SmoothSphereCollisions ? 1u : 0u;
    if (convex)
    {
        NxConvexShapeDesc desc;
        desc.meshData = convex;
        desc.meshFlags = meshFlags;
        FinishShapeCreation(desc, true, ignoredBody);
    }
    else if (triangles)
    {
        NxTriangleMeshShapeDesc desc;
        desc.meshData = triangles;
        desc.meshFlags = meshFlags;
        FinishShapeCreation(desc, true, ignoredBody);
    }
}

void MeshCollider::ReleaseShape()
{
    m_MeshUser.Clear();
    if (!m_Shape)
        return;
    NxTriangleMesh* triangles = m_Shape->getTriangleMesh();
    NxConvexMesh* convex = m_Shape->getConvexMesh();
    Collider::ReleaseShape();
    if (!m_SharedMesh)
        ReleaseKitMesh(triangles, convex);
}

void MeshCollider::RecreateShape()
{
    if (!m_Shape)
        return;
    NxTriangleMesh* triangles = m_Shape->getTriangleMesh();
    NxConvexMesh* convex = m_Shape->getConvexMesh();
    // The user link and a private kit mesh stay: the new shape is made from the same kit mesh.
    Collider::ReleaseShape();
    CreateShapeFromKitMesh(triangles, convex, nullptr);
    if (!m_Shape)
    {
        m_MeshUser.Clear();
        if (!m_SharedMesh)
            ReleaseKitMesh(triangles, convex);
    }
}

void MeshCollider::ApplyScale()
{
    // The kit cannot scale a cooked mesh: a new scale is a new cook.
    m_CookFailed = false;
    CreateShape(nullptr);
}

void MeshCollider::TransformChanged(int mask)
{
    if (m_Shape)
    {
        // Re-attachment, pose, the body's mass, and a re-cook under a new scale (ApplyScale).
        RePoseShape(mask);
        return;
    }
    // A disabled collider gets no shape back, and a cook that failed is tried again only when the
    // scale changes (or the mesh or its kind, through their setters).
    if (IsActiveAndEnabled() && (!m_CookFailed || (mask & Transform::kScaleChanged)))
        CreateShape(nullptr);
}
