// WheelCollider: one wheel of a vehicle body, a ray-cast wheel shape on the actor of the Rigidbody
// on its GameObject or above, with a suspension spring and two tire friction curves. Scripts set
// motor and brake torque each step and read its ground contact and axle speed.
#pragma once

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/JointRecords.h"

class NxWheelShape;

// Tire force over slip; two curves differ when any float differs.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    bool operator==(const WheelFrictionCurve& o) const
    {
        return extremumSlip == o.extremumSlip && extremumValue == o.extremumValue && asymptoteSlip == o.asymptoteSlip &&
               asymptoteValue == o.asymptoteValue && stiffnessFactor == o.stiffnessFactor;
    }
    bool operator!=(const WheelFrictionCurve& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip");
        transfer.Transfer(extremumValue, "extremumValue");
        transfer.Transfer(asymptoteSlip, "asymptoteSlip");
        transfer.Transfer(asymptoteValue, "asymptoteValue");
        transfer.Transfer(stiffnessFactor, "stiffnessFactor");
    }
};

// The wheel's ground contact, in the managed record's field order.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;  // owner of the touched shape
};

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    WheelCollider(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override { FitToBounds(); }
    void FitToBounds();

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionSpring(const JointSpring& spring);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    // Never stored below 0.00001.
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    // Torques live only in the shape: without one they are dropped.
    void SetMotorTorque(float torque);
    void SetBrakeTorque(float torque);
    bool GetGroundHit(WheelHit& hit) const;
    // Revolutions per minute of the axle; 0 without a shape.
    float GetRpm() const;

    // Only |lossy scale y| counts, floored at 0.00001.
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;
    NxWheelShape* GetWheelShape() const;

    void CreateShape(Rigidbody* ignoredBody) override;
    void ApplyScale() override;
    bool GetPoseRelativeToBody(const Transform& transform, const Transform& bodyTransform, PhysicsPose& pose) const override;
    void TransformChanged(int mask) override;
    void SetStaticPoseFromTransform() override;

private:
    float ScaleY() const;
    void WakeActor();

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;              // unscaled
    float m_SuspensionDistance;  // unscaled
    float m_Mass;
};

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The wheel has no material and is never a trigger: only the Component's fields of the base.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kDebugPropertyMask);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kDebugPropertyMask);
    transfer.Transfer(m_Mass, "m_Mass", kDebugPropertyMask);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kEditorDisplaysCheckBoxMask);
    transfer.Align();
}
