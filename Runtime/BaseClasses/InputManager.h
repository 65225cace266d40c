// InputManager: the input state of the frame (key, mouse and joystick buttons, mouse motion,
// joystick axes) and the named axes that scripts read. The platform layer feeds it before each
// frame; the player loop updates the axes after the time update and ends the input frame.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/InputAxis.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kMaxJoySticks = 12, // row 0 merges rows 1-11
        kMaxJoyStickAxis = 20,
    };

    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Builds the key-name maps that button names resolve through.
    static void PostInitializeClass();
    static void CleanupClass();

    void CheckConsistency() override;
    void Reset() override;

    // Appends the 15 default axes.
    void MakeDefaultAxes();

    // The per-frame update: merges the joystick rows, then updates every axis in list order.
    void ProcessInput();
    // Clears this frame's down and up bits and the mouse motion; held keys and position stay.
    void InputEndFrame();
    // Zeroes every axis, key bit, joystick value and the mouse motion; the position stays.
    void ResetInputState();

    // Records a button transition reported by the platform layer.
    void SetKeyState(KeyCode key, bool down);
    // Held now or went down this frame (a press and release in one frame still counts).
    bool IsKeyPressed(KeyCode key) const;
    bool GetKey(KeyCode key) const { return IsKeyPressed(key); }
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool GetMouseButton(int button) const { return IsKeyPressed(KeyCode(kMouseButtonBase + button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(KeyCode(kMouseButtonBase + button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(KeyCode(kMouseButtonBase + button)); }

    float GetJoystickPosition(int joyNum, int axis) const;
    void SetJoystickPosition(int joyNum, int axis, float value);
    // The largest-magnitude value among the axes of this exact name (0 when none has it).
    float GetAxisRaw(const std::string& name) const;

    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePos; }
    void SetMousePosition(const Vector2f& position) { m_MousePos = position; }

    const std::string& GetCompositionString() const { return m_CompositionString; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool focused) { m_TextFieldInput = focused; }
    bool ShouldQuit() const { return m_QuitRequested; }
    void QuitApplication() { m_QuitRequested = true; }
    void CancelQuitApplication() { m_QuitRequested = false; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

private:
    enum { kMouseButtonBase = 323 };

    std::vector<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> m_CurrentKeyState;     // held now
    std::bitset<kKeyCodeCount> m_ThisFrameKeyDown;    // went down this frame
    std::bitset<kKeyCodeCount> m_ThisFrameKeyUp;      // went up this frame
    Vector3f m_MouseDelta;                            // x, y, scroll wheel
    Vector2f m_MousePos;                              // screen pixels
    std::vector<std::vector<float>> m_JoystickPos;    // kMaxJoySticks rows of kMaxJoyStickAxis
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    bool m_QuitRequested;
};

InputManager& GetInputManager();

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes", kDebugPropertyMask);
}
