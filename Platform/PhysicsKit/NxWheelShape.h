// Ray-cast wheel on a dynamic actor: a suspension ray of radius + travel along the shape's -Y,
// a spring and damper towards a target, tire forces from two friction curves times stiffness, and an
// axle speed integrated from motor and brake torques with the inverse wheel mass.
// Supports: contact data and slips, axle speed, torques, suspension and tire settings.
#pragma once

#include "Platform/PhysicsKit/NxShape.h"

struct NxSpringDesc
{
    float spring = 0.0f;       // newtons per metre of compression
    float damper = 0.0f;       // newtons per metre per second
    float targetValue = 0.0f;  // compression the spring rests at, as a fraction of the travel
};

// Tire force over slip: a rise to the extremum, a fall to the asymptote, then flat; times stiffness.
struct NxTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    bool isValid() const;
    // Force magnitude (newtons) for a slip magnitude (metres per second).
    float evaluate(float slip) const;
};

enum NxWheelShapeFlags
{
    NX_WF_WHEEL_AXIS_CONTACT_NORMAL = 1,
    NX_WF_INPUT_LAT_SLIPVELOCITY = 2,
    NX_WF_INPUT_LNG_SLIPVELOCITY = 4
};

struct NxWheelShapeDesc : NxShapeDesc
{
    float radius = 1.0f;
    float suspensionTravel = 1.0f;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) { shapeFlags = 0x120008; }
    bool isValid() const override;
};

struct NxWheelContactData
{
    Vector3f contactPoint;
    Vector3f contactNormal;
    Vector3f longitudalDirection;
    Vector3f lateralDirection;
    float contactForce = 0.0f;    // newtons along the normal
    float longitudalSlip = 0.0f;  // metres per second: rim speed minus ground speed
    float lateralSlip = 0.0f;     // metres per second sideways
    float longitudalImpulse = 0.0f;
    float lateralImpulse = 0.0f;
    float contactPosition = 0.0f;  // distance from the top of the travel to the wheel centre
};

class NxWheelShape : public NxShape
{
public:
    void setRadius(float radius) override;
    void setSuspensionTravel(float travel);
    float getSuspensionTravel() const { return m_Travel; }
    void setSuspension(const NxSpringDesc& spring);
    NxSpringDesc getSuspension() const { return m_Suspension; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& function);
    void setLateralTireForceFunction(const NxTireFunctionDesc& function);
    NxTireFunctionDesc getLongitudalTireForceFunction() const { return m_Longitudinal; }
    NxTireFunctionDesc getLateralTireForceFunction() const { return m_Lateral; }
    void setInverseWheelMass(float inverseMass);
    float getInverseWheelMass() const { return m_InverseMass; }
    void setMotorTorque(float torque) { m_MotorTorque = std::isfinite(torque) ? torque : 0.0f; }
    float getMotorTorque() const { return m_MotorTorque; }
    void setBrakeTorque(float torque) { m_BrakeTorque = std::isfinite(torque) ? std::fabs(torque) : 0.0f; }
    float getBrakeTorque() const { return m_BrakeTorque; }
    void setSteerAngle(float radians) { m_SteerAngle = std::isfinite(radians) ? radians : 0.0f; }
    float getSteerAngle() const { return m_SteerAngle; }
    void setWheelFlags(uint32_t flags) { m_WheelFlags = flags; }
    uint32_t getWheelFlags() const { return m_WheelFlags; }

    // Radians per second.
    float getAxleSpeed() const { return m_AxleSpeed; }
    void setAxleSpeed(float speed) { m_AxleSpeed = std::isfinite(speed) ? speed : 0.0f; }

    // The touched shape of the last step, or null in the air; fills the contact data when touching.
    NxShape* getContact(NxWheelContactData& data) const;

private:
    friend class NxActor;
    friend class NxScene;
    NxWheelShape(NxActor& actor, const NxWheelShapeDesc& desc, uint32_t serial);

    float m_Travel;
    NxSpringDesc m_Suspension;
    NxTireFunctionDesc m_Longitudinal;
    NxTireFunctionDesc m_Lateral;
    float m_InverseMass;
    uint32_t m_WheelFlags;
    float m_MotorTorque;
    float m_BrakeTorque;
    float m_SteerAngle;
    float m_AxleSpeed = 0.0f;
    float m_PreviousCompression = -1.0f;  // metres, < 0 when not touching last step
    NxShape* m_ContactShape = nullptr;
    NxWheelContactData m_Contact;
};
