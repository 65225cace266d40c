/*
 * Maps limits, motor and spring onto a kit revolute joint. The setters for these go through
 * StoreAndUpdate to CreateOrUpdateJoint, which reads back a simulating joint, overwrites its
 * settings and loads it again. The axis and anchor setters recompute only the frames.
 */
#include "Runtime/Physics/HingeJoint.h"

#include <algorithm>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Physics/PhysicsManager.h"

HingeJoint::HingeJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

void HingeJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    RecomputeFrames(kAxes);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    RecomputeFrames(kAnchor);
}

// Without a kit joint the value just waits for the next CreateOrUpdateJoint, so setting a property
// on an inactive object creates no joint.
template<class T>
void HingeJoint::StoreAndUpdate(T& field, const T& value)
{
    field = value;
    if (m_Joint)
        CreateOrUpdateJoint();
}

void HingeJoint::SetLimits(const JointLimits& limits) { StoreAndUpdate(m_Limits, limits); }
void HingeJoint::SetSpring(const JointSpring& spring) { StoreAndUpdate(m_Spring, spring); }
void HingeJoint::SetMotor(const JointMotor& motor) { StoreAndUpdate(m_Motor, motor); }
void HingeJoint::SetUseLimits(bool use) { StoreAndUpdate(m_UseLimits, use); }
void HingeJoint::SetUseMotor(bool use) { StoreAndUpdate(m_UseMotor, use); }
void HingeJoint::SetUseSpring(bool use) { StoreAndUpdate(m_UseSpring, use); }

// All three groups are written even when switched off; the flags tell the kit which to apply, so a
// stored motor is still there when m_UseMotor is set again.
void HingeJoint::FillRevoluteDescription(NxRevoluteJointDesc& desc) const
{
    desc.limit.low = NxJointLimitDesc{DegreesToKitRadians(m_Limits.min), m_Limits.minBounce, m_Limits.minHardness};
    desc.limit.high = NxJointLimitDesc{DegreesToKitRadians(m_Limits.max), m_Limits.maxBounce, m_Limits.maxHardness};
    // Limits given the wrong way round are exchanged whole, each keeping its bounce.
    if (desc.limit.low.value > desc.limit.high.value)
        std::swap(desc.limit.low, desc.limit.high);
    desc.motor.velTarget = DegreesToKitRadians(m_Motor.targetVelocity);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin;
    desc.spring.spring = m_Spring.spring;
    desc.spring.damper = m_Spring.damper;
    desc.spring.targetValue = DegreesToKitRadians(m_Spring.targetPosition);
    desc.flags = (m_UseLimits ? uint32_t(NX_RJF_LIMIT_ENABLED) : 0u) | (m_UseMotor ? uint32_t(NX_RJF_MOTOR_ENABLED) : 0u) |
                 (m_UseSpring ? uint32_t(NX_RJF_SPRING_ENABLED) : 0u);
}

void HingeJoint::CreateOrUpdateJoint()
{
    NxRevoluteJointDesc desc;
    if (m_Joint && m_Joint->getState() == NX_JS_SIMULATING)
        m_Joint->saveToDesc(desc);
    FillRevoluteDescription(desc);
    // A kit joint that was not simulating is released here (the fresh description's bodies are
    // none), and a new one is made below with freshly computed frames.
    FillJointDescription(desc, 0);
    // Still set only if the actors did not change, so the reload alters the settings in place and
    // keeps the frames saved above.
    if (m_Joint)
    {
        m_Joint->loadFromDesc(desc);
        return;
    }
    if (NxScene* scene = GetPhysicsScene())
        m_Joint = scene->createJoint(desc);
}
