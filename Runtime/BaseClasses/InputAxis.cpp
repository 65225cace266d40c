/*
 * Turns the state held by an InputManager into an axis's value and rawValue. A Make preset
 * configures the axis, and Update then reads keys, mouse motion or a joystick row according to
 * type. Button axes carry value from one update to the next and move it by rates multiplied by dt,
 * while mouse and joystick axes compute it afresh.
 */
#include "Runtime/BaseClasses/InputAxis.h"

#include <algorithm>

#include "Runtime/BaseClasses/InputManager.h"

InputAxis::InputAxis() : InputAxis(std::string())
{
}

InputAxis::InputAxis(const std::string& name)
    : m_Name(name), positiveButton(0), negativeButton(0), altPositiveButton(0), altNegativeButton(0), joyNum(0),
      type(kKeyOrMouseButton), value(0.0f), rawValue(0.0f), axis(0), gravity(0.0f), dead(0.001f),
      sensitivity(0.1f), snap(false), invert(false)
{
}

void InputAxis::MakeKeyAxis(KeyCode positive, KeyCode negative, KeyCode altPositive, KeyCode altNegative)
{
    type = kKeyOrMouseButton;
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

// Rates of 1000 make the value jump almost at once: at dt 0.02 the step is 20, which Update clamps
// to 1 on a press and ApplyGravity stops at 0 on release.
void InputAxis::MakeButton(KeyCode positive, KeyCode altPositive)
{
    type = kKeyOrMouseButton;
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouseAxis(int axisIndex)
{
    type = kMouseMovement;
    axis = axisIndex;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int axisIndex)
{
    type = kJoystickAxis;
    axis = axisIndex;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    invert = false;
}

// Moves value toward 0 by gravity * dt without crossing it: with gravity 3 and dt 0.02, 0.05 would
// become -0.01 and is set to 0. Zero gravity leaves the value where it was.
void InputAxis::ApplyGravity(float dt)
{
    if (gravity == 0.0f)
        return;
    if (value > 0.0f)
    {
        value -= gravity * dt;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += gravity * dt;
        if (value > 0.0f)
            value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The value is stored negated while inverted; smoothing continues from the un-inverted one.
    if (invert)
        value = -value;

    switch (type)
    {
    case kKeyOrMouseButton:
    {
        bool pos = input.IsKeyPressed(positiveButton) || input.IsKeyPressed(altPositiveButton);
        bool neg = input.IsKeyPressed(negativeButton) || input.IsKeyPressed(altNegativeButton);
        rawValue = 0.0f;
        // Opposite keys held together give a rawValue of 0, but the smoothed value stays frozen:
        // neither sensitivity nor gravity is applied.
        if (pos && neg)
            break;
        if (pos)
        {
            // Snapping spends this update at 0, and growth starts with the next. Without it, a
            // value still negative after the sensitivity step also gets the gravity step: with
            // both rates 3 and dt 0.02, -0.5 goes to -0.44 and then to -0.38.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += sensitivity * dt;
                if (value < 0.0f)
                    value += gravity * dt;
            }
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (neg)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= sensitivity * dt;
                if (value > 0.0f)
                    value -= gravity * dt;
            }
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else
            ApplyGravity(dt);
        break;
    }
    case kMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        float d = axis == 0 ? delta.x : axis == 1 ? delta.y : delta.z;
        rawValue = d;
        // The delta is already a per-frame amount, so dt plays no part, and the result is not
        // clamped to -1..1.
        value = d * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        float r = input.GetJoystickPosition(joyNum, axis);
        rawValue = r;
        // Sensitivity applies before the dead zone. The rescaling makes output start from 0 at the
        // zone's edge and still reach 1: with dead 0.19, v 0.595 gives 0.405 / 0.81 = 0.5.
        float v = r * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (-dead < v && v < dead)
            value = 0.0f;
        else if (dead >= 1.0f)
            // The rescaling below would divide by zero or flip the sign; past a dead zone that
            // covers the whole range the axis reads full deflection.
            value = v > 0.0f ? 1.0f : -1.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = (v + dead) / (1.0f - dead);
        break;
    }
    default:
        break;
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}
