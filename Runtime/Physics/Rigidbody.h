// Rigidbody: gives its GameObject a dynamic kit actor, on which the colliders of the GameObject and
// of descendants without a nearer body put their shapes. Settings live in fields and are mirrored
// to the actor; the fixed step writes the actor's pose back, and Transform changes move the actor.
// An inactive GameObject's body waits in the parking scene, with no shapes.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

class NxActor;
class Rigidbody;

// A body's entry in the manager's interpolation list.
struct RigidbodyInterpolationEntry : public ListElement
{
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf previousRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Rigidbody* body = nullptr;
    int poseStale = 1;        // moved outside the simulation since the last fixed step
};

// The record of the animator's root motion ("OnAnimatorMoveBuiltin").
struct AnimatorMoveRecord
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight;
    bool handled;
};

class Rigidbody : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Component, 54, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kInterpolateNone = 0, kInterpolate = 1, kExtrapolate = 2 };
    // The wake counter of WakeUp: 20 x 0.02 in single precision, one step below 0.4f.
    static float WakeCounter();

    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(DeactivateOperation mode) override;

    // Settings.
    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    void SetMaxAngularVelocity(float velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    bool IsSleeping() const;
    void WakeUp();

    // Poses.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    // Forces (ignored on a kinematic body; the mode is the kit's force mode).
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode = 0);
    void AddExplosionForce(float force, const Vector3f& center, float radius, float upwardsModifier, int mode = 0);

    // Life cycle.
    void Create(bool inMainScene);
    void ReleaseActor(bool recreateColliders);
    void UpdateInterpolation();
    void UpdateDepthList();
    void SetActorPoseFromTransform();
    void UpdateMassFromShapes();
    // The closest point of the shapes' world bounds to p (or the mass centre without shapes).
    void GetClosestPointOnShapes(const Vector3f& p, Vector3f& closest, float& squaredDistance) const;
    void TransformChanged(int mask);
    void ApplyAnimatorMove(AnimatorMoveRecord& record);

    // The physics module is shutting down and releases every kit object itself.
    void ForgetKitObjects();

    NxActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    bool GetTransformDrivesKinematic() const { return m_TransformDrivesKinematic != 0; }
    RigidbodyInterpolationEntry* GetInterpolationEntry() const { return m_Interpolation; }
    ListNode<Rigidbody>& GetDepthListNode() { return m_DepthListNode; }

private:
    void MarkPoseStale();

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;        // kInterpolateNone, kInterpolate, kExtrapolate
    int m_Constraints;            // frozen-axis body flags 2..64
    int m_CollisionDetection;     // 0 discrete, 1 continuous, 2 also against dynamic shapes

    // Not serialized.
    ListNode<Rigidbody> m_DepthListNode;   // membership of a depth list while in the main scene
    NxActor* m_Actor;                      // owned by its scene; user data is this body
    bool m_InMainScene;
    bool m_AutomaticMass;                  // cleared by SetCenterOfMass
    int m_AppliedCollisionDetection;       // the mode the current shapes were built with
    int m_TransformDrivesKinematic;        // the Transform put the kinematic actor where it is
    RigidbodyInterpolationEntry* m_Interpolation; // owned; null without interpolation
};

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kDebugPropertyMask);
    transfer.Transfer(m_Drag, "m_Drag", kDebugPropertyMask);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kDebugPropertyMask);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kDebugPropertyMask);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
