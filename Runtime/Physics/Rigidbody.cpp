/*
 * Ties a Rigidbody component to its actor in the physics kit and keeps the two in step. Create
 * makes the actor in the main or the inactive scene, or carries it between them, and ReleaseActor
 * takes it down with its shapes and joints. Setters store serialized settings in fields and pass
 * them on when an actor exists, so a setting made without an actor is used when one is created.
 * Poses arrive from Transform messages, from direct calls and from animation, and kinematic bodies
 * take them as kit moves while dynamic ones are set in place. m_TransformDrivesKinematic records
 * whether the Transform was the latest source of a kinematic pose.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// Body flags 2..64: the frozen position and rotation axes.
const uint32_t kFreezeFlags = 126;
// The kit's bits of a new body description.
const uint32_t kNewBodyFlags = 0x900;

// The unchecked cast holds because the callback is registered for this class's own ID.
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

void HandleAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (AnimatorMoveRecord* record = data.GetPointer<AnimatorMoveRecord>())
        static_cast<Rigidbody*>(receiver)->ApplyAnimatorMove(*record);
}

bool IsFiniteVector(const Vector3f& v)
{
    // Rejects NaN as well as both infinities.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A pose that the kit would refuse is never handed to it.
bool CheckFinite(const Vector3f* position, const Quaternionf* rotation, int instanceID)
{
    // The part that was not given is filled with zero or identity, so only the value passed in can
    // fail the check. The velocity setters use the position slot for their vectors too.
    PhysicsPose pose{position ? *position : Vector3f(0.0f, 0.0f, 0.0f),
                     rotation ? *rotation : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
    return CheckFinitePose(pose, instanceID);
}

enum PoseChange { kFullPose, kRotationOnly, kPositionOnly };

// Sets the part of the pose that changed, or with move, moves a kinematic actor to it.
void ApplyPoseChange(NxActor& actor, PoseChange change, const NxPose& pose, bool move)
{
    // A set places the actor at once, while a move gives a kinematic actor a target for the
    // simulation step. Only the changed part is written, so the rest of the actor's pose keeps the
    // kit's own value.
    if (change == kFullPose)
        move ? actor.moveGlobalPose(pose) : actor.setGlobalPose(pose);
    else if (change == kRotationOnly)
        move ? actor.moveGlobalOrientationQuat(pose.rotation) : actor.setGlobalOrientationQuat(pose.rotation);
    else
        move ? actor.moveGlobalPosition(pose.position) : actor.setGlobalPosition(pose.position);
}

void SetContactReportGroup(NxActor* actor, int mask)
{
    // Bit 1 takes precedence over bit 2: masks 1 and 3 give group 2, mask 2 gives group 1, and a
    // mask with neither gives 0.
    if (actor)
        actor->setGroup(NxActorGroup((mask & 1) ? 2 : (mask & 2) ? 1 : 0));
}
} // namespace

// The exact product lies halfway between two floats, and rounding to even picks the lower,
// 0.39999998, the same value Create writes into a new body. The volatile operands keep the
// multiplication at run time on stored floats.
float Rigidbody::WakeCounter()
{
    // The product in single precision lands one step below 0.4f.
    volatile float stepCount = 20.0f;
    volatile float step = 0.02f;
    return stepCount * step;
}

// Starts without an actor; the fields hold the defaults until Create reads them.
Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Mass(1.0f), m_Drag(0.0f), m_AngularDrag(0.05f), m_UseGravity(true),
      m_IsKinematic(false), m_Interpolate(kInterpolateNone), m_Constraints(0), m_CollisionDetection(0),
      m_DepthListNode(this), m_Actor(nullptr), m_InMainScene(false), m_AutomaticMass(true),
      m_AppliedCollisionDetection(0), m_TransformDrivesKinematic(0), m_Interpolation(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // No colliders are recreated for a body that is going away.
    ReleaseActor(false);
    m_DepthListNode.RemoveFromList();
    // The manager may still have this component queued and would otherwise keep a dangling
    // pointer.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->ForgetQueuedComponent(this);
}

void Rigidbody::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &HandleTransformChanged, kIntMessageParameter);
    RegisterMessageCallback(GetClassIDStatic(), kOnAnimatorMoveBuiltin, &HandleAnimatorMove,
                            kEngineRecordMessageParameter);
}

// Drops the references without a single call into the kit, unlike ReleaseActor. It therefore suits
// only a moment when the actor is no longer this object's to release.
void Rigidbody::ForgetKitObjects()
{
    m_Actor = nullptr;
    m_InMainScene = false;
    delete m_Interpolation;
    m_Interpolation = nullptr;
    m_DepthListNode.RemoveFromList();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Rigidbody::Create(bool inMainScene)
{
    // Already in the wanted scene, so motion, shapes and joints are left alone.
    if (m_Actor && m_InMainScene == inMainScene)
        return;
    NxScene* scene = inMainScene ? GetPhysicsScene() : GetInactivePhysicsScene();
    if (!scene)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();

    // Starting values for a new body. When an actor already exists, saveBodyToDesc below fills the
    // description from it.
    NxBodyDesc body;
    body.wakeUpCounter = 0.39999998f;
    body.maxAngularVelocity = -1.0f;
    body.sleepLinearVelocity = -1.0f;
    body.sleepAngularVelocity = -1.0f;
    body.sleepEnergyThreshold = -1.0f;
    body.sleepDamping = 0.0f;
    body.CCDMotionThreshold = 0.0f;
    body.contactReportThreshold = std::numeric_limits<float>::max();
    body.flags = kNewBodyFlags;
    body.solverIterationCount = uint32_t(manager ? manager->GetSolverIterationCount() : 6);
    NxPose pose;
    if (m_Actor)
    {
        // Changing scenes: the new actor continues the old one's motion and settings.
        pose = m_Actor->getGlobalPose();
        // The pose and the body must be read before ReleaseActor, which destroys the actor that
        // holds them.
        m_Actor->saveBodyToDesc(body);
        // The colliders are asked to create their shapes again while m_Actor is null, before the
        // new actor exists.
        ReleaseActor(true);
    }
    else
    {
        // A first actor has nothing to continue, so the serialized fields fill the description.
        // Its pose stays at the default here; AwakeFromLoad places an active body from its
        // Transform afterwards.
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        if (!m_UseGravity)
            body.flags |= NX_BF_DISABLE_GRAVITY;
        if (m_IsKinematic)
            body.flags |= NX_BF_KINEMATIC;
        // The constraint bits share their values with the kit's freeze flags, so they need no
        // translation.
        body.flags |= uint32_t(m_Constraints);
    }
    NxActorDesc actor;
    actor.globalPose = pose;
    actor.body = &body;
    // Leads from a kit actor back to its component.
    actor.userData = this;
    m_Actor = scene->createActor(actor);
    // Set even if the kit returned no actor, so code that depends on the scene has to test m_Actor
    // too.
    m_InMainScene = inMainScene;
    // The contact report group belongs to the actor and is lost with the old one, so it is derived
    // again from the GameObject's messages.
    if (m_Actor && inMainScene)
        if (GameObject* gameObject = GetGameObject())
            SupportedMessagesDidChange(int(gameObject->GetSupportedMessages()));
    // ReleaseActor deleted the interpolation entry, so a body in the main scene gets a new one
    // here.
    UpdateInterpolation();
}

// Takes down the actor in dependency order: shapes, then joints, then the actor itself. With
// recreateColliders, the same colliders are then asked to build their shapes anew. Without an
// actor, only the depth list entry is removed.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor)
    {
        // Copied first: releasing a shape changes the actor's list.
        std::vector<Collider*> colliders;
        colliders.reserve(m_Actor->getNbShapes());
        for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
            if (Collider* collider = static_cast<Collider*>(m_Actor->getShapes()[i]->userData))
                colliders.push_back(collider);
        for (Collider* collider : colliders)
            collider->ReleaseShape();
        // Joints must let go while the actor is still valid.
        ForgetJointsOnActor(*m_Actor);
        m_Actor->getScene().releaseActor(*m_Actor);
        // Cleared before the colliders are recreated, so they do not find the released actor
        // through this body.
        m_Actor = nullptr;
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->CreateIfActive(this);
        delete m_Interpolation;
        m_Interpolation = nullptr;
        // Records the present mode as applied, so a later SetCollisionDetectionMode with the same
        // mode returns at once.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    m_DepthListNode.RemoveFromList();
}

// Puts the actor in the scene that matches the active state, applies the loaded fields and then
// the Transform's pose. Create has to come first because the setters and the pose code act on the
// actor.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObject();
    const bool active = gameObject && gameObject->IsActive();
    Create(active);
    if (!(mode & 1))
    {
        // Create returns early for an actor already in the right scene, so values loaded over the
        // fields reach that actor only through these setters. With bit 1 of the mode set, this
        // step is skipped.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    // Needed here as well for when the setters were skipped and m_Interpolate has a new value.
    UpdateInterpolation();
    // Runs after SetIsKinematic, which clears m_TransformDrivesKinematic; for a kinematic body
    // this call sets it again.
    if (active)
        SetActorPoseFromTransform();
    if (m_Actor && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_TransformDrivesKinematic = 0;
    // Activation has the Transform broadcast a request to recreate colliders, so they can attach
    // to the actor now in the main scene.
    if ((mode & kActivateAwakeFromLoad) && gameObject)
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            MessageData data;
            transform->BroadcastMessageAny(kForceRecreateCollider, data);
        }
    UpdateDepthList();
}

// Deactivation moves the actor to the inactive scene and does not destroy it, so its motion and
// settings survive until the next activation. For a destroy, the destructor releases the actor and
// the move would be wasted.
void Rigidbody::Deactivate(DeactivateOperation mode)
{
    Super::Deactivate(mode);
    if (mode != kDeactivateDestroy)
        Create(false);
    // Create may have returned early without touching the list, so the node is removed explicitly.
    m_DepthListNode.RemoveFromList();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, is replaced as
    // well as zero and negative masses.
    if (!(m_Mass > 1e-7f))
        m_Mass = 1e-7f;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor, the defaults go through the setters so that the kit sees them too; without
    // one, plain assignments are enough because Create reads the fields later.
    if (m_Actor)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        m_Actor->clearBodyFlag(NxBodyFlag(kFreezeFlags));
        m_Constraints = 0;
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        // Both mode fields must agree, or a later SetCollisionDetectionMode would compare against
        // an outdated value.
        m_AppliedCollisionDetection = 0;
    }
    m_Interpolate = kInterpolateNone;
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    SetContactReportGroup(m_Actor, mask);
}

// Brings the entry in line with the current state, so it can be called after any change and
// repeated freely. An entry exists only for a body with interpolation on and an actor in the main
// scene.
void Rigidbody::UpdateInterpolation()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_Interpolate == kInterpolateNone || !m_InMainScene || !m_Actor || !manager)
    {
        delete m_Interpolation;
        m_Interpolation = nullptr;
        return;
    }
    // An existing entry is kept, since a new one would lose its state and a second push would list
    // the body twice.
    if (m_Interpolation)
        return;
    m_Interpolation = new RigidbodyInterpolationEntry();
    m_Interpolation->body = this;
    manager->GetInterpolationList().push_back(*m_Interpolation);
}

void Rigidbody::UpdateDepthList()
{
    // Removed first, so the body is listed at most once and under its present depth. It stays out
    // of the list if any of the conditions below fails.
    m_DepthListNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    Transform* transform = QueryComponent<Transform>();
    if (m_InMainScene && m_Actor && manager && transform)
        manager->AddToDepthList(transform->GetDepth(), m_DepthListNode);
}

void Rigidbody::SetActorPoseFromTransform()
{
    Transform* transform = QueryComponent<Transform>();
    if (!m_Actor || !transform)
        return;
    NxPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    // A non-finite Transform leaves the actor where it was.
    if (!CheckFinite(&pose.position, &pose.rotation, GetInstanceID()))
        return;
    m_Actor->setGlobalPose(pose);
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        // The move target is set to the same pose, so an earlier target does not pull the
        // kinematic body away again.
        m_Actor->moveGlobalPose(pose);
        m_TransformDrivesKinematic = 1;
    }
}

// Lets the kit derive mass properties from the shapes for a total of m_Mass. Does nothing once
// SetCenterOfMass has switched automatic mass off.
void Rigidbody::UpdateMassFromShapes()
{
    if (!m_AutomaticMass || !m_Actor)
        return;
    bool hasSolidShape = false;
    // Triggers have no solid volume to weigh, so an actor with triggers alone counts as having no
    // shape.
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
        hasSolidShape |= !m_Actor->getShapes()[i]->isTrigger();
    if (hasSolidShape)
    {
        m_Actor->updateMassFromShapes(0.0f, m_Mass);
        return;
    }
    // Without a solid shape there is nothing to derive from, so the body gets its mass with the
    // centre at the actor's origin and a unit inertia.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    m_Actor->setMassSpaceInertiaTensor(Vector3f(1.0f, 1.0f, 1.0f));
}

// Carries a Transform change over to the actor. A dynamic body is set in place and its
// interpolation marked stale; a kinematic one is also given a move target.
void Rigidbody::TransformChanged(int mask)
{
    if (!m_Actor)
        return;
    const bool kinematic = m_Actor->readBodyFlag(NX_BF_KINEMATIC);
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // While the manager itself moves Transforms, an awake dynamic body is where it should be.
    if (manager && !manager->GetCollidersFollowTransform() && !kinematic && !m_Actor->isSleeping())
        return;
    // A scale change alone counts as a full change. Rotation without position yields rotation
    // only, and position without rotation yields position only, so exactly one of the three flags
    // or none is set.
    const bool full = ((mask & Transform::kPositionChanged) && (mask & Transform::kRotationChanged)) ||
                      (mask & Transform::kScaleChanged);
    const bool rotation = !full && (mask & Transform::kRotationChanged);
    const bool position = !full && !rotation && (mask & Transform::kPositionChanged);
    Transform* transform = QueryComponent<Transform>();
    if ((!full && !rotation && !position) || !transform)
        return;
    NxPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    if (!CheckFinite(&pose.position, &pose.rotation, GetInstanceID()))
        return;
    const PoseChange change = full ? kFullPose : rotation ? kRotationOnly : kPositionOnly;
    if (!kinematic)
    {
        ApplyPoseChange(*m_Actor, change, pose, false);
        // The body has jumped, so the interpolation entry must not treat its stored poses as
        // current.
        MarkPoseStale();
        return;
    }
    // Bit 16: the kinematic body follows by a kit move only.
    if (!(mask & 16))
        ApplyPoseChange(*m_Actor, change, pose, false);
    // Runs for every kinematic change, after the set if there was one, so the target matches the
    // Transform.
    ApplyPoseChange(*m_Actor, change, pose, true);
    m_TransformDrivesKinematic = 1;
}

void Rigidbody::MarkPoseStale()
{
    if (m_Interpolation)
        m_Interpolation->poseStale = 1;
}

// ---------------------------------------------------------------------------------------------
// Settings

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    if (!m_Actor)
        return;
    if (m_AutomaticMass)
        UpdateMassFromShapes();
    else
        m_Actor->setMass(mass);
}

// The actor's value wins while there is one, and the field answers only without it. The other
// getters of settings work the same way.
float Rigidbody::GetMass() const { return m_Actor ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetDrag() const { return m_Actor ? m_Actor->getLinearDamping() : m_Drag; }

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->setAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const { return m_Actor ? m_Actor->getAngularDamping() : m_AngularDrag; }

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolation();
    // The change of kind ends any claim of the Transform on the pose until it next moves the body.
    m_TransformDrivesKinematic = 0;
}

bool Rigidbody::GetIsKinematic() const { return m_Actor ? m_Actor->readBodyFlag(NX_BF_KINEMATIC) : m_IsKinematic; }

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (m_Actor)
    {
        if (useGravity)
        {
            m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
            // A sleeping body would otherwise hang in place after gravity is switched on, until
            // something else woke it.
            m_Actor->wakeUp(WakeCounter());
        }
        else
            m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    }
    m_UseGravity = useGravity;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode and not the stored one, because a load can change
    // m_CollisionDetection while the shapes were still built for the old mode.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (!m_Actor)
        return;
    // Gathered before the loop below, since recreating a shape changes the actor's list while it
    // is being walked. Shapes without a collider in their user data are left as they are.
    std::vector<Collider*> colliders;
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
        if (Collider* collider = static_cast<Collider*>(m_Actor->getShapes()[i]->userData))
            colliders.push_back(collider);
    for (Collider* collider : colliders)
        collider->RecreateShape();
}

void Rigidbody::SetConstraints(int constraints)
{
    // Only the frozen-axis bits are constraints; anything else in a file is dropped.
    m_Constraints = constraints & int(kFreezeFlags);
    if (!m_Actor)
        return;
    // All the freeze bits are cleared before the wanted ones are raised, so axes freed by the new
    // value do not stay locked. For example, 131 is masked to 2, and just that one bit ends up
    // set.
    m_Actor->clearBodyFlag(NxBodyFlag(kFreezeFlags));
    if (m_Constraints)
        m_Actor->raiseBodyFlag(NxBodyFlag(m_Constraints));
}

void Rigidbody::SetInterpolation(int mode)
{
    // Stored in a single byte, so only the low eight bits of the mode are kept.
    m_Interpolate = uint8_t(mode);
    UpdateInterpolation();
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (m_Actor)
        m_Actor->setCMassOffsetLocalPosition(center);
    // From here on UpdateMassFromShapes returns early, so a later change of mass or shapes does
    // not overwrite the chosen centre.
    m_AutomaticMass = false;
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor ? m_Actor->getCMassLocalPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetVelocity() const { return m_Actor ? m_Actor->getLinearVelocity() : Vector3f(0.0f, 0.0f, 0.0f); }

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    // A non-finite velocity is dropped and the current one stays. The identity rotation filled in
    // by CheckFinite has no effect on the outcome.
    if (m_Actor && CheckFinite(&velocity, nullptr, GetInstanceID()))
        m_Actor->setLinearVelocity(velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? m_Actor->getAngularVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor && CheckFinite(&velocity, nullptr, GetInstanceID()))
        m_Actor->setAngularVelocity(velocity);
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->setMaxAngularVelocity(velocity);
}

Vector3f Rigidbody::GetPosition() const { return m_Actor ? m_Actor->getGlobalPosition() : Vector3f(0.0f, 0.0f, 0.0f); }

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? m_Actor->getGlobalOrientationQuat() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// A body without an actor does not move, so it reports itself as asleep.
bool Rigidbody::IsSleeping() const { return m_Actor ? m_Actor->isSleeping() : true; }

void Rigidbody::WakeUp()
{
    if (m_Actor)
        m_Actor->wakeUp(WakeCounter());
}

// ---------------------------------------------------------------------------------------------
// Poses

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!m_Actor || !CheckFinite(&position, nullptr, GetInstanceID()))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->setGlobalPosition(position);
        m_Actor->moveGlobalPosition(position);
        m_TransformDrivesKinematic = 0;
        return;
    }
    MarkPoseStale();
    m_Actor->setGlobalPosition(position);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!m_Actor || !CheckFinite(nullptr, &rotation, GetInstanceID()))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->setGlobalOrientationQuat(rotation);
        // Set and move together, as in SetPosition, so that no older target turns the body back.
        m_Actor->moveGlobalOrientationQuat(rotation);
        m_TransformDrivesKinematic = 0;
        return;
    }
    MarkPoseStale();
    m_Actor->setGlobalOrientationQuat(rotation);
}

// Moves a kinematic body through a kit target alone, with no set beforehand, so the step carries
// it there. A dynamic body is set at once, but unlike in SetPosition its interpolation is not
// marked stale.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!m_Actor || !CheckFinite(&position, nullptr, GetInstanceID()))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->moveGlobalPosition(position);
        m_TransformDrivesKinematic = 0;
    }
    else
        m_Actor->setGlobalPosition(position);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!m_Actor || !CheckFinite(nullptr, &rotation, GetInstanceID()))
        return;
    // Through the rotation matrix, as a kit move takes it: a non-unit input is normalised there.
    Matrix3x3f matrix;
    // The matrix serves only to normalise. Both branches below then use the same unit quaternion.
    QuaternionToMatrix3x3(rotation, matrix);
    Quaternionf normalised;
    MatrixToQuaternion(matrix, normalised);
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->moveGlobalOrientationQuat(normalised);
        m_TransformDrivesKinematic = 0;
    }
    else
        m_Actor->setGlobalOrientationQuat(normalised);
}

// ---------------------------------------------------------------------------------------------
// Forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // Kinematic bodies do not respond to forces, and a single NaN would spread through the
    // simulation, so both cases are ignored without a message. The last argument wakes a sleeping
    // actor. The other force functions follow the same rules.
    if (m_Actor && !m_Actor->readBodyFlag(NX_BF_KINEMATIC) && IsFiniteVector(force))
        m_Actor->addForce(force, NxForceMode(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    // The vector is read in the actor's own axes, so it turns with the body.
    if (m_Actor && !m_Actor->readBodyFlag(NX_BF_KINEMATIC) && IsFiniteVector(force))
        m_Actor->addLocalForce(force, NxForceMode(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !m_Actor->readBodyFlag(NX_BF_KINEMATIC) && IsFiniteVector(torque))
        m_Actor->addTorque(torque, NxForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !m_Actor->readBodyFlag(NX_BF_KINEMATIC) && IsFiniteVector(torque))
        m_Actor->addLocalTorque(torque, NxForceMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    // Both vectors must be finite, since the kit derives a torque from the point of application.
    if (m_Actor && !m_Actor->readBodyFlag(NX_BF_KINEMATIC) && IsFiniteVector(force) && IsFiniteVector(position))
        m_Actor->addForceAtPos(force, position, NxForceMode(mode), true);
}

// Finds the nearest point on the shapes' world bounding boxes, not on their surfaces. A point
// inside a box is its own nearest point, at distance zero.
void Rigidbody::GetClosestPointOnShapes(const Vector3f& p, Vector3f& closest, float& squaredDistance) const
{
    if (!m_Actor || m_Actor->getNbShapes() == 0)
    {
        // Without shapes the centre of mass stands in, and without an actor the world origin, so
        // both outputs are written in every case.
        closest = m_Actor ? m_Actor->getCMassGlobalPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        squaredDistance = SqrMagnitude(closest - p);
        return;
    }
    squaredDistance = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxBounds3 bounds;
        m_Actor->getShapes()[i]->getWorldBounds(bounds);
        // Clamping each axis gives the nearest point of the box. For bounds from 0 to 1 on every
        // axis, (3, 0.5, -2) becomes (1, 0.5, 0), at a squared distance of 8.
        const Vector3f point(std::clamp(p.x, bounds.min.x, bounds.max.x), std::clamp(p.y, bounds.min.y, bounds.max.y),
                             std::clamp(p.z, bounds.min.z, bounds.max.z));
        const float distance = SqrMagnitude(point - p);
        // The test for the first shape makes sure closest is written even when the distance does
        // not compare below infinity.
        if (i == 0 || distance < squaredDistance)
        {
            closest = point;
            squaredDistance = distance;
        }
    }
}

// Pushes the body away from center, weaker with distance, at the nearest point of its bounds. With
// bounds x 3 to 4, y 0 to 1 and z -1 to 1, centre (0, 0, 0), force 100, radius 10 and
// upwardsModifier 4, the falloff is 0.7. The origin drops to (0, -4, 0), the direction is (0.6,
// 0.8, 0) and the force is (42, 56, 0) at (3, 0, 0).
void Rigidbody::AddExplosionForce(float force, const Vector3f& center, float radius, float upwardsModifier, int mode)
{
    if (!m_Actor || m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        return;
    Vector3f point;
    float squaredDistance;
    GetClosestPointOnShapes(center, point, squaredDistance);
    Vector3f origin = center;
    if (upwardsModifier != 0.0f)
    {
        // The push seems to come from below the centre; the falloff keeps the true distance.
        origin = center - Vector3f(0.0f, upwardsModifier, 0.0f);
        float ignored;
        // The point of application is found again for the lowered origin, while its distance goes
        // unused.
        GetClosestPointOnShapes(origin, point, ignored);
    }
    // Falls linearly from 1 at the centre to 0 at the radius and stays 0 beyond it. A radius of
    // zero or less switches the falloff off and gives full strength at any distance.
    const float falloff = radius > 0.00001f ? 1.0f - std::clamp(std::sqrt(squaredDistance) / radius, 0.0f, 1.0f) : 1.0f;
    Vector3f direction = point - origin;
    const float length = Magnitude(direction);
    // An origin inside the bounds coincides with its nearest point and leaves no direction, so the
    // push goes straight up.
    direction = length > 0.00001f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    AddForceAtPosition(direction * force * falloff, point, mode);
}

// Applies an animation's root motion to the body. A kinematic body is placed directly; a dynamic
// one receives a velocity that covers the motion in a frame, so it still collides.
void Rigidbody::ApplyAnimatorMove(AnimatorMoveRecord& record)
{
    // The handled flag is left unset without an actor, so the sender can tell that nobody took the
    // motion.
    if (!m_Actor || record.handled)
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        SetPosition(m_Actor->getGlobalPosition() + record.deltaPosition);
        // SetPosition and SetRotation both clear m_TransformDrivesKinematic, so the animation
        // counts as the source of this pose.
        SetRotation(record.rotation);
    }
    else
    {
        const Quaternionf rotation = m_Actor->getGlobalOrientationQuat();
        const Quaternionf inverse = Inverse(rotation);
        TimeManager* time = GetTimeManagerPtrIfExists();
        // Turns the frame's displacement into a velocity: 0.1 units at an inverse delta of 50 make
        // 5 units per second. Without a time manager the target velocity is zero.
        const float inverseDelta = time ? time->GetInvDeltaTime() : 0.0f;
        const Vector3f target = RotateVectorByQuat(inverse, record.deltaPosition * inverseDelta);
        const Vector3f current = RotateVectorByQuat(inverse, m_Actor->getLinearVelocity());
        const float w = record.gravityWeight;
        // Blends only along the body's own y axis. A weight of 0 takes the animation's speed there
        // and 1 keeps the body's: with target 2, current -4 and w 0.25, the result is 1.5 - 1 =
        // 0.5.
        const Vector3f local(target.x, target.y * (1.0f - w) + current.y * w, target.z);
        if (!m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY))
        {
            PhysicsManager* manager = GetPhysicsManagerIfExists();
            const Vector3f gravity = manager ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
            m_Actor->addForce(gravity * -(1.0f - w), NX_FORCE, true);
        }
        // Turned back with the rotation that was used to enter local space, so this must use the
        // value read before MoveRotation changes it.
        m_Actor->setLinearVelocity(RotateVectorByQuat(rotation, local));
        MoveRotation(record.rotation);
    }
    // Set last and for both kinds of body, so a second delivery of the same record is not applied
    // twice.
    record.handled = true;
}
