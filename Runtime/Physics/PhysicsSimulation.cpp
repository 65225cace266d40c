// The fixed step: simulate the main scene, write awake bodies' poses back parent before child,
// then turn the queued reports into messages (triggers, collisions, joint breaks) with immediate
// destruction forbidden; and the smoothing of interpolated bodies between steps.
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The supported-message bit of a GameObject that wants "OnDidVelocityChange".
const uint32_t kWantsVelocityChange = 32;

// Runs one whole step and returns only when it is done: the last argument of fetchResults makes it
// wait. Poses read afterwards are therefore the new ones, and the reports have already filled the
// queues.
void StepScene(NxScene& scene, float elapsed)
{
    scene.simulate(elapsed);
    scene.flushStream();
    scene.fetchResults(NX_RIGID_BODY_FINISHED, true);
}

// A null target is normal here, because ForgetQueuedComponent clears references inside queued
// records; such a message is dropped.
void SendToComponent(Component* target, const MessageIdentifier& message, MessageData& data)
{
    if (target)
        target->SendMessageAny(message, data);
}

void SendCollider(Component* target, const MessageIdentifier& message, Collider* argument)
{
    MessageData data;
    data.SetPointer(argument, kColliderMessageParameter);
    SendToComponent(target, message, data);
}

// A collider can belong to a body on a different GameObject. The trigger dispatch uses this to
// tell whether the collider's object and the body's object need separate messages.
bool OnAnotherGameObject(const Component& a, const Component& b)
{
    return a.GetGameObjectInstanceID() != b.GetGameObjectInstanceID();
}
} // namespace

void PhysicsManager::Simulate(float fixedDeltaTime)
{
    NxScene* scene = GetPhysicsScene();
    if (!GetPhysicsSDK() || !scene)
        return;

    for (RigidbodyInterpolationEntry& entry : m_InterpolationList)
    {
        // InterpolateTransforms skips an entry while this flag is set, so smoothing of the body
        // resumes with this step.
        entry.poseStale = 0;
        NxActor* actor = entry.body->GetActor();
        // The previous pose has to be taken before the scene is stepped, since afterwards the
        // actor only knows its new one. Extrapolation works from the current pose and velocities
        // and needs no copy.
        if (entry.body->GetInterpolation() == Rigidbody::kInterpolate && actor)
        {
            entry.previousPosition = actor->getGlobalPosition();
            entry.previousRotation = actor->getGlobalOrientationQuat();
        }
    }
    if (NxScene* parking = GetInactivePhysicsScene())
        parking->flushCaches();

    // The kit's reports run inside this fetch and only fill the queues.
    StepScene(*scene, fixedDeltaTime);

    // The write-back copies poses out of the actors, so colliders must not treat these Transform
    // changes as moves to follow. Following is switched on again before any message goes out, so
    // Transforms moved by handlers are followed as usual.
    SetCollidersFollowTransform(false);
    WriteBackBodyPoses();
    SetCollidersFollowTransform(true);

    // Scripts that destroy objects in the messages below get deferred destruction, so that the
    // colliders and bodies named by later records stay valid until the step ends.
    SetDisableImmediateDestruction(true);
    // Joint breaks go last because that dispatch also destroys the joints, after the trigger and
    // collision handlers have run.
    DispatchTriggers();
    DispatchCollisions();
    DispatchJointBreaks();
    SetDisableImmediateDestruction(false);
}

// Walks the lists from depth 0 upwards. World poses are written, so a parent moved after its child
// would drag the child away from the pose it had just been given.
void PhysicsManager::WriteBackBodyPoses()
{
    for (List<ListNode<Rigidbody>>& list : m_DepthLists)
    {
        for (auto it = list.begin(); it != list.end();)
        {
            Rigidbody* body = it->GetData();
            // Advanced before the body is touched, so that unlinking this node during the move or
            // the message does not break the walk.
            ++it;
            NxActor* actor = body->GetActor();
            // A sleeping body has not moved, and a kinematic body driven by its Transform must not
            // have that source overwritten.
            if (!actor || actor->isSleeping() || body->GetTransformDrivesKinematic())
                continue;
            GameObject* gameObject = body->GetGameObject();
            Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
            if (!transform)
                continue;
            const NxPose pose = actor->getGlobalPose();
            transform->SetPositionAndRotation(pose.position, pose.rotation);
            if (gameObject->GetSupportedMessages() & kWantsVelocityChange)
            {
                // The message carries a pointer to this local, so a handler must copy the velocity
                // if it wants to keep it.
                Vector3f velocity = actor->getLinearVelocity();
                MessageData data;
                data.SetPointer(&velocity, kVectorMessageParameter);
                gameObject->SendMessageAny(kOnDidVelocityChange, data);
            }
        }
    }
}

// Sends up to four messages per record: to the trigger, to the other side's body or bare collider,
// and to a collider or body that sits on a different GameObject from the one already told.
void PhysicsManager::DispatchTriggers()
{
    // By index: a handler may not add records, but the array is re-read all the same.
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        // Worked on as a copy, so a handler that causes the queue entry to be cleared does not
        // change the pair halfway through its messages.
        const TriggerRecord record = m_TriggerQueue[i];
        Collider* trigger = record.trigger;
        Collider* other = record.other;
        if (!trigger || !other)
            continue;
        const MessageIdentifier& message = record.status == NX_TRIGGER_STATUS_ENTER   ? kOnTriggerEnter
                                           : record.status == NX_TRIGGER_STATUS_LEAVE ? kOnTriggerExit
                                                                                      : kOnTriggerStay;
        // Both bodies are looked up before the first send, so the receivers stay fixed whatever
        // the handlers do.
        Rigidbody* triggerBody = trigger->GetRigidbody();
        Rigidbody* otherBody = other->GetRigidbody();
        SendCollider(trigger, message, other);
        SendCollider(otherBody ? static_cast<Component*>(otherBody) : other, message, trigger);
        // The body was told in place of this collider. The collider's own object hears of it too
        // only when it is itself a trigger; the object test prevents a second send to the same
        // GameObject.
        if (otherBody && OnAnotherGameObject(*otherBody, *other) && other->GetIsTrigger())
            SendCollider(other, message, trigger);
        if (triggerBody && OnAnotherGameObject(*triggerBody, *trigger))
            SendCollider(triggerBody, message, other);
    }
    m_TriggerQueue.clear();
}

void PhysicsManager::DispatchCollisions()
{
    // The table's order is the order of sending. The bits are tested separately, so a record with
    // both kStartTouch and kTouch gives enter to both sides, then stay to both sides.
    static const struct
    {
        uint32_t event;
        const MessageIdentifier* message;
    } kEvents[] = {{Collision::kStartTouch, &kOnCollisionEnter},
                   {Collision::kEndTouch, &kOnCollisionExit},
                   {Collision::kTouch, &kOnCollisionStay}};
    for (size_t i = 0; i < m_CollisionQueue.size(); ++i)
    {
        for (const auto& event : kEvents)
        {
            if (!(m_CollisionQueue[i].events & event.event))
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // Fetched by index for each send and not held across handlers, because a reference
                // would dangle if the array were reallocated.
                Collision& record = m_CollisionQueue[i];
                // Both receivers get the same record, and this flag tells the handler which side
                // it is on. It is overwritten for the next send, so the pointer is only good
                // during the message.
                record.receiverSide = side != 0;
                Component* target = record.bodies[side] ? static_cast<Component*>(record.bodies[side])
                                                        : static_cast<Component*>(record.colliders[side]);
                MessageData data;
                data.SetPointer(&record, kCollisionMessageParameter);
                SendToComponent(target, *event.message, data);
            }
        }
    }
    // Runs after the last message, since handlers may read the contacts. Moving the emptied arrays
    // out saves their storage from being freed by the clear below.
    for (Collision& record : m_CollisionQueue)
    {
        record.contacts.clear();
        m_SpareContactArrays.push_back(std::move(record.contacts));
    }
    m_CollisionQueue.clear();
}

void PhysicsManager::DispatchJointBreaks()
{
    for (size_t i = 0; i < m_JointBreakQueue.size(); ++i)
    {
        const JointBreakRecord record = m_JointBreakQueue[i];
        // The queue holds an instance ID and not a pointer, so a joint destroyed since the report
        // simply resolves to null.
        Component* joint = PPtr<Component>(record.jointInstanceID).Get();
        GameObject* gameObject = joint ? joint->GetGameObject() : nullptr;
        if (gameObject && gameObject->IsActive())
        {
            MessageData data;
            data.SetFloat(record.breakForce);
            gameObject->SendMessageAny(kOnJointBreak, data);
        }
        // The handler may have destroyed it by now.
        joint = PPtr<Component>(record.jointInstanceID).Get();
        if (joint && joint->GetGameObject())
        {
            // Simulate has forbidden immediate destruction; the ban is lifted for this joint alone
            // and restored before the next record's handlers run.
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(joint, false);
            SetDisableImmediateDestruction(true);
        }
    }
    m_JointBreakQueue.clear();
}

// Pure arithmetic that touches no scene or Transform. When it returns false the two outputs are
// left unwritten, so the caller must not use them.
bool ComputeInterpolatedPose(int mode, const Vector3f& previousPosition, const Quaternionf& previousRotation,
                             const Vector3f& position, const Quaternionf& rotation, const Vector3f& velocity,
                             const Vector3f& angularVelocity, float elapsed, float fixedDelta, Vector3f& outPosition,
                             Quaternionf& outRotation)
{
    if (mode == Rigidbody::kInterpolate)
    {
        // Negative (a frame before the fixed time) shows the previous pose.
        const float t = fixedDelta > 0.0f ? std::clamp(elapsed / fixedDelta, 0.0f, 1.0f) : 1.0f;
        // With elapsed 0.005 and fixedDelta 0.02, t is 0.25: a body that went from x = 0 to x = 1
        // is shown at 0.25.
        outPosition = previousPosition * (1.0f - t) + position * t;
        outRotation = Slerp(previousRotation, rotation, t);
        return true;
    }
    if (mode != Rigidbody::kExtrapolate)
        return false;
    outPosition = position + velocity * elapsed;
    const float speed = Magnitude(angularVelocity);
    // Guards the division by speed below. Written as a negation so that a NaN speed also ends up
    // here.
    if (!(speed > 0.00001f))
    {
        // Without spin the rotation is the actor's, bit for bit.
        outRotation = rotation;
        return true;
    }
    // A quaternion holds half the turned angle: 2 radians per second over 0.1 s gives half = 0.1,
    // a turn of 0.2 radians.
    const float half = speed * elapsed * 0.5f;
    const Vector3f axis = angularVelocity / speed * std::sin(half);
    Quaternionf delta(axis.x, axis.y, axis.z, std::cos(half));
    const float length = Magnitude(delta);
    delta = length < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : delta / length;
    // The spin is multiplied on the left because the angular velocity is in world space.
    outRotation = delta * rotation;
    return true;
}

// Replaces the smoothed pose left by InterpolateTransforms with the actor's simulated one, so that
// code reading the Transform afterwards does not see a display pose.
void PhysicsManager::RestoreInterpolatedTransforms()
{
    for (RigidbodyInterpolationEntry& entry : m_InterpolationList)
    {
        NxActor* actor = entry.body->GetActor();
        if (!actor || actor->isSleeping())
            continue;
        Transform* transform = entry.body->QueryComponent<Transform>();
        if (!transform)
            continue;
        const NxPose pose = actor->getGlobalPose();
        transform->SetPositionAndRotationFromPhysics(pose.position, pose.rotation);
    }
}

// Moves only Transforms; the actors keep their simulated poses. Collider following and the
// Rigidbody's transform-changed callback are both off during the loop, so a smoothed pose is not
// taken for a real move. Any new exit after that point must switch both back on.
void PhysicsManager::InterpolateTransforms()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    if (!time || m_InterpolationList.empty())
        return;
    MessageHandlers& handlers = GetMessageHandlers();
    SetCollidersFollowTransform(false);
    handlers.SetMessageCallbackEnabled(Rigidbody::GetClassIDStatic(), kOnTransformChanged.messageID, false);

    const float elapsed = float(time->GetCurTime()) - float(time->GetFixedTime());
    const float fixedDelta = time->GetFixedDeltaTime();
    for (RigidbodyInterpolationEntry& entry : m_InterpolationList)
    {
        NxActor* actor = entry.body->GetActor();
        if (entry.poseStale || !actor || actor->isSleeping())
            continue;
        Transform* transform = entry.body->QueryComponent<Transform>();
        if (!transform)
            continue;
        const NxPose current = actor->getGlobalPose();
        Vector3f position;
        Quaternionf rotation;
        if (ComputeInterpolatedPose(entry.body->GetInterpolation(), entry.previousPosition, entry.previousRotation,
                                    current.position, current.rotation, actor->getLinearVelocity(),
                                    actor->getAngularVelocity(), elapsed, fixedDelta, position, rotation))
            transform->SetPositionAndRotation(position, rotation);
    }

    handlers.SetMessageCallbackEnabled(Rigidbody::GetClassIDStatic(), kOnTransformChanged.messageID, true);
    SetCollidersFollowTransform(true);
}

// Steps the scene by no time, without writing poses back or sending messages.
void PhysicsManager::SyncScene()
{
    NxScene* scene = GetPhysicsScene();
    if (!GetPhysicsSDK() || !scene)
        return;
    // Reports of a step of zero length wait in the queues for the next Simulate.
    scene->simulate(0.0f);
    scene->flushCaches();
    scene->flushStream();
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}

void PhysicsManager::UpdateCloth()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    const float frameDelta = time ? time->GetDeltaTime() : 0.0f;
    // A running average, where 0 means not started and takes the frame's time whole. An average of
    // 0.02 and a frame of 0.04 give 0.0198 + 0.0004 = 0.0202.
    m_ClothFrameTime = m_ClothFrameTime == 0.0f ? frameDelta : 0.99f * m_ClothFrameTime + 0.01f * frameDelta;
    // The kit here simulates no cloth, so a cloth scene never holds any: each one is released,
    // and no job runs (which also keeps a frame time of 0 from dividing the fixed step).
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return;
    // Iterates by reference so that the null lands in the list itself and a released scene is not
    // released again next frame.
    for (NxScene*& scene : GetClothScenes())
        if (scene)
        {
            sdk->releaseScene(*scene);
            scene = nullptr;
        }
}
