// ConstantForce: pushes the Rigidbody of its GameObject with four fixed vectors every fixed step,
// without script code (the game's passengers are pressed onto the truck bed by one).
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Vector3.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, 75, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce(MemoryLabel label, ObjectCreationMode mode);
    ~ConstantForce() override;

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Used from the next fixed step on.
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

private:
    Vector3f m_Force;          // world space
    Vector3f m_RelativeForce;  // the body's local space
    Vector3f m_Torque;         // world space
    Vector3f m_RelativeTorque; // the body's local space
    BehaviourListNode m_FixedUpdateNode;
};

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
