/*
 * Drives a kit wheel shape from stored suspension, tire and mass settings, and reads ground
 * contact and axle speed back from it. A setting is kept in a field and, if there is a shape,
 * pushed to it, after which the actor is woken; CreateShape builds a new shape from the same
 * fields. Motor and brake torque have no field and go straight to the shape. A wheel needs a
 * Rigidbody: without one CreateShape reports an error and leaves the collider with no shape.
 * Radius and suspension travel follow the Transform's world Y scale.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Platform/PhysicsKit/NxWheelShape.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The wheels' frictionless material, made by the manager at scene set-up.
const NxMaterialIndex kWheelMaterial = 2;
// The wake counter of a touched wheel: 20 x 0.02 in single precision, as Rigidbody::WakeUp uses.
const float kWheelWakeCounter = 20.0f * 0.02f;

NxSpringDesc ToKit(const JointSpring& spring)
{
    NxSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}

NxTireFunctionDesc ToKit(const WheelFrictionCurve& curve)
{
    NxTireFunctionDesc desc;
    desc.extremumSlip = curve.extremumSlip;
    desc.extremumValue = curve.extremumValue;
    desc.asymptoteSlip = curve.asymptoteSlip;
    desc.asymptoteValue = curve.asymptoteValue;
    desc.stiffnessFactor = curve.stiffnessFactor;
    return desc;
}

// Used for both directions: the force peaks at 20000 at slip 1 and has dropped to 10000 at slip 2.
WheelFrictionCurve DefaultTireCurve()
{
    WheelFrictionCurve curve;
    curve.extremumSlip = 1.0f;
    curve.extremumValue = 20000.0f;
    curve.asymptoteSlip = 2.0f;
    curve.asymptoteValue = 10000.0f;
    curve.stiffnessFactor = 1.0f;
    return curve;
}
} // namespace

WheelCollider::WheelCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Radius(0.0f), m_SuspensionDistance(0.0f), m_Mass(0.0f)
{
}

// Writes only the fields; a live shape keeps its old settings until the setters, AwakeFromLoad or
// CreateShape pass them on.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_SuspensionSpring = JointSpring{1.0f, 0.0f, 0.0f};
    m_Mass = 1.0f;
    m_ForwardFriction = DefaultTireCurve();
    m_SidewaysFriction = DefaultTireCurve();
}

void WheelCollider::FitToBounds()
{
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && QueryLocalBounds(*gameObject, bounds))
    {
        // The wheel stands upright in its object: its height gives the radius.
        SetCenter(bounds.GetCenter());
        // The extent is half the height, so an object 0.8 tall gets radius 0.4 and, at a tenth of
        // that, a suspension travel of 0.04.
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(bounds.GetExtent().y * 0.1f);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    // The curves return to their defaults with or without bounds; the spring and the mass are left
    // as they were.
    SetForwardFriction(DefaultTireCurve());
    SetSidewaysFriction(DefaultTireCurve());
}

void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Passing each field to its own setter changes no stored value but sends it to the live shape.
    // This works because the setters push to the kit even when the value is unchanged.
    if (m_Shape)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Super::AwakeFromLoad(mode);
}

// The type check guards the downcast. The setters rely on the null result: without a wheel shape
// they only store the value, and CreateShape picks it up later.
NxWheelShape* WheelCollider::GetWheelShape() const
{
    return m_Shape && m_Shape->getType() == NX_SHAPE_WHEEL ? static_cast<NxWheelShape*>(m_Shape) : nullptr;
}

float WheelCollider::ScaleY() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform ? transform->GetLossyScale().y : 1.0f;
}

// The absolute value handles mirrored objects and the floor keeps the result above zero: radius
// 0.5 at Y scale -2 gives 1, and at Y scale 0 gives 0.00001.
float WheelCollider::GetScaledRadius() const
{
    return std::max(std::fabs(ScaleY() * m_Radius), 0.00001f);
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    return std::max(std::fabs(ScaleY() * m_SuspensionDistance), 0.00001f);
}

// A sleeping actor is not simulated, so a changed setting or torque would have no effect until
// something else woke it.
void WheelCollider::WakeActor()
{
    if (m_Shape)
        m_Shape->getActor().wakeUp(kWheelWakeCounter);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    if (m_Shape)
    {
        // The scale flag is left out because a new centre changes the pose but not the radius or
        // the suspension travel.
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged);
        WakeActor();
    }
}

void WheelCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setRadius(GetScaledRadius());
        WakeActor();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setSuspensionTravel(GetScaledSuspensionDistance());
        WakeActor();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setSuspension(ToKit(m_SuspensionSpring));
        WakeActor();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (curve != m_ForwardFriction)
        m_ForwardFriction = curve;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setLongitudalTireForceFunction(ToKit(m_ForwardFriction));
        WakeActor();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (curve != m_SidewaysFriction)
        m_SidewaysFriction = curve;
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setLateralTireForceFunction(ToKit(m_SidewaysFriction));
        WakeActor();
    }
}

void WheelCollider::SetMass(float mass)
{
    // The floor is applied before storing, so the division below stays finite: changing the mass
    // from 1 to 0 stores 0.00001 and sends an inverse of about 100000.
    if (mass != m_Mass)
        m_Mass = std::max(mass, 0.00001f);
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setInverseWheelMass(1.0f / m_Mass);
        WakeActor();
    }
}

// The torque lives only in the shape: a call without one is lost, and a re-created shape starts
// again from zero.
void WheelCollider::SetMotorTorque(float torque)
{
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setMotorTorque(torque);
        WakeActor();
    }
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (NxWheelShape* wheel = GetWheelShape())
    {
        wheel->setBrakeTorque(torque);
        WakeActor();
    }
}

// Returns false and leaves hit untouched when there is no wheel shape or the wheel touches
// nothing.
bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    NxWheelShape* wheel = GetWheelShape();
    if (!wheel)
        return false;
    NxWheelContactData data;
    NxShape* touched = wheel->getContact(data);
    if (!touched)
        return false;
    hit.point = data.contactPoint;
    hit.normal = data.contactNormal;
    hit.forwardDir = data.longitudalDirection;
    hit.sidewaysDir = data.lateralDirection;
    hit.force = data.contactForce;
    hit.forwardSlip = data.longitudalSlip;
    hit.sidewaysSlip = data.lateralSlip;
    // The cast relies on the user data of the touched shape being its Collider.
    hit.collider = static_cast<Collider*>(touched->userData);
    return true;
}

float WheelCollider::GetRpm() const
{
    NxWheelShape* wheel = GetWheelShape();
    if (!wheel)
        return 0.0f;
    // Turns radians per second into turns per minute, the divisor being two pi in single
    // precision: an axle speed of 10 gives about 95.5.
    return float(double(wheel->getAxleSpeed()) / 6.2831854820251465 * 60.0);
}

void WheelCollider::CreateShape(Rigidbody* ignoredBody)
{
    if (m_Shape)
        Collider::ReleaseShape();
    NxWheelShapeDesc desc;
    desc.materialIndex = kWheelMaterial;
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionDistance();
    desc.suspension = ToKit(m_SuspensionSpring);
    desc.longitudalTireForceFunction = ToKit(m_ForwardFriction);
    desc.lateralTireForceFunction = ToKit(m_SidewaysFriction);
    // Clamped here too, because the constructor leaves the mass at 0 and SetMass may not have run.
    desc.inverseWheelMass = 1.0f / std::max(m_Mass, 0.00001f);
    // With these flags the tire curves take slip as a sliding velocity, not as a ratio, so the
    // slip values of the friction curves are speeds.
    desc.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
    desc.motorTorque = desc.brakeTorque = desc.steerAngle = 0.0f;
    // A wheel is never a trigger.
    m_IsTrigger = false;
    // Checked after the old shape is released, so a wheel that has lost its body does not keep a
    // stale shape.
    if (!FindAttachedRigidbody(ignoredBody))
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    FinishShapeCreation(desc, false, ignoredBody);
}

void WheelCollider::ApplyScale()
{
    if (NxWheelShape* wheel = GetWheelShape())
    {
        // Both sizes depend on the Y scale, so they are sent together; the stored fields stay
        // unscaled.
        wheel->setRadius(GetScaledRadius());
        wheel->setSuspensionTravel(GetScaledSuspensionDistance());
        WakeActor();
    }
}

bool WheelCollider::GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform,
                                          PhysicsPose& pose) const
{
    return GetPoseRelativeToBodyWithCenter(transform, bodyTransform, m_Center, pose);
}

void WheelCollider::SetStaticPoseFromTransform()
{
    SetStaticPoseWithCenter(m_Center);
}

void WheelCollider::TransformChanged(int mask)
{
    // Unlike the other colliders, a wheel stays on the actor it was made on until re-created.
    if (!m_Shape)
        return;
    // The pose is redone whatever the mask says, relative to the body if there is one and from the
    // Transform alone otherwise. Only the sizes depend on the mask.
    if (Rigidbody* body = GetRigidbody())
        PoseShapeRelativeToBody(*body);
    else
        SetStaticPoseFromTransform();
    if (mask & Transform::kScaleChanged)
        ApplyScale();
    WakeActor();
}
