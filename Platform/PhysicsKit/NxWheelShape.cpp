/*
 * Checks wheel descriptions, evaluates the tire force curve and keeps NaN, infinite and
 * out-of-range values out of the wheel's settings. A description is judged by isValid, which also
 * checks both tire curves; the constructor then copies it without checks of its own. The setters
 * apply the same limits one value at a time: a bad value is reported to the SDK of the actor's
 * scene and the old one stays in force. getContact only hands out the stored contact.
 */
#include "Platform/PhysicsKit/NxWheelShape.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Zero passes; NaN and infinity fail the first test.
bool FiniteNonNegative(float value) { return std::isfinite(value) && value >= 0.0f; }
}

bool NxTireFunctionDesc::isValid() const
{
    // The strict slip order keeps both divisors in evaluate, extremumSlip and asymptoteSlip -
    // extremumSlip, above zero. A stiffness of zero is allowed and gives a tire without force.
    return std::isfinite(extremumSlip) && extremumSlip > 0.0f && std::isfinite(asymptoteSlip) &&
           asymptoteSlip > extremumSlip && std::isfinite(extremumValue) && extremumValue > 0.0f &&
           std::isfinite(asymptoteValue) && asymptoteValue > 0.0f && FiniteNonNegative(stiffnessFactor);
}

float NxTireFunctionDesc::evaluate(float slip) const
{
    // The sign of the slip is dropped, so the caller has to choose the direction of the force.
    float s = std::fabs(slip);
    float value;
    // With the default curve, slip 0.5 gives 0.02 * 0.6875 * 1000000 = 13750, slip 1.5 gives 15000
    // and slip 3 gives 10000. At the extremum itself the second branch runs with x = 0 and yields
    // extremumValue, so the pieces join without a jump.
    if (s < extremumSlip)
    {
        // Cubic rise with zero slope at the extremum: f = e (1.5 x - 0.5 x^3), x = s / extremumSlip.
        float x = s / extremumSlip;
        value = extremumValue * (1.5f * x - 0.5f * x * x * x);
    }
    else if (s < asymptoteSlip)
    {
        // Smooth fall from the extremum to the asymptote.
        float x = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        float blend = x * x * (3.0f - 2.0f * x);
        value = extremumValue + (asymptoteValue - extremumValue) * blend;
    }
    else
        value = asymptoteValue;
    return value * stiffnessFactor;
}

bool NxWheelShapeDesc::isValid() const
{
    // Torques and steer angle may have either sign; the constructor stores the magnitude of a
    // negative brake torque.
    return NxShapeDesc::isValid() && std::isfinite(radius) && radius > 0.0f && FiniteNonNegative(suspensionTravel) &&
           FiniteNonNegative(suspension.spring) && FiniteNonNegative(suspension.damper) &&
           std::isfinite(suspension.targetValue) && longitudalTireForceFunction.isValid() &&
           lateralTireForceFunction.isValid() && std::isfinite(inverseWheelMass) && inverseWheelMass > 0.0f &&
           std::isfinite(motorTorque) && std::isfinite(brakeTorque) && std::isfinite(steerAngle);
}

NxWheelShape::NxWheelShape(NxActor& actor, const NxWheelShapeDesc& desc, uint32_t serial)
    : NxShape(actor, desc, serial), m_Travel(desc.suspensionTravel), m_Suspension(desc.suspension),
      m_Longitudinal(desc.longitudalTireForceFunction), m_Lateral(desc.lateralTireForceFunction),
      m_InverseMass(desc.inverseWheelMass), m_WheelFlags(desc.wheelFlags), m_MotorTorque(desc.motorTorque),
      m_BrakeTorque(std::fabs(desc.brakeTorque)), m_SteerAngle(desc.steerAngle)
{
    // The radius is a member of the base class, so it cannot go into the initializer list.
    m_Radius = desc.radius;
}

void NxWheelShape::setRadius(float radius)
{
    if (!std::isfinite(radius) || radius <= 0.0f)
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxWheelShape::setRadius: the radius must be positive and finite");
        return;
    }
    m_Radius = radius;
}

void NxWheelShape::setSuspensionTravel(float travel)
{
    if (!FiniteNonNegative(travel))
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxWheelShape::setSuspensionTravel: the travel must be finite and not negative");
        return;
    }
    m_Travel = travel;
}

void NxWheelShape::setSuspension(const NxSpringDesc& spring)
{
    if (!FiniteNonNegative(spring.spring) || !FiniteNonNegative(spring.damper) || !std::isfinite(spring.targetValue))
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxWheelShape::setSuspension: spring and damper must be finite and not negative");
        return;
    }
    m_Suspension = spring;
}

void NxWheelShape::setLongitudalTireForceFunction(const NxTireFunctionDesc& function)
{
    if (!function.isValid())
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxWheelShape::setLongitudalTireForceFunction: invalid tire function");
        return;
    }
    m_Longitudinal = function;
}

void NxWheelShape::setLateralTireForceFunction(const NxTireFunctionDesc& function)
{
    if (!function.isValid())
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxWheelShape::setLateralTireForceFunction: invalid tire function");
        return;
    }
    m_Lateral = function;
}

void NxWheelShape::setInverseWheelMass(float inverseMass)
{
    // Zero, which would mean an infinitely heavy wheel, is refused as well.
    if (!std::isfinite(inverseMass) || inverseMass <= 0.0f)
    {
        KIT_ERROR(&m_Actor->getScene().getPhysicsSDK(), "NxWheelShape::setInverseWheelMass: the inverse mass must be positive and finite");
        return;
    }
    m_InverseMass = inverseMass;
}

NxShape* NxWheelShape::getContact(NxWheelContactData& data) const
{
    // In the air data is left as it was, so test the returned pointer before reading it.
    if (m_ContactShape)
        data = m_Contact;
    return m_ContactShape;
}
