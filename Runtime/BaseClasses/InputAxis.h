// InputAxis: one named virtual axis of the input manager, driven by buttons, mouse movement or a
// joystick axis and smoothed with gravity and sensitivity. Scripts look axes up by name.
#pragma once

#include <string>

#include "Runtime/BaseClasses/KeyCode.h"
#include "Runtime/BaseClasses/TransferDefines.h"

class InputManager;

class InputAxis
{
public:
    enum AxisType
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis();
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() {}
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Once per frame; dt is the frame's delta time in seconds.
    virtual void Update(const InputManager& input, float dt);
    void ApplyGravity(float dt);

    // Presets used by the default axes.
    void MakeKeyAxis(KeyCode positive, KeyCode negative, KeyCode altPositive, KeyCode altNegative);
    void MakeButton(KeyCode positive, KeyCode altPositive);
    void MakeMouseAxis(int axisIndex);
    void MakeJoystickAxis(int axisIndex);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;                  // several axes may share it
    std::string descriptiveName;         // stored and serialized only
    std::string descriptiveNegativeName; // stored and serialized only
    KeyCode positiveButton;              // 0 = none
    KeyCode negativeButton;
    KeyCode altPositiveButton;
    KeyCode altNegativeButton;
    int joyNum;                          // 0 = the merged row of all joysticks
    int type;                            // AxisType
    float value;                         // runtime, -1..1 for button and joystick axes
    float rawValue;                      // runtime, unsmoothed input of the last update
    int axis;                            // mouse: 0 x, 1 y, else wheel; joystick: 0-19
    float gravity;                       // units per second back to 0
    float dead;                          // joystick dead zone
    float sensitivity;                   // units per second (buttons); multiplier otherwise
    bool snap;
    bool invert;
};

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);

    // Buttons are stored by key name, so data stays readable when codes are renumbered; the file
    // order puts the negative button first.
    std::string negativeName, positiveName, altNegativeName, altPositiveName;
    if (!transfer.IsReading())
    {
        negativeName = KeyToString(negativeButton);
        positiveName = KeyToString(positiveButton);
        altNegativeName = KeyToString(altNegativeButton);
        altPositiveName = KeyToString(altPositiveButton);
    }
    transfer.Transfer(negativeName, "negativeButton", kDebugPropertyMask);
    transfer.Transfer(positiveName, "positiveButton", kDebugPropertyMask);
    transfer.Transfer(altNegativeName, "altNegativeButton");
    transfer.Transfer(altPositiveName, "altPositiveButton");
    if (transfer.IsReading())
    {
        negativeButton = StringToKey(negativeName);
        positiveButton = StringToKey(positiveName);
        altNegativeButton = StringToKey(altNegativeName);
        altPositiveButton = StringToKey(altPositiveName);
    }

    TRANSFER(gravity);
    TRANSFER(dead);
    transfer.Transfer(sensitivity, "sensitivity", kDebugPropertyMask);
    TRANSFER(snap);
    TRANSFER(invert);
    transfer.Align();
    transfer.Transfer(type, "type", kDebugPropertyMask);
    TRANSFER(axis);
    TRANSFER(joyNum);
}
