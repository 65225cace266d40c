// Native side of MirelEngine.Input: keys, mouse buttons, axes and text composition from the
// InputManager's state of the current frame.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Platform/Input/TouchTable.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/KeyCode.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
const int kMouseButtonKeyBase = 323;

InputManager* Input()
{
    return static_cast<InputManager*>(GetInputManagerIfExists());
}

// Key codes 1..569 are tested; 0 (none) is false; anything else is the script's fault. The
// exception is raised before anything is taken, as it does not return.
bool IsTestableKey(int key)
{
    if (key < 0 || key >= kKeyCodeCount)
        RaiseMirelException("Invalid KeyCode enum.");
    return key != kKeyCodeNone && Input() != nullptr;
}

// Mouse buttons have no range test of their own; a button whose key code falls outside the key
// sets reads as not pressed rather than outside them.
bool IsMouseKey(int button)
{
    const long long key = (long long)kMouseButtonKeyBase + button;
    return key > 0 && key < kKeyCodeCount && Input() != nullptr;
}

bool Input_GetKeyInt(int key)
{
    return IsTestableKey(key) && Input()->GetKey(key);
}

bool Input_GetKeyDownInt(int key)
{
    return IsTestableKey(key) && Input()->GetKeyDown(key);
}

bool Input_GetKeyUpInt(int key)
{
    return IsTestableKey(key) && Input()->GetKeyUp(key);
}

float Input_GetAxisRaw(MonoString* axisName)
{
    InputManager* input = Input();
    return input ? input->GetAxisRaw(ScriptingStringToCppString(axisName)) : 0.0f;
}

bool Input_GetMouseButton(int button)
{
    return IsMouseKey(button) && Input()->GetMouseButton(button);
}

bool Input_GetMouseButtonDown(int button)
{
    return IsMouseKey(button) && Input()->GetMouseButtonDown(button);
}

bool Input_GetMouseButtonUp(int button)
{
    return IsMouseKey(button) && Input()->GetMouseButtonUp(button);
}

void Input_INTERNAL_get_mousePosition(Vector3f* value)
{
    InputManager* input = Input();
    const Vector2f position = input ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *value = Vector3f(position.x, position.y, 0.0f);
}

// Touches and acceleration are the shell's touch table: the frame just closed and the last sample.
void Input_INTERNAL_get_acceleration(Vector3f* value)
{
    GetTouchTable().GetAcceleration(value->x, value->y, value->z);
}

int Input_get_touchCount()
{
    return GetTouchTable().GetTouchCount();
}

// Words 2 to 5 (position and its delta) are cleared first, so a failed read never hands back
// the caller's stale position; the raise does not return.
void Input_INTERNAL_CALL_GetTouch(int index, TouchRecord* touch)
{
    touch->positionX = touch->positionY = touch->deltaX = touch->deltaY = 0.0f;
    if (index < 0 || index >= GetTouchTable().GetTouchCount())
        RaiseMirelException("Index out of bounds.");
    if (!GetTouchTable().GetTouch(index, *touch))
        RaiseMirelException("Internal error.");
}

MonoString* Input_get_compositionString()
{
    InputManager* input = Input();
    return CreateScriptingStringFromStdString(input ? input->GetCompositionString() : std::string());
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    if (InputManager* input = Input())
        input->SetCompositionCursorPos(*value);
}
}

void AppendInputBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Input::GetKeyInt", reinterpret_cast<const void*>(&Input_GetKeyInt)});
    table.push_back({"MirelEngine.Input::GetKeyDownInt", reinterpret_cast<const void*>(&Input_GetKeyDownInt)});
    table.push_back({"MirelEngine.Input::GetKeyUpInt", reinterpret_cast<const void*>(&Input_GetKeyUpInt)});
    table.push_back({"MirelEngine.Input::GetAxisRaw", reinterpret_cast<const void*>(&Input_GetAxisRaw)});
    table.push_back({"MirelEngine.Input::GetMouseButton", reinterpret_cast<const void*>(&Input_GetMouseButton)});
    table.push_back({"MirelEngine.Input::GetMouseButtonDown", reinterpret_cast<const void*>(&Input_GetMouseButtonDown)});
    table.push_back({"MirelEngine.Input::GetMouseButtonUp", reinterpret_cast<const void*>(&Input_GetMouseButtonUp)});
    table.push_back({"MirelEngine.Input::INTERNAL_get_mousePosition", reinterpret_cast<const void*>(&Input_INTERNAL_get_mousePosition)});
    table.push_back({"MirelEngine.Input::INTERNAL_get_acceleration", reinterpret_cast<const void*>(&Input_INTERNAL_get_acceleration)});
    table.push_back({"MirelEngine.Input::get_touchCount", reinterpret_cast<const void*>(&Input_get_touchCount)});
    table.push_back({"MirelEngine.Input::INTERNAL_CALL_GetTouch", reinterpret_cast<const void*>(&Input_INTERNAL_CALL_GetTouch)});
    table.push_back({"MirelEngine.Input::get_compositionString", reinterpret_cast<const void*>(&Input_get_compositionString)});
    table.push_back({"MirelEngine.Input::INTERNAL_set_compositionCursorPos",
                     reinterpret_cast<const void*>(&Input_INTERNAL_set_compositionCursorPos)});
}
