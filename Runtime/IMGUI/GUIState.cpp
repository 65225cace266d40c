/*
 * Hands out control ids while a script's OnGUI runs and keeps the keyboard focus, control names
 * and tooltips that go with them. BeginOnGUI binds the script's ObjectGUIState, GetControlID walks
 * its id list with a cursor so that a repeated sequence of hints finds its earlier ids, and
 * EndOnGUI unbinds it. During a key-down event the same requests also note the focusable controls
 * around the focused one. CycleKeyboardControl works from those notes alone, so the states must
 * have been through that key-down pass first.
 */
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GUIState* gGUIState = nullptr;
MakeMasterEventCurrentFunction gMakeMasterEventCurrent = nullptr;

bool IsKeyboardFocusable(int focusType)
{
    return focusType != kFocusNative && focusType != kFocusPassive;
}

// With a focused control the search ends at its own state, so a single state whose last control is
// focused wraps forward to its firstFocusable. The result is -1 when no state noted a focusable
// control.
int FindNextKeyboardControl(const std::vector<ObjectGUIState*>& states, bool forward)
{
    const int count = int(states.size());
    if (count == 0)
        return -1;
    int focused = -1;
    for (int i = 0; i < count; ++i)
        if (states[i]->hasFocusedControl)
        {
            focused = i;
            break;
        }
    if (forward)
    {
        if (focused >= 0 && states[focused]->afterFocused != -1)
            return states[focused]->afterFocused;
        const int start = focused >= 0 ? (focused + 1) % count : 0;
        for (int n = 0; n < count; ++n)
        {
            const ObjectGUIState* state = states[(start + n) % count];
            if (state->firstFocusable != -1)
                return state->firstFocusable;
        }
        return -1;
    }
    if (focused >= 0 && states[focused]->beforeFocused != -1)
        return states[focused]->beforeFocused;
    // Adding count keeps the index from going negative: with 3 states and the focus in state 0,
    // start is (0 - 1 + 3) % 3 = 2.
    const int start = focused >= 0 ? (focused - 1 + count) % count : count - 1;
    for (int n = 0; n < count; ++n)
    {
        const ObjectGUIState* state = states[(start - n + count) % count];
        if (state->lastFocusable != -1)
            return state->lastFocusable;
    }
    return -1;
}
} // namespace

GUIControlRecord& GetGUIControlRecord()
{
    static GUIControlRecord* record = new GUIControlRecord(); // lives as long as the process
    return *record;
}

GUIState::GUIState() : m_ControlRecord(&GetGUIControlRecord()), m_CurrentEvent(&m_OwnEvent)
{
}

GUIState::~GUIState() = default;

void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    m_ObjectGUIState = &objectState;
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    m_Enabled = true;
    m_Changed = false;
    m_Depth = 1;
    objectState.BeginPass();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    // A name that no control took is dropped here, so it can't pass to the first control of the
    // next script.
    m_NextControlName.reset();
    m_HoverTooltip.reset();
    m_FocusTooltip.reset();
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

void GUIState::SetCurrentEvent(const InputEvent& event)
{
    // The hook runs first because it can change which record m_CurrentEvent points at; copying
    // earlier would fill the previous record.
    if (gMakeMasterEventCurrent)
        gMakeMasterEventCurrent();
    *m_CurrentEvent = event;
}

int GUIState::GetControlID(int hint, int focusType)
{
    return NextID(hint, focusType, nullptr);
}

int GUIState::GetControlID(int hint, int focusType, const Rectf& rect)
{
    return NextID(hint, focusType, &rect);
}

int GUIState::NextID(int hint, int focusType, const Rectf* rect)
{
    // Without a bound state nothing is remembered: each call gets a new id, and a pending name
    // stays pending.
    if (!m_ObjectGUIState)
        return m_ControlRecord->nextControlID++;
    const InputEvent& event = *m_CurrentEvent;
    ObjectGUIState& state = *m_ObjectGUIState;
    const bool focusable = IsKeyboardFocusable(focusType);
    int id = -1;
    ObjectGUIState::IDEntry* entry = nullptr;
    if (event.type != InputEvent::kUsed)
    {
        // The search starts at the cursor, so equal hints are told apart by their order. With
        // hints 7, 8, 9 holding ids 1, 2, 3 and the cursor at 1, asking for 9 returns 3 and moves
        // the cursor to 3; asking for 8 after that appends a new entry.
        for (size_t i = state.cursor; i < state.idList.size(); ++i)
            if (state.idList[i].hint == hint)
            {
                state.cursor = uint32_t(i + 1);
                entry = &state.idList[i];
                break;
            }
        if (entry && entry->id != 0)
            id = entry->id;
        else
        {
            id = m_ControlRecord->nextControlID++;
            // Appending can move the list's storage, so entry is taken from back() only
            // afterwards.
            state.idList.push_back(ObjectGUIState::IDEntry{hint, id, focusable, Rectf(-1, -1, -1, -1)});
            state.cursor = uint32_t(state.idList.size());
            entry = &state.idList.back();
        }

        // From scanState 1, with ids 4, 5, 6 and 5 focused, beforeFocused becomes 4, afterFocused
        // 6, firstFocusable 4 and lastFocusable 6. beforeFocused is overwritten until the focused
        // control turns up, which leaves the nearest one. Disabled controls are left out, so Tab
        // passes over them.
        if (event.type == InputEvent::kKeyDown && m_Enabled && focusable)
        {
            if (state.scanState == 2)
            {
                state.afterFocused = id;
                state.scanState = 3;
            }
            else if (state.scanState == 1)
            {
                if (state.firstFocusable == -1)
                    state.firstFocusable = id;
                if (id == m_KeyboardControl)
                {
                    state.scanState = 2;
                    state.hasFocusedControl = true;
                }
                else
                    state.beforeFocused = id;
            }
            state.lastFocusable = id;
        }
    }
    if (rect && entry && event.type != InputEvent::kLayout && event.type != InputEvent::kUsed &&
        focusType != kFocusNative && focusType != kFocusPassive)
        entry->rect = *rect;
    // A passive request leaves the name waiting for the next control that isn't passive.
    if (focusType != kFocusPassive && m_NextControlName)
    {
        if (!m_NamedControls)
            m_NamedControls.reset(new NamedControlMap());
        (*m_NamedControls)[*m_NextControlName] = NamedControl{id, m_CurrentWindowID};
        m_NextControlName.reset();
    }
    return id;
}

void GUIState::SetNextControlName(const char* name)
{
    m_NextControlName.reset(name ? new std::string(name) : nullptr);
}

std::string GUIState::GetNameOfFocusedControl() const
{
    if (m_NamedControls)
        for (const auto& named : *m_NamedControls)
            if (named.second.id == m_KeyboardControl)
                return named.first;
    return std::string();
}

void GUIState::FocusControl(const char* name)
{
    // The control's window (or none, for a control outside windows) gets the focus with it.
    if (name && m_NamedControls)
    {
        auto found = m_NamedControls->find(name);
        if (found != m_NamedControls->end())
        {
            m_KeyboardControl = found->second.id;
            IMGUI::FocusWindow(*this, found->second.windowID);
            return;
        }
    }
    // A null or unknown name clears the focus instead of leaving it where it was.
    m_KeyboardControl = 0;
    IMGUI::FocusWindow(*this, -1);
}

void GUIState::CycleKeyboardControl(const std::vector<ObjectGUIState*>& states, bool forward)
{
    const int next = FindNextKeyboardControl(states, forward);
    m_KeyboardControl = next != -1 ? next : 0;
}

void GUIState::SetHoverTooltip(const std::u16string* text)
{
    m_HoverTooltip.reset(text ? new std::u16string(*text) : nullptr);
}

void GUIState::SetFocusTooltip(const std::u16string* text)
{
    m_FocusTooltip.reset(text ? new std::u16string(*text) : nullptr);
}

const std::u16string* GUIState::GetTooltip() const
{
    if (m_HoverTooltip)
        return m_HoverTooltip.get();
    return m_FocusTooltip.get();
}

GUIState* GetGUIStatePtr()
{
    return gGUIState;
}

GUIState& GetGUIState()
{
    return *gGUIState;
}

void CreateGUIState()
{
    // Deleting null does nothing, so the first call needs no check. A repeated call invalidates
    // references from GetGUIState, while ids keep counting up in the shared record.
    delete gGUIState;
    gGUIState = new GUIState();
}

void DestroyGUIState()
{
    delete gGUIState;
    gGUIState = nullptr;
}

DECLARE_ENGINE_HOOK(SetMakeMasterEventCurrentFunction);
void SetMakeMasterEventCurrentFunction(MakeMasterEventCurrentFunction function)
{
    gMakeMasterEventCurrent = function;
}

MakeMasterEventCurrentFunction GetMakeMasterEventCurrentFunction()
{
    return gMakeMasterEventCurrent;
}
