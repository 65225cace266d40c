/*
 * Keeps a capsule shape of the physics kit in step with a stored radius, height, direction and
 * centre. GetScaledDimensions turns radius and height into what the kit takes, and GetWorldPose
 * puts centre and direction into the one pose that the static pose, the body-relative pose and the
 * bounds share. The setters store first and touch m_Shape only if it exists; otherwise CreateShape
 * picks the fields up later.
 */
#include "Runtime/Physics/CapsuleCollider.h"

#include <algorithm>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"

CapsuleCollider::CapsuleCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.0f), m_Height(0.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    // A total height of twice the radius leaves no cylinder: at unit scale the default is a sphere
    // of diameter 1.
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::FitToBounds()
{
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && QueryLocalBounds(*gameObject, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // Extents of (1, 4, 2) give radius 2 and height 8. The radius goes first so that the
        // cylinder height computed in SetHeight already uses it.
        SetRadius(std::max(e.x, e.z));
        SetHeight(e.y * 2.0f);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape)
    {
        // The setters store the same values again; they are called for their push to the kit. The
        // direction has no setter and gets there through the re-pose.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(kRefreshMass);
    }
    Super::AwakeFromLoad(mode);
}

Quaternionf CapsuleCollider::DirectionRotation(int direction)
{
    // A quarter turn about Z takes the kit's Y axis to -X, which for a capsule, alike at both
    // ends, is as good as +X.
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    if (direction == 2)
        return Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    // A half turn about X takes Y to -Y and leaves the capsule looking the same. Directions other
    // than 0 and 2 all end up here.
    return Quaternionf(1.0f, 0.0f, 0.0f, -4.371139e-8f);
}

void CapsuleCollider::GetScaledDimensions(float& radius, float& cylinderHeight) const
{
    Transform* transform = QueryComponent<Transform>();
    ScaledCapsuleDimensions(m_Radius, m_Height, m_Direction,
                            transform ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f), radius, cylinderHeight);
}

PhysicsPose CapsuleCollider::GetWorldPose() const
{
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
        return PhysicsPose{m_Center, DirectionRotation(m_Direction)};
    // The direction's turn stands on the right, so it applies first, in local space, before the
    // Transform's rotation.
    return PhysicsPose{transform->TransformPoint(m_Center), transform->GetRotation() * DirectionRotation(m_Direction)};
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (!m_Shape)
        return;
    float r, h;
    GetScaledDimensions(r, h);
    m_Shape->setRadius(r);
    RefreshBodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (!m_Shape)
        return;
    float r, h;
    GetScaledDimensions(r, h);
    m_Shape->setHeight(h);
    RefreshBodyMass();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape)
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged | kRefreshMass);
}

void CapsuleCollider::GetWorldBounds(Vector3f& center, Vector3f& extents) const
{
    if (!m_Shape)
    {
        Collider::GetWorldBounds(center, extents);
        return;
    }
    float r, h;
    GetScaledDimensions(r, h);
    const PhysicsPose pose = GetWorldPose();
    // The segment between the cap centres, grown by the radius, gives the bounds: upright with r
    // 0.5 and h 1 its ends lie at y -0.5 and 0.5, and the extents are (0.5, 1, 0.5).
    const Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0.0f, h * 0.5f, 0.0f));
    const Vector3f a = pose.position + axis;
    const Vector3f b = pose.position - axis;
    const Vector3f minimum = Min(a, b), maximum = Max(a, b);
    center = (minimum + maximum) * 0.5f;
    extents = (maximum - minimum) * 0.5f + Vector3f(r, r, r);
}

void CapsuleCollider::CreateShape(Rigidbody* ignoredBody)
{
    ReleaseShape();
    NxCapsuleShapeDesc desc;
    GetScaledDimensions(desc.radius, desc.height);
    desc.flags = 0;
    FinishShapeCreation(desc, true, ignoredBody);
}

void CapsuleCollider::ApplyScale()
{
    if (!m_Shape)
        return;
    float r, h;
    GetScaledDimensions(r, h);
    m_Shape->setRadius(r);
    m_Shape->setHeight(h);
}

// Goes through GetWorldPose and not the base helper, whose pose lacks the direction's turn.
bool CapsuleCollider::GetPoseRelativeToBody(const Transform&, const Transform& bodyTransform, PhysicsPose& pose) const
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf inverse = Inverse(bodyRotation);
    const PhysicsPose world = GetWorldPose();
    pose.position = RotateVectorByQuat(inverse, world.position - bodyPosition);
    pose.rotation = inverse * world.rotation;
    return CheckFinitePose(pose, GetInstanceID());
}

void CapsuleCollider::TransformChanged(int mask)
{
    RePoseShape(mask);
}

void CapsuleCollider::SetStaticPoseFromTransform()
{
    if (!m_Shape)
        return;
    const PhysicsPose pose = GetWorldPose();
    if (!CheckFinitePose(pose, GetInstanceID()))
        return;
    NxActor& actor = m_Shape->getActor();
    actor.setGlobalPosition(pose.position);
    actor.setGlobalOrientationQuat(pose.rotation);
}

NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    float r, h;
    GetScaledDimensions(r, h);
    SkeletonMesh mesh;
    BuildCapsuleSkeleton(r * scale, h * scale, mesh);
    return CreateSkeletonFromMesh(mesh);
}
