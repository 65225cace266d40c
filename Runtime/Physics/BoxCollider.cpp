/*
 * Keeps a box shape of the physics kit in step with a stored centre and size. The setters, and
 * AwakeFromLoad for values loaded over a live shape, push the fields to m_Shape; while there is no
 * shape they simply wait for CreateShape. The size reaches the kit as half extents under the world
 * scale, while the centre goes into the pose, so a new size resizes the shape and a new centre
 * moves it.
 */
#include "Runtime/Physics/BoxCollider.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"

BoxCollider::BoxCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(0.0f, 0.0f, 0.0f)
{
}

// Only the fields change here; a live shape takes them up in AwakeFromLoad.
void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::FitToBounds()
{
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && QueryLocalBounds(*gameObject, bounds))
    {
        // The bounds hold half sizes: an extent of (1, 2, 3) becomes a size of (2, 4, 6).
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        // The stored values differ from nothing: applied to the live shape directly.
        m_Shape->setDimensions(GetScaledHalfExtents());
        RefreshBodyMass();
        // Re-poses for a changed centre; the scale bit is left out because the dimensions were set
        // above.
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged | kRefreshMass);
    }
    Super::AwakeFromLoad(mode);
}

Vector3f BoxCollider::GetScaledHalfExtents() const
{
    Transform* transform = QueryComponent<Transform>();
    return ScaledBoxHalfExtents(m_Size, transform ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (!m_Shape)
        return;
    m_Shape->setDimensions(GetScaledHalfExtents());
    RefreshBodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape)
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged | kRefreshMass);
}

void BoxCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    NxBoxShapeDesc desc;
    desc.dimensions = GetScaledHalfExtents();
    FinishShapeCreation(desc, true, ignoredBody);
}

void BoxCollider::ApplyScale()
{
    if (m_Shape)
        m_Shape->setDimensions(GetScaledHalfExtents());
}

// The centre must go in even when both transforms are the same, a case where the base class's
// version returns the identity pose.
bool BoxCollider::GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform,
                                        PhysicsPose& pose) const
{
    return GetPoseRelativeToBodyWithCenter(transform, bodyTransform, m_Center, pose);
}

void BoxCollider::TransformChanged(int mask)
{
    RePoseShape(mask);
}

void BoxCollider::SetStaticPoseFromTransform()
{
    SetStaticPoseWithCenter(m_Center);
}

NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    SkeletonMesh mesh;
    BuildBoxSkeleton(GetScaledHalfExtents() * scale, mesh);
    return CreateSkeletonFromMesh(mesh);
}
