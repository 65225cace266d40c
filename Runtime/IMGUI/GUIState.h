// GUIState: the one global record that every immediate-mode control reads and writes while a
// script's OnGUI runs: tints, the enabled and changed flags, control ids, the hot and keyboard
// controls, control names, tooltips, the current event and the clip stack. Main thread only.
#pragma once

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Utilities/Color.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GUIWindowList; // the windows, made by the first window call

// What control-id requests say about focus; any other value counts as kKeyboard.
enum FocusType
{
    kFocusNative = 0,   // not focusable; may be named; no rect kept
    kFocusKeyboard = 1, // keyboard-focusable
    kFocusPassive = 2   // not focusable, never named, no rect kept
};

// The process-wide id counter and hot control, shared by every pass (made on first use, never freed).
struct GUIControlRecord
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0; // 0: no control owns the pointer
    bool hoverAllowed = true;
};
GUIControlRecord& GetGUIControlRecord();

struct NamedControl
{
    int32_t id;
    int32_t windowID; // -1 outside windows
};
typedef std::map<std::string, NamedControl> NamedControlMap; // ordered by name

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Around one script's OnGUI: binds the script's state (borrowed) and resets the per-script
    // values (white tints, enabled, unchanged, depth 1).
    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();
    // The bound script's (or window's) state; windows bind their own and put the script's back.
    ObjectGUIState* GetObjectGUIState() const { return m_ObjectGUIState; }
    void SetObjectGUIState(ObjectGUIState* objectState) { m_ObjectGUIState = objectState; }

    // Points the state at another event record (a script-made Event); null points it back at
    // its own record.
    void SetEvent(InputEvent* event) { m_CurrentEvent = event ? event : &m_OwnEvent; }
    // Makes the script-facing master event current (through the installed hook), then copies the
    // event into the record that is current.
    void SetCurrentEvent(const InputEvent& event);
    InputEvent& GetCurrentEvent() { return *m_CurrentEvent; }

    // Control ids: stable from pass to pass while a script asks with the same hints in the same order.
    int GetControlID(int hint, int focusType);
    int GetControlID(int hint, int focusType, const Rectf& rect);
    int GetPermanentControlID() { return m_ControlRecord->nextControlID++; }

    // Names: the next id taken gets the name.
    void SetNextControlName(const char* name);
    std::string GetNameOfFocusedControl() const;
    void FocusControl(const char* name);

    // Tab: the keyboard control moves to the next (or previous) focusable control of the given
    // scripts' states, wrapping; 0 when there is none.
    void CycleKeyboardControl(const std::vector<ObjectGUIState*>& states, bool forward);

    // Tooltips (UTF-16). SetTooltip fills both slots; an empty text reads as none.
    void SetHoverTooltip(const std::u16string* text);
    void SetFocusTooltip(const std::u16string* text);
    // The hover tooltip when set, else the focus tooltip, else null.
    const std::u16string* GetTooltip() const;
    const std::u16string* GetMouseTooltip() const { return m_HoverTooltip.get(); }

    int32_t m_KeyboardControl = 0;
    std::unique_ptr<NamedControlMap> m_NamedControls; // made on first use; lent by the manager during a pass
    // Lent by the manager during a pass; null until a script shows a window.
    GUIWindowList* m_WindowList = nullptr;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf m_BackgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    bool m_Enabled = true;
    bool m_Changed = false;
    int32_t m_Depth = 0; // the running script's draw depth, read after the layout pass
    bool m_HasKeyboardFocus = true;
    bool m_MouseUsed = false;
    int32_t m_OnGUIDepth = 0; // OnGUI calls running
    // The id of the window whose function runs, -1 outside windows (set by the windows).
    int32_t m_CurrentWindowID = -1;
    GUIClipState m_Clip;
    GUIControlRecord* m_ControlRecord; // shared, never null

private:
    int NextID(int hint, int focusType, const Rectf* rect);

    std::unique_ptr<std::string> m_NextControlName;
    std::unique_ptr<std::u16string> m_HoverTooltip;
    std::unique_ptr<std::u16string> m_FocusTooltip;
    ObjectGUIState* m_ObjectGUIState = nullptr; // the running script's, borrowed
    InputEvent m_OwnEvent;
    InputEvent* m_CurrentEvent; // m_OwnEvent or the script-facing master event's record
};

// The singleton; null before InitGUIManager and after CleanupGUIManager.
GUIState* GetGUIStatePtr();
GUIState& GetGUIState();
void CreateGUIState();
void DestroyGUIState();

// Makes the script-facing master event current (installed by the scripting side); null: nothing.
typedef void (*MakeMasterEventCurrentFunction)();
void SetMakeMasterEventCurrentFunction(MakeMasterEventCurrentFunction function);
MakeMasterEventCurrentFunction GetMakeMasterEventCurrentFunction();
