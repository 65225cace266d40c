/*
 * Holds what the joint kinds share: the link to the kit joint, the break limits, and the local
 * frames that tie the joint to its bodies. A subclass's CreateOrUpdateJoint writes its own
 * settings and calls FillJointDescription, which resolves the actors, drops a joint whose actors
 * changed and computes frames when needed. GetWorldFrame gives the frame in world space and
 * SetupJointFrames turns it into each body's space. m_Joint and the kit joint's userData point at
 * each other until ReleaseKitJoint clears both.
 */
#include "Runtime/Physics/Joint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Turns positive infinity, the default for both break limits, into the largest finite float; other
// values pass unchanged.
float KitLimit(float value)
{
    return std::isinf(value) && value > 0.0f ? 3.4028235e38f : value;
}
} // namespace

Joint::Joint(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Joint(nullptr), m_Anchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f),
      m_FramesSet(false), m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint()
{
    ReleaseKitJoint();
}

void Joint::Reset()
{
    Super::Reset();
    // The top of the object's local bounds, or the origin when nothing gives bounds.
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    // With a centre at y 0.5 and an extent of 1, the anchor is (0, 1.5, 0).
    if (gameObject != nullptr && QueryLocalBounds(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

bool Joint::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject && gameObject->IsActive();
}

Rigidbody* Joint::GetOwnBody() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->QueryComponent<Rigidbody>() : nullptr;
}

// Does nothing without a kit joint, so it can be called repeatedly. Both links are cleared before
// the release, so neither side is left pointing at the other.
void Joint::ReleaseKitJoint()
{
    if (!m_Joint)
        return;
    NxJoint* joint = m_Joint;
    m_Joint = nullptr;
    joint->userData = nullptr;
    joint->getScene().releaseJoint(*joint);
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsGameObjectActive())
        CreateOrUpdateJoint();
    else
        ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* own = GetOwnBody();
    // A body cannot be joined to itself, so such a reference is dropped.
    if (own && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    ReleaseKitJoint();
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body.GetInstanceID() != m_ConnectedBody.GetInstanceID())
        m_ConnectedBody = body;
    // Runs even for the same body. With a different one, FillJointDescription sees another actor
    // and replaces the kit joint.
    if (IsGameObjectActive())
        CreateOrUpdateJoint();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits together, so the unchanged one is sent again; the joint is not
    // rebuilt.
    if (m_Joint)
        m_Joint->setBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint)
        m_Joint->setBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

// The normal starts as axis cross anchor: an axis of (1, 0, 0) and an anchor of (0, 1, 0) give (0,
// 0, 1). An axis shorter than about 0.003 is replaced by X first.
void Joint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f localAxis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    Vector3f localNormal = Cross(localAxis, m_Anchor);
    OrthoNormalize(localAxis, localNormal);
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
    {
        anchor = m_Anchor;
        axis = localAxis;
        normal = localNormal;
        return;
    }
    anchor = transform->TransformPoint(m_Anchor);
    axis = transform->TransformDirection(localAxis);
    normal = transform->TransformDirection(localNormal);
}

// Slot 0 is the own body and slot 1 the connected one, or world space without a connected
// Transform. Scale stays in the anchor: an unrotated object at (0, 2, 0), scaled by 2, with a
// local anchor of (0, 1, 0), has its world anchor at (0, 4, 0) and gets localAnchor[0] = (0, 2,
// 0).
void Joint::SetupJointFrames(NxJointDesc& desc, int parts) const
{
    Vector3f anchor, axis, normal;
    GetWorldFrame(anchor, axis, normal);
    Transform* own = QueryComponent<Transform>();
    Rigidbody* connected = m_ConnectedBody.Get();
    Transform* other = connected ? connected->QueryComponent<Transform>() : nullptr;
    // The inverse rotation ignores scale.
    const Quaternionf ownInverse = own ? Inverse(own->GetRotation()) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector3f ownPosition = own ? own->GetPosition() : Vector3f();
    if (parts & kAnchor)
    {
        desc.localAnchor[0] = RotateVectorByQuat(ownInverse, anchor - ownPosition);
        desc.localAnchor[1] = other ? RotateVectorByQuat(Inverse(other->GetRotation()), anchor - other->GetPosition()) : anchor;
    }
    if (parts & kAxes)
    {
        desc.localNormal[0] = RotateVectorByQuat(ownInverse, normal);
        desc.localAxis[0] = RotateVectorByQuat(ownInverse, axis);
        if (other)
        {
            const Quaternionf otherInverse = Inverse(other->GetRotation());
            desc.localNormal[1] = RotateVectorByQuat(otherInverse, normal);
            desc.localAxis[1] = RotateVectorByQuat(otherInverse, axis);
        }
        else
        {
            desc.localNormal[1] = normal;
            desc.localAxis[1] = axis;
        }
    }
}

// Returns true when the frames were computed afresh, in own-body-first order whatever ownIndex is,
// so a caller using slot 1 must then exchange them. The actors already in the description are the
// ones the new actors are compared with.
bool Joint::FillJointDescription(NxJointDesc& desc, int ownIndex)
{
    desc.maxForce = KitLimit(m_BreakForce);
    desc.maxTorque = KitLimit(m_BreakTorque);
    desc.userData = this;
    const int otherIndex = 1 - ownIndex;
    NxActor* previous[2] = {desc.actor[0], desc.actor[1]};

    NxActor* ownActor = nullptr;
    if (Rigidbody* own = GetOwnBody())
    {
        own->Create(true);
        ownActor = own->GetActor();
    }
    NxActor* otherActor = nullptr;
    Rigidbody* connected = m_ConnectedBody.Get();
    GameObject* connectedObject = connected ? connected->GetGameObject() : nullptr;
    if (connected && connectedObject && connectedObject->IsActive())
    {
        connected->Create(true);
        otherActor = connected->GetActor();
    }
    desc.actor[ownIndex] = ownActor;
    desc.actor[otherIndex] = otherActor;
    if (desc.actor[0] != previous[0] || desc.actor[1] != previous[1])
        ReleaseKitJoint();
    // A release above leaves m_Joint null, so a new joint gets new frames. A kept joint retains
    // its own: recomputing them from the bodies' present poses would turn any current offset into
    // the new rest position.
    if (!m_FramesSet || !m_Joint)
    {
        SetupJointFrames(desc, kBoth);
        m_FramesSet = true;
        return true;
    }
    return false;
}

void Joint::SwapFrames(NxJointDesc& desc)
{
    std::swap(desc.localNormal[0], desc.localNormal[1]);
    std::swap(desc.localAxis[0], desc.localAxis[1]);
    std::swap(desc.localAnchor[0], desc.localAnchor[1]);
}

// The joint is read into a description of its own kind, so its other settings and the parts not
// asked for survive the reload. Without a live joint nothing is needed, since creation computes
// both parts.
void Joint::RecomputeFrames(int parts)
{
    if (!m_Joint || !IsGameObjectActive())
        return;
    NxRevoluteJointDesc revolute;
    NxD6JointDesc d6;
    NxJointDesc& desc = m_Joint->getType() == NX_JOINT_REVOLUTE ? static_cast<NxJointDesc&>(revolute)
                                                                : static_cast<NxJointDesc&>(d6);
    if (m_Joint->getType() == NX_JOINT_REVOLUTE)
        m_Joint->saveToDesc(revolute);
    else
        m_Joint->saveToDesc(d6);
    // The frames are computed in the own-body-first order and put back where the bodies sit.
    if (SwapsBodies())
        SwapFrames(desc);
    SetupJointFrames(desc, parts);
    if (SwapsBodies())
        SwapFrames(desc);
    m_Joint->loadFromDesc(desc);
}

void ForgetJointsOnActor(const NxActor& actor)
{
    // The scene's own joints, not every object: an actor goes with each body that leaves, and a
    // level holds far more objects than joints. They are forgotten in instance ID order, as a
    // walk over the objects would: the physics world drops a constraint by moving its last one
    // into the gap, so the order of releases sets the order the solver sees the rest in.
    const NxScene& scene = actor.getScene();
    std::vector<Joint*> attached;
    for (uint32_t i = 0; i < scene.getNbJoints(); ++i)
    {
        NxJoint* kit = scene.getJoints()[i];
        Joint* joint = static_cast<Joint*>(kit->userData);
        // Skips a kit joint with no component, and one whose component now holds a different kit
        // joint, which must not be released by mistake.
        if (!joint || joint->GetKitJoint() != kit)
            continue;
        NxActor* actors[2] = {nullptr, nullptr};
        kit->getActors(&actors[0], &actors[1]);
        if (actors[0] == &actor || actors[1] == &actor)
            attached.push_back(joint);
    }
    std::sort(attached.begin(), attached.end(),
              [](const Joint* a, const Joint* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // Releasing only after the walk keeps the scene's joint list unchanged while it is being
    // indexed.
    for (Joint* joint : attached)
        joint->ReleaseKitJoint();
}
