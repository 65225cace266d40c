/*
 * Keeps a kit sphere shape in step with a radius and a centre held in the object's local space.
 * The setters store the value first and then, if a shape exists, pass it on: the radius directly,
 * the centre by re-posing the shape through TransformChanged. Without a shape the fields just wait
 * until one is made. The shape gets the radius from GetScaledRadius, while the field stays
 * unscaled.
 */
#include "Runtime/Physics/SphereCollider.h"

#include <algorithm>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.0f), m_Center(0.0f, 0.0f, 0.0f)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

// Takes the largest half-size: an extent of (1, 2, 0.5) gives radius 2, so the sphere reaches the
// farthest faces while the corners of the box stay outside. Without bounds it uses the same values
// as Reset.
void SphereCollider::FitToBounds()
{
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && QueryLocalBounds(*gameObject, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading writes the fields without the setters, so a live shape is updated by sending the
    // fields through them again.
    if (m_Shape)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

float SphereCollider::GetScaledRadius() const
{
    Transform* transform = QueryComponent<Transform>();
    return ScaledSphereRadius(m_Radius, transform ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f));
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (!m_Shape)
        return;
    m_Shape->setRadius(GetScaledRadius());
    RefreshBodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The Transform itself has not moved, so the pose flags are passed by hand to have the shape
    // placed at the new centre.
    if (m_Shape)
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged | kRefreshMass);
}

void SphereCollider::GetWorldBounds(Vector3f& center, Vector3f& extents) const
{
    Transform* transform = QueryComponent<Transform>();
    if (!m_Shape || !transform)
    {
        Collider::GetWorldBounds(center, extents);
        return;
    }
    // Rotation does not change a sphere's bounds, so the scaled radius serves as the extent on
    // each axis.
    const float r = GetScaledRadius();
    center = transform->TransformPoint(m_Center);
    extents = Vector3f(r, r, r);
}

void SphereCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    NxSphereShapeDesc desc;
    desc.radius = GetScaledRadius();
    FinishShapeCreation(desc, true, ignoredBody);
}

void SphereCollider::ApplyScale()
{
    if (m_Shape)
        m_Shape->setRadius(GetScaledRadius());
}

bool SphereCollider::GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform,
                                           PhysicsPose& pose) const
{
    return GetPoseRelativeToBodyWithCenter(transform, bodyTransform, m_Center, pose);
}

void SphereCollider::TransformChanged(int mask)
{
    RePoseShape(mask);
}

void SphereCollider::SetStaticPoseFromTransform()
{
    SetStaticPoseWithCenter(m_Center);
}

NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    SkeletonMesh mesh;
    // The scale multiplies the world-scaled radius: radius 0.5 under a uniform world scale of 2,
    // with scale 0.5, gives 0.5.
    BuildSphereSkeleton(GetScaledRadius() * scale, mesh);
    return CreateSkeletonFromMesh(mesh);
}
