/*
 * Collects reported key, mouse and joystick state and turns it into axis values once per frame.
 * Setters record state first, ProcessInput then merges the joysticks and updates the axes from it,
 * and InputEndFrame finally drops what belongs to that frame alone. Ending the frame before
 * ProcessInput would lose short presses and mouse motion. Several axes may share a name, which is
 * how keys and a joystick drive the same control; GetAxisRaw picks the strongest of them.
 */
#include "Runtime/BaseClasses/InputManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Accepts 1 to kKeyCodeCount - 1. The queries test this before touching a bitset, because
// std::bitset::test throws on an index out of range; code 0, an unassigned button, therefore reads
// as not pressed.
bool IsValidKey(KeyCode key)
{
    return key > 0 && key < kKeyCodeCount;
}

InputAxis KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                  const char* altNegative)
{
    InputAxis axis(name);
    axis.MakeKeyAxis(StringToKey(positive), StringToKey(negative), StringToKey(altPositive), StringToKey(altNegative));
    return axis;
}

InputAxis Button(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis(name);
    axis.MakeButton(StringToKey(positive), altPositive ? StringToKey(altPositive) : 0);
    return axis;
}

InputAxis MouseAxis(const char* name, int index)
{
    InputAxis axis(name);
    axis.MakeMouseAxis(index);
    return axis;
}

InputAxis JoystickAxis(const char* name, int index, bool inverted)
{
    InputAxis axis(name);
    axis.MakeJoystickAxis(index);
    axis.invert = inverted;
    return axis;
}
} // namespace

// The default axes resolve their buttons by name, so PostInitializeClass must have built the
// key-name maps before an instance is constructed.
InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_JoystickPos(kMaxJoySticks, std::vector<float>(kMaxJoyStickAxis, 0.0f)),
      m_TextFieldInput(false),
      m_QuitRequested(false)
{
    MakeDefaultAxes();
}

void InputManager::PostInitializeClass()
{
    InitializeKeyNames();
}

void InputManager::CleanupClass()
{
    CleanupKeyNames();
}

// Dropping live input here keeps an axis from smoothing onward from a value reached under earlier
// settings.
void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputState();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefaultAxes only appends, so without this clear a reset after construction would leave
    // 30 axes instead of 15.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    m_Axes.push_back(KeyAxis("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(KeyAxis("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(Button("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(Button("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(Button("Fire3", "left cmd", "mouse 2"));
    m_Axes.push_back(Button("Jump", "space", nullptr));
    m_Axes.push_back(MouseAxis("Mouse X", 0));
    m_Axes.push_back(MouseAxis("Mouse Y", 1));
    m_Axes.push_back(MouseAxis("Mouse ScrollWheel", 2));
    // These repeat earlier names to add joystick control beside the keys. joyNum keeps its
    // constructor value 0, so both stick axes read the merged row and respond to whichever
    // joystick is deflected furthest.
    m_Axes.push_back(JoystickAxis("Horizontal", 0, false));
    m_Axes.push_back(JoystickAxis("Vertical", 1, true));
    m_Axes.push_back(Button("Fire1", "joystick button 0", nullptr));
    m_Axes.push_back(Button("Fire2", "joystick button 1", nullptr));
    m_Axes.push_back(Button("Fire3", "joystick button 2", nullptr));
    m_Axes.push_back(Button("Jump", "joystick button 3", nullptr));
}

void InputManager::ProcessInput()
{
    // Row 0 holds, per axis, the value of largest magnitude; the lower-numbered joystick wins ties.
    std::vector<float>& merged = m_JoystickPos[0];
    // Row 0 must start from zero, or last frame's peak would survive after the stick is released.
    // The comparison ignores sign but the copy keeps it: -0.8 on joystick 1 beats 0.5 on joystick
    // 2. A value stored directly in row 0 is overwritten here.
    std::fill(merged.begin(), merged.end(), 0.0f);
    for (int row = 1; row < kMaxJoySticks; ++row)
    {
        const std::vector<float>& joystick = m_JoystickPos[row];
        size_t count = std::min(joystick.size(), merged.size());
        for (size_t i = 0; i < count; ++i)
            if (std::fabs(joystick[i]) > std::fabs(merged[i]))
                merged[i] = joystick[i];
    }

    TimeManager* time = GetTimeManagerPtrIfExists();
    // With a dt of 0, button axes keep their smoothed value apart from snapping, while rawValue,
    // mouse and joystick axes still follow the input.
    float dt = time ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

void InputManager::InputEndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (std::vector<float>& row : m_JoystickPos)
        std::fill(row.begin(), row.end(), 0.0f);
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
}

// Only a change of the held state marks a transition, so repeated down reports for a held key add
// no new press. The marks accumulate until InputEndFrame: a press and release within one frame
// leaves both the down and up bits set with the key no longer held.
void InputManager::SetKeyState(KeyCode key, bool down)
{
    if (key == 0)
        return; // "no button": its bits are never set
    if (!IsValidKey(key))
    {
        ErrorString(Format("InputManager::SetKeyState: key code %d is outside 0-%d", key, kKeyCodeCount - 1));
        return;
    }
    bool held = m_CurrentKeyState.test(size_t(key));
    if (down && !held)
        m_ThisFrameKeyDown.set(size_t(key));
    if (!down && held)
        m_ThisFrameKeyUp.set(size_t(key));
    m_CurrentKeyState.set(size_t(key), down);
}

bool InputManager::IsKeyPressed(KeyCode key) const
{
    return IsValidKey(key) && (m_CurrentKeyState.test(size_t(key)) || m_ThisFrameKeyDown.test(size_t(key)));
}

bool InputManager::GetKeyDown(KeyCode key) const
{
    return IsValidKey(key) && m_ThisFrameKeyDown.test(size_t(key));
}

bool InputManager::GetKeyUp(KeyCode key) const
{
    return IsValidKey(key) && m_ThisFrameKeyUp.test(size_t(key));
}

float InputManager::GetJoystickPosition(int joyNum, int axis) const
{
    if (joyNum < 0 || joyNum >= kMaxJoySticks || axis < 0 || axis >= kMaxJoyStickAxis)
        return 0.0f;
    return m_JoystickPos[size_t(joyNum)][size_t(axis)];
}

// The value is stored unclamped; limiting to -1..1 happens in InputAxis::Update. Indices out of
// range are ignored without the error that SetKeyState logs.
void InputManager::SetJoystickPosition(int joyNum, int axis, float value)
{
    if (joyNum < 0 || joyNum >= kMaxJoySticks || axis < 0 || axis >= kMaxJoyStickAxis)
        return;
    m_JoystickPos[size_t(joyNum)][size_t(axis)] = value;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name != name)
            continue;
        // Button axes give their unsmoothed -1, 0 or 1, while mouse and joystick axes give the
        // processed value, with sensitivity and any dead zone applied. A key at -1 thus wins over
        // a stick at 0.4, and on equal magnitude the earlier axis in the list is kept.
        float candidate = axis.type == InputAxis::kKeyOrMouseButton ? axis.rawValue : axis.value;
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

InputManager& GetInputManager()
{
    // The cast is unchecked and relies on the kInputManager slot holding an InputManager.
    return static_cast<InputManager&>(GetGameManager(kInputManager));
}
