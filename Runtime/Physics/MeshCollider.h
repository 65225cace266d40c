// MeshCollider: a collision shape made from a Mesh, as a triangle mesh (static level geometry) or,
// with m_Convex, a convex hull that moving bodies can use. Unscaled colliders share the mesh's own
// cooked kit mesh; a scaled or mirrored one cooks a private copy with the scale baked in.
#pragma once

#include "Runtime/Physics/Collider.h"
#include "Runtime/Utilities/UserListNode.h"

class Mesh;
class NxConvexMesh;
class NxTriangleMesh;

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Stores the mesh; an active, enabled collider re-creates its shape when the mesh differs
    // from the one its shape was made from.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth) { m_SmoothSphereCollisions = smooth; }
    // True while the shape uses the mesh's shared cooked data.
    bool UsesSharedMesh() const { return m_SharedMesh; }
    int GetMeshInUseInstanceID() const { return m_MeshInUse; }
    // Cooking (or the mesh) failed for the current mesh, convexity and scale: no retry on moves.
    bool HasFailedToCook() const { return m_CookFailed; }

    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    void ReleaseShape() override;
    void RecreateShape() override;
    void TransformChanged(int mask) override;

private:
    void CreateShapeFromKitMesh(NxTriangleMesh* triangles, NxConvexMesh* convex, Rigidbody* ignoredBody);

    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_SharedMesh;           // not serialized
    bool m_CookFailed;           // not serialized
    PPtr<Mesh> m_Mesh;
    int m_MeshInUse;             // instance ID of the mesh the shape was made from; not serialized
    UserListNode m_MeshUser;     // link into the mesh's users while there is a shape; not serialized
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
