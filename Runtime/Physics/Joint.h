// Joint: the base of the joint components. It holds the kit joint between the Rigidbody of its
// GameObject and a connected body (or the world), computes the joint frames from the Transforms
// when the kit joint is made, and hands the break limits to the kit; HingeJoint and
// ConfigurableJoint give the joint's kind and its limits, motors and drives.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Physics/JointRecords.h"
#include "Runtime/Utilities/Vector3.h"

class NxActor;
class NxJoint;
struct NxJointDesc;
class Rigidbody;

class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component, 57, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Parts of SetupJointFrames.
    enum { kAxes = 1, kAnchor = 2, kBoth = 3 };

    Joint(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(DeactivateOperation mode) override;

    virtual void SetAxis(const Vector3f& axis) = 0;
    virtual void SetAnchor(const Vector3f& anchor) = 0;
    // The anchor in world space with the world axis and normal of the joint's frame.
    virtual void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    virtual void CreateOrUpdateJoint() = 0;

    void SetConnectedBody(PPtr<Rigidbody> body);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    void SetBreakForce(float force);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakTorque(float torque);
    float GetBreakTorque() const { return m_BreakTorque; }

    NxJoint* GetKitJoint() const { return m_Joint; }
    void ReleaseKitJoint();
    // The kit released the joint itself (it broke, or an actor of it went).
    void ForgetKitJoint() { m_Joint = nullptr; }

protected:
    // Writes the local frames of both bodies into desc from the Transforms (parts: kAxes, kAnchor).
    void SetupJointFrames(NxJointDesc& desc, int parts) const;
    // Break limits, user data and the two actors; releases a kit joint whose actors changed and
    // computes fresh frames when a new kit joint will be made. ownIndex is 0 or 1. True when the
    // frames were computed afresh (always for index 0 and 1 in the Transforms' order).
    bool FillJointDescription(NxJointDesc& desc, int ownIndex);
    // With a kit joint and an active GameObject: reads its description back, recomputes the given
    // frame parts and loads it.
    void RecomputeFrames(int parts);
    // Exchanges the frames of indices 0 and 1 (the own body sits at index 1).
    static void SwapFrames(NxJointDesc& desc);
    // The own body is the kit joint's body 1.
    virtual bool SwapsBodies() const { return false; }
    Rigidbody* GetOwnBody() const;
    bool IsGameObjectActive() const;

    NxJoint* m_Joint;        // owned through the scene; null while inactive or after a break
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_FramesSet;
    float m_BreakForce;      // +infinity: unbreakable
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;  // none: the world
};

// The kit releases the joints of an actor with it: their components forget them first.
void ForgetJointsOnActor(const NxActor& actor);

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kDebugPropertyMask);
    transfer.Transfer(m_Anchor, "m_Anchor", kDebugPropertyMask);
    transfer.Transfer(m_Axis, "m_Axis", kDebugPropertyMask);
}
