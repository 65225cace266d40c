/*
 * Turns the stored motions, limits, drives and targets into a kit six-axis joint between the
 * component's own body and the connected one. CreateOrUpdateJoint is the full path: it writes the
 * stored fields, lets the base fill in actors and frames, then reloads or creates the joint.
 * UpdateDrives is the short path, which leaves actors and frames alone. Both go through
 * FillDriveDescription, so a field written there reaches either path.
 */
#include "Runtime/Physics/ConfigurableJoint.h"

#include <algorithm>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Given to all six axes on construction and on Reset, so no axis is locked or limited until a
// motion is changed.
const int kFreeMotion = 2;

NxJointDriveDesc ToKit(const JointDrive& drive)
{
    NxJointDriveDesc desc;
    desc.driveType = drive.mode;
    desc.spring = drive.positionSpring;
    desc.damping = drive.positionDamper;
    desc.forceLimit = drive.maximumForce;
    return desc;
}

// With angular set, only the limit value is converted from degrees; bounciness, spring and damper
// pass through as they are.
NxJointLimitSoftDesc ToKit(const SoftJointLimit& limit, bool angular)
{
    NxJointLimitSoftDesc desc;
    desc.value = angular ? DegreesToKitRadians(limit.limit) : limit.limit;
    desc.restitution = limit.bounciness;
    desc.spring = limit.spring;
    desc.damping = limit.damper;
    return desc;
}
} // namespace

ConfigurableJoint::ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_XMotion(kFreeMotion), m_YMotion(kFreeMotion), m_ZMotion(kFreeMotion),
      m_AngularXMotion(kFreeMotion), m_AngularYMotion(kFreeMotion), m_AngularZMotion(kFreeMotion),
      m_ProjectionMode(0), m_ProjectionDistance(0.1f), m_ProjectionAngle(5.0f), m_RotationDriveMode(0),
      m_ConfiguredInWorldSpace(false), m_SwapBodies(false), m_TargetRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_SecondaryAxis(0.0f, 0.0f, 0.0f)
{
}

void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = kFreeMotion;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = kFreeMotion;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_TargetVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    RecomputeFrames(kAxes);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    RecomputeFrames(kAnchor);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    RecomputeFrames(kAxes);
}

// The secondary axis serves as the normal, where the base derives one from the anchor. An axis
// shorter than about 0.003 is replaced by X first.
void ConfigurableJoint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    axis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SecondaryAxis;
    OrthoNormalize(axis, normal);
    Transform* transform = QueryComponent<Transform>();
    anchor = transform ? transform->TransformPoint(m_Anchor) : m_Anchor;
    // In world space mode the axes are taken as world directions and skip the rotation, while the
    // anchor is still a local point. With the object turned 90 degrees about Y, an axis of (1, 0,
    // 0) stays so in that mode and otherwise becomes (0, 0, -1).
    if (!m_ConfiguredInWorldSpace && transform)
    {
        axis = transform->TransformDirection(axis);
        normal = transform->TransformDirection(normal);
    }
}

void ConfigurableJoint::FillDriveDescription(NxD6JointDesc& desc) const
{
    desc.xMotion = m_XMotion;
    desc.yMotion = m_YMotion;
    desc.zMotion = m_ZMotion;
    desc.twistMotion = m_AngularXMotion;
    desc.swing1Motion = m_AngularYMotion;
    desc.swing2Motion = m_AngularZMotion;
    desc.linearLimit = ToKit(m_LinearLimit, false);
    desc.swing1Limit = ToKit(m_AngularYLimit, true);
    desc.swing2Limit = ToKit(m_AngularZLimit, true);
    desc.twistLimit.low = ToKit(m_LowAngularXLimit, true);
    desc.twistLimit.high = ToKit(m_HighAngularXLimit, true);
    // The ends are compared after conversion and exchanged together with their restitution, spring
    // and damping, so the smaller value ends up as low.
    if (desc.twistLimit.low.value > desc.twistLimit.high.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    desc.xDrive = ToKit(m_XDrive);
    desc.yDrive = ToKit(m_YDrive);
    desc.zDrive = ToKit(m_ZDrive);
    desc.swingDrive = ToKit(m_AngularYZDrive);
    desc.twistDrive = ToKit(m_AngularXDrive);
    desc.slerpDrive = ToKit(m_SlerpDrive);
    desc.drivePosition = m_TargetPosition;
    desc.driveOrientation = m_TargetRotation;
    desc.driveLinearVelocity = m_TargetVelocity;
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = DegreesToKitRadians(m_ProjectionAngle);
    desc.flags = m_RotationDriveMode != 0 ? uint32_t(NX_D6JOINT_SLERP_DRIVE) : 0u;
}

void ConfigurableJoint::CreateOrUpdateJoint()
{
    NxD6JointDesc desc;
    // Only a simulating joint is read back. For another state the description starts with no
    // bodies, so FillJointDescription sees a change and releases the joint once a body supplies an
    // actor.
    if (m_Joint && m_Joint->getState() == NX_JS_SIMULATING)
        m_Joint->saveToDesc(desc);
    FillDriveDescription(desc);
    // Frames are computed own body first; they are exchanged only when computed afresh, since a
    // description read back from a live joint already holds them in the swapped order.
    const bool freshFrames = FillJointDescription(desc, m_SwapBodies ? 1 : 0);
    if (m_SwapBodies && freshFrames)
        SwapFrames(desc);
    if (m_Joint)
    {
        m_Joint->loadFromDesc(desc);
        // A joint still broken after the reload is replaced; the description already holds its
        // bodies and frames, so it serves for the new one.
        if (m_Joint->getState() == NX_JS_BROKEN)
        {
            ReleaseKitJoint();
            if (NxScene* scene = GetPhysicsScene())
                m_Joint = scene->createJoint(desc);
        }
        return;
    }
    if (NxScene* scene = GetPhysicsScene())
        m_Joint = scene->createJoint(desc);
}

void ConfigurableJoint::SetAngularXDrive(const JointDrive& drive)
{
    m_AngularXDrive = drive;
    UpdateDrives();
}

void ConfigurableJoint::UpdateDrives()
{
    if (!m_Joint)
        return;
    const NxJointState state = m_Joint->getState();
    if (state != NX_JS_SIMULATING && state != NX_JS_UNBOUND)
        return;
    NxD6JointDesc desc;
    // Reading the live description first keeps what FillDriveDescription does not write, such as
    // actors, frames and break limits. Loading a fresh one would lose the bodies.
    m_Joint->saveToDesc(desc);
    FillDriveDescription(desc);
    m_Joint->loadFromDesc(desc);
}
