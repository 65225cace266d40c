/*
 * Turns a joint description into a Bullet six-axis constraint and keeps that description as the
 * source for rebuilding it. A revolute joint uses the same constraint with every axis but the
 * twist locked. The constructor and loadFromDesc store a description and call Build, which drops
 * the old constraint, converts both local frames, sets limits and drives, and adds the result to
 * the scene's world. Angle and velocity are computed from the actors' poses and angular
 * velocities, not read back from Bullet.
 */
#include "Platform/PhysicsKit/NxJoint.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
bool FiniteVectors(const NxJointDesc& desc)
{
    for (int i = 0; i < 2; ++i)
        if (!NxIsFinite(desc.localAnchor[i]) || !NxIsFinite(desc.localAxis[i]) || !NxIsFinite(desc.localNormal[i]))
            return false;
    return true;
}

// Joint frame in its actor's frame: x = axis, y = normal (made orthogonal), origin = anchor.
btTransform LocalFrame(const Vector3f& axis, const Vector3f& normal, const Vector3f& anchor)
{
    // An axis shorter than about 1e-6 has no usable direction, so x replaces it before the
    // division in normalize.
    btVector3 x = ToBt(axis);
    if (x.length2() < 1e-12f)
        x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(normal);
    // Removes the part of the normal that runs along the axis: axis (1, 0, 0) with normal (1, 1,
    // 0) leaves (0, 1, 0).
    y -= x * x.dot(y);
    if (y.length2() < 1e-12f)
    {
        // The normal was zero or parallel to the axis, so any perpendicular will do. The z found
        // here is discarded and computed again below.
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    // The constructor takes rows, so listing the components this way makes x, y and z the columns
    // of the matrix.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(anchor));
}

// Bullet's six-axis joint: lower > upper leaves an axis free, equal values lock it.
void SetAxisMotion(btGeneric6DofSpring2Constraint& c, int axis, int motion, float low, float high)
{
    // Axes 0 to 2 are linear and 3 to 5 angular. The low and high values matter only for limited
    // motion.
    if (motion == NX_D6JOINT_MOTION_LOCKED)
        c.setLimit(axis, 0.0f, 0.0f);
    else if (motion == NX_D6JOINT_MOTION_LIMITED)
        c.setLimit(axis, low, high);
    else
        c.setLimit(axis, 1.0f, -1.0f);
}

void SetDrive(btGeneric6DofSpring2Constraint& c, int axis, const NxJointDriveDesc& drive, float target, float velocity)
{
    // The two drive types are separate bits, so an axis may have a spring towards a position, a
    // motor towards a speed, both or neither.
    bool position = (drive.driveType & NX_D6JOINT_DRIVE_POSITION) != 0;
    bool speed = (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) != 0;
    c.enableSpring(axis, position);
    if (position)
    {
        // The last argument lets Bullet reduce stiffness and damping that would be unstable at its
        // time step.
        c.setStiffness(axis, drive.spring, true);
        c.setDamping(axis, drive.damping, true);
        c.setEquilibriumPoint(axis, target);
    }
    c.enableMotor(axis, speed);
    if (speed)
    {
        c.setTargetVelocity(axis, velocity);
        // Validation lets an infinite force limit through, so it is cut to a finite number here.
        c.setMaxMotorForce(axis, std::min(drive.forceLimit, 1e30f));
    }
}
}

bool NxJointDesc::isValid() const
{
    if (!FiniteVectors(*this))
        return false;
    // One missing actor stands for the world, but two would leave nothing to join.
    if (!actor[0] && !actor[1])
        return false;
    if (actor[0] && actor[0] == actor[1])
        return false;
    // A joint needs at least one dynamic actor to act on.
    bool dynamic = (actor[0] && actor[0]->isDynamic()) || (actor[1] && actor[1]->isDynamic());
    // The default limits are the largest finite float, so they pass, while infinity and NaN are
    // refused.
    return dynamic && std::isfinite(maxForce) && std::isfinite(maxTorque) && maxForce > 0.0f && maxTorque > 0.0f;
}

bool NxRevoluteJointDesc::isValid() const
{
    // Limit, motor and spring values are checked even when their flags are off, so a flag can be
    // turned on later without meeting a bad number.
    return NxJointDesc::isValid() && std::isfinite(limit.low.value) && std::isfinite(limit.high.value) &&
           limit.low.value <= limit.high.value && std::isfinite(motor.velTarget) && std::isfinite(motor.maxForce) &&
           motor.maxForce >= 0.0f && std::isfinite(spring.spring) && spring.spring >= 0.0f && std::isfinite(spring.damper) &&
           spring.damper >= 0.0f;
}

bool NxD6JointDesc::isValid() const
{
    if (!NxJointDesc::isValid())
        return false;
    const int motions[] = {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion};
    for (int motion : motions)
        if (motion < NX_D6JOINT_MOTION_LOCKED || motion > NX_D6JOINT_MOTION_FREE)
            return false;
    const NxJointDriveDesc* drives[] = {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive};
    // The force limit test is a negated comparison so that NaN fails it as well; infinity passes.
    for (const NxJointDriveDesc* drive : drives)
        if (!std::isfinite(drive->spring) || drive->spring < 0.0f || !std::isfinite(drive->damping) || drive->damping < 0.0f ||
            !(drive->forceLimit >= 0.0f))
            return false;
    // A comparison with NaN is false, so this also refuses a twist limit that is not a number.
    return twistLimit.low.value <= twistLimit.high.value && NxIsFinite(drivePosition) && NxIsFinite(driveOrientation) &&
           NxIsFinite(driveLinearVelocity) && NxIsFinite(driveAngularVelocity);
}

NxJoint::NxJoint(NxScene& scene, const NxJointDesc& desc) : userData(desc.userData), m_Scene(&scene), m_Type(desc.type)
{
    m_Backend = MIREL_NEW(Backend, kMemPhysics)();
    // The type field alone selects the cast, so it must agree with the real type of the
    // description. Only the matching member is filled; the other keeps its defaults.
    if (desc.type == NX_JOINT_REVOLUTE)
        m_Revolute = static_cast<const NxRevoluteJointDesc&>(desc);
    else
        m_D6 = static_cast<const NxD6JointDesc&>(desc);
    Build();
}

NxJoint::~NxJoint()
{
    Destroy();
    MIREL_DELETE(m_Backend, kMemPhysics);
}

void NxJoint::Destroy()
{
    if (!m_Backend->constraint)
        return;
    // The world holds a plain pointer to the constraint, so it must be taken out before it is
    // deleted. The scene's world must therefore still exist when a joint is destroyed.
    m_Scene->getBackend()->world->removeConstraint(m_Backend->constraint);
    delete m_Backend->constraint;
    m_Backend->constraint = nullptr;
}

void NxJoint::Build()
{
    // Limits, frames and drives are set on a new constraint each time, so the old one must leave
    // the world first or both would act.
    Destroy();
    const NxJointDesc& desc = m_Type == NX_JOINT_REVOLUTE ? static_cast<const NxJointDesc&>(m_Revolute)
                                                          : static_cast<const NxJointDesc&>(m_D6);
    btRigidBody* bodies[2] = {nullptr, nullptr};
    btTransform frames[2];     // in the Bullet body's frame, or in the world for no body
    for (int i = 0; i < 2; ++i)
    {
        btTransform local = LocalFrame(desc.localAxis[i], desc.localNormal[i], desc.localAnchor[i]);
        NxActor* actor = desc.actor[i];
        if (actor && actor->isDynamic())
        {
            bodies[i] = actor->getBackend()->body;
            NxBodyDesc body;
            actor->saveBodyToDesc(body);
            // Bullet places a body's origin at its centre of mass, while the description is
            // relative to the actor. With an unrotated mass pose at (0, 1, 0), an anchor at (0, 3,
            // 0) becomes (0, 2, 0).
            frames[i] = ToBt(body.massLocalPose).inverse() * local;
        }
        else if (actor)
            frames[i] = ToBt(actor->getGlobalPose()) * local;  // a static actor holds like the world
        else
            frames[i] = local;
    }
    btGeneric6DofSpring2Constraint* c;
    // Our angles measure frame 1 against frame 0. Bullet's six-axis joint measures the opposite way
    // round (its A against its B), and its one-body form makes the body B: so angles, limits and
    // targets change sign unless only the first actor is dynamic.
    float sign = (bodies[0] && !bodies[1]) ? 1.0f : -1.0f;
    if (bodies[0] && bodies[1])
        c = new btGeneric6DofSpring2Constraint(*bodies[0], *bodies[1], frames[0], frames[1]);
    else
    {
        // Bullet's one-body form puts the body second; the fixed side takes the world frame.
        int own = bodies[0] ? 0 : 1;
        // This constructor derives the fixed frame from the body's present pose. setFrames
        // replaces it with the described frame, so the joint pulls the body to its anchor instead
        // of holding it where it happens to be.
        c = new btGeneric6DofSpring2Constraint(*bodies[own], frames[own]);
        c->setFrames(frames[1 - own], frames[own]);
    }

    if (m_Type == NX_JOINT_REVOLUTE)
    {
        const NxRevoluteJointDesc& r = m_Revolute;
        // Locking the three linear axes and both swings leaves only rotation about x, which makes
        // the hinge.
        for (int axis = 0; axis < 3; ++axis)
            c->setLimit(axis, 0.0f, 0.0f);
        c->setLimit(4, 0.0f, 0.0f);
        c->setLimit(5, 0.0f, 0.0f);
        if (r.flags & NX_RJF_LIMIT_ENABLED)
        {
            // Negating a range also exchanges its ends: limits of -0.5 to 1.0 become -1.0 to 0.5.
            // Without the exchange, low would exceed high and Bullet would treat the axis as free.
            if (sign > 0.0f)
                c->setLimit(3, r.limit.low.value, r.limit.high.value);
            else
                c->setLimit(3, -r.limit.high.value, -r.limit.low.value);
            // Bullet has one bounce value per axis, so the livelier of the two ends is used for
            // both.
            c->setBounce(3, std::max(r.limit.low.restitution, r.limit.high.restitution));
        }
        else
            c->setLimit(3, 1.0f, -1.0f);
        if (r.flags & NX_RJF_MOTOR_ENABLED)
        {
            c->enableMotor(3, true);
            // The target speed changes sign with the angle, but the maximum force is a magnitude
            // and does not.
            c->setTargetVelocity(3, sign * r.motor.velTarget);
            c->setMaxMotorForce(3, r.motor.maxForce);
        }
        if (r.flags & NX_RJF_SPRING_ENABLED)
        {
            c->enableSpring(3, true);
            c->setStiffness(3, r.spring.spring, true);
            c->setDamping(3, r.spring.damper, true);
            c->setEquilibriumPoint(3, sign * r.spring.targetValue);
        }
    }
    else
    {
        const NxD6JointDesc& d = m_D6;
        // Linear and swing ranges are symmetric about zero, so unlike the twist range they need no
        // sign change.
        float linear = d.linearLimit.value;
        SetAxisMotion(*c, 0, d.xMotion, -linear, linear);
        SetAxisMotion(*c, 1, d.yMotion, -linear, linear);
        SetAxisMotion(*c, 2, d.zMotion, -linear, linear);
        if (sign > 0.0f)
            SetAxisMotion(*c, 3, d.twistMotion, d.twistLimit.low.value, d.twistLimit.high.value);
        else
            SetAxisMotion(*c, 3, d.twistMotion, -d.twistLimit.high.value, -d.twistLimit.low.value);
        SetAxisMotion(*c, 4, d.swing1Motion, -d.swing1Limit.value, d.swing1Limit.value);
        SetAxisMotion(*c, 5, d.swing2Motion, -d.swing2Limit.value, d.swing2Limit.value);
        SetDrive(*c, 0, d.xDrive, sign * d.drivePosition.x, sign * d.driveLinearVelocity.x);
        SetDrive(*c, 1, d.yDrive, sign * d.drivePosition.y, sign * d.driveLinearVelocity.y);
        SetDrive(*c, 2, d.zDrive, sign * d.drivePosition.z, sign * d.driveLinearVelocity.z);
        // Bullet returns the angles in the order z, y, x: roll belongs to axis 3, pitch to axis 4
        // and yaw to axis 5.
        btScalar yaw, pitch, roll;
        btMatrix3x3(ToBt(d.driveOrientation)).getEulerZYX(yaw, pitch, roll);
        // With this flag one drive setting serves all three angular axes; otherwise twist has its
        // own and the two swings share one.
        bool slerp = (d.flags & NX_D6JOINT_SLERP_DRIVE) != 0;
        SetDrive(*c, 3, slerp ? d.slerpDrive : d.twistDrive, sign * roll, sign * d.driveAngularVelocity.x);
        SetDrive(*c, 4, slerp ? d.slerpDrive : d.swingDrive, sign * pitch, sign * d.driveAngularVelocity.y);
        SetDrive(*c, 5, slerp ? d.slerpDrive : d.swingDrive, sign * yaw, sign * d.driveAngularVelocity.z);
    }
    // Bullet compares an impulse, which is force times time step, and has a single threshold, so
    // the smaller limit decides. A force of 100 and a torque of 50 at a step of 0.02 give 1.0.
    c->setBreakingImpulseThreshold(std::min(desc.maxForce, desc.maxTorque) * m_Scene->getLastTimeStep());
    // The second argument disables collision between the joined bodies, hence the inverted flag.
    m_Scene->getBackend()->world->addConstraint(c, (desc.jointFlags & NX_JF_COLLISION_ENABLED) == 0);
    m_Backend->constraint = c;
    // A rebuild returns the joint to simulating, whatever its state was before.
    m_State = NX_JS_SIMULATING;
    // A sleeping body would not react to the new constraint until something else woke it.
    for (btRigidBody* body : bodies)
        if (body)
            body->activate(true);
}

// Either output pointer may be null if the caller does not want that actor. A null actor in the
// result means the world.
void NxJoint::getActors(NxActor** actor0, NxActor** actor1) const
{
    const NxJointDesc& desc = m_Type == NX_JOINT_REVOLUTE ? static_cast<const NxJointDesc&>(m_Revolute)
                                                          : static_cast<const NxJointDesc&>(m_D6);
    if (actor0)
        *actor0 = desc.actor[0];
    if (actor1)
        *actor1 = desc.actor[1];
}

void NxJoint::setBreakable(float maxForce, float maxTorque)
{
    // The negated comparisons refuse NaN together with zero and negative values.
    if (!(maxForce > 0.0f) || !(maxTorque > 0.0f))
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxJoint::setBreakable: break force and torque must be positive");
        return;
    }
    NxJointDesc& desc = m_Type == NX_JOINT_REVOLUTE ? static_cast<NxJointDesc&>(m_Revolute) : static_cast<NxJointDesc&>(m_D6);
    // Infinity is cut to the largest finite float, because isValid refuses a description with an
    // infinite limit.
    desc.maxForce = std::min(maxForce, 3.4028235e38f);
    desc.maxTorque = std::min(maxTorque, 3.4028235e38f);
}

bool NxJoint::loadFromDesc(const NxJointDesc& desc)
{
    // The type is compared first, so the casts below are reached only with a matching description.
    // A refusal returns before anything is changed.
    if (desc.type != m_Type || !desc.isValid())
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxJoint::loadFromDesc: the description is invalid or of another joint type; the joint keeps its settings");
        return false;
    }
    if (m_Type == NX_JOINT_REVOLUTE)
        m_Revolute = static_cast<const NxRevoluteJointDesc&>(desc);
    else
        m_D6 = static_cast<const NxD6JointDesc&>(desc);
    userData = desc.userData;
    Build();
    return true;
}

bool NxJoint::saveToDesc(NxRevoluteJointDesc& desc) const
{
    if (m_Type != NX_JOINT_REVOLUTE)
        return false;
    desc = m_Revolute;
    // The public userData may have been changed since the description was stored, so the current
    // value overrides the saved one.
    desc.userData = userData;
    return true;
}

bool NxJoint::saveToDesc(NxD6JointDesc& desc) const
{
    if (m_Type != NX_JOINT_D6)
        return false;
    desc = m_D6;
    desc.userData = userData;
    return true;
}

namespace
{
// Uses the actor's own pose, so no mass offset is needed here. Without an actor the local frame is
// already in world space.
btTransform WorldFrame(const NxJointDesc& desc, int i)
{
    btTransform local = LocalFrame(desc.localAxis[i], desc.localNormal[i], desc.localAnchor[i]);
    return desc.actor[i] ? ToBt(desc.actor[i]->getGlobalPose()) * local : local;
}
}

float NxJoint::getAngle() const
{
    const NxJointDesc& desc = m_Revolute;
    if (m_Type != NX_JOINT_REVOLUTE)
        return 0.0f;
    // The transpose of a rotation is its inverse, so this expresses frame 1 in the axes of frame
    // 0.
    btMatrix3x3 relative = WorldFrame(desc, 0).getBasis().transpose() * WorldFrame(desc, 1).getBasis();
    // Rotation about x maps the frame's y axis to (0, cos a, sin a).
    return std::atan2(relative[2][1], relative[1][1]);
}

float NxJoint::getVelocity() const
{
    if (m_Type != NX_JOINT_REVOLUTE)
        return 0.0f;
    const NxJointDesc& desc = m_Revolute;
    // Column 0 is the hinge axis in world space. Subtracting actor 0's angular velocity from actor
    // 1's gives the speed the same sign as a growing getAngle.
    btVector3 axis = WorldFrame(desc, 0).getBasis().getColumn(0);
    Vector3f w0 = desc.actor[0] ? desc.actor[0]->getAngularVelocity() : Vector3f();
    Vector3f w1 = desc.actor[1] ? desc.actor[1]->getAngularVelocity() : Vector3f();
    return axis.dot(ToBt(w1 - w0));
}
