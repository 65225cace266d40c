#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
GUIManager* gGUIManager = nullptr;

// One node per block: the block size is the node's own, so that a node always fits (a pool
// answers null to a request above its block size).
const int kDispatchNodeBlockSize = int(sizeof(GUIDispatchNode));
static_assert(sizeof(GUIDispatchNode) <= size_t(kDispatchNodeBlockSize), "dispatch nodes fit their blocks");
const int kDispatchPoolChunkBytes = 32 * 1024;

bool CallUseGUILayout(MonoBehaviour& script)
{
    return script.GetUseGUILayout();
}

ObjectGUIState& CallObjectGUIState(MonoBehaviour& script)
{
    return script.GetObjectGUIState();
}

MonoBehaviour* AuthorizationDialogScript()
{
    Component* dialog = GetUserAuthorizationManager().ShowDialog();
    return dynamic_pptr_cast<MonoBehaviour>(dialog);
}

int ScriptInstanceID(MonoBehaviour& script)
{
    return script.GetInstanceID();
}

// Compares addresses only: a destroyed script's memory is never read.
bool ScriptStillAlive(MonoBehaviour* script, int instanceID)
{
    return FindObjectInIDMap(instanceID) == static_cast<Object*>(script);
}

void AddGUIScriptToManager(ListNode<MonoBehaviour>& node)
{
    if (gGUIManager)
        gGUIManager->AddGUIScript(node);
}

bool IsTabCharacter(uint16_t character)
{
    return character == 9 || character == 25; // tab and back-tab
}
} // namespace

GUIScriptCalls GetDefaultGUIScriptCalls()
{
    GUIScriptCalls calls;
    calls.doGUI = &IMGUI::DoGUI;
    calls.useGUILayout = &CallUseGUILayout;
    calls.objectGUIState = &CallObjectGUIState;
    calls.exclusiveScript = &AuthorizationDialogScript;
    calls.instanceID = &ScriptInstanceID;
    calls.isAlive = &ScriptStillAlive;
    return calls;
}

GUIManager::GUIManager() : m_Calls(GetDefaultGUIScriptCalls())
{
    m_LastEvent.type = InputEvent::kIgnore;
}

GUIManager::~GUIManager()
{
    ClearDispatchList();
    while (!m_Scripts.empty())
        m_Scripts.begin()->RemoveFromList();
}

MemoryPool& GUIManager::GetDispatchNodePool()
{
    static MemoryPool* pool =
        new MemoryPool(true, "GUIManager dispatch list", kDispatchNodeBlockSize, kDispatchPoolChunkBytes);
    return *pool;
}

void GUIManager::AddGUIScript(ListNode<MonoBehaviour>& node)
{
    m_Scripts.push_back(node);
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore)
        return;
    if (event.type == InputEvent::kMouseMove)
    {
        // Never dispatched: the next repaint sees where the pointer went (hover).
        m_LastEvent = event;
        return;
    }
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp ||
        event.type == InputEvent::kKeyDown)
    {
        if (TimeManager* time = GetTimeManagerPtrIfExists())
            m_LastInputTime = float(time->GetRealtimeSinceStartup());
    }
    m_LastEvent = event;
    m_EventQueue.push_back(event);
}

void GUIManager::SendQueuedEvents()
{
    while (!m_EventQueue.empty())
    {
        // A pass may queue further events; the front stays put while it runs.
        DoGUIEvent(m_EventQueue.front(), true);
        m_EventQueue.pop_front();
    }
}

void GUIManager::Repaint()
{
    if (InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists()))
        input->SetTextFieldInput(false);
    InputEvent repaint(m_LastEvent);
    repaint.type = InputEvent::kRepaint;
    DoGUIEvent(repaint, false);
}

void GUIManager::ClearDispatchList()
{
    MemoryPool& pool = GetDispatchNodePool();
    for (GUIDispatchNode* node = m_DispatchFirst; node;)
    {
        GUIDispatchNode* next = node->next;
        pool.Deallocate(node);
        node = next;
    }
    m_DispatchFirst = m_DispatchLast = nullptr;
}

bool GUIManager::CallIfAlive(MonoBehaviour* script, int instanceID, int layoutMode)
{
    if (!m_Calls.isAlive(script, instanceID))
        return false;
    return m_Calls.doGUI(*script, layoutMode, 0);
}

void GUIManager::InsertSorted(int depth, MonoBehaviour& script, int instanceID)
{
    void* block = GetDispatchNodePool().Allocate(sizeof(GUIDispatchNode));
    if (!block)
        return; // logged by the pool; the script sits this pass out
    GUIDispatchNode* node = new (block) GUIDispatchNode{depth, instanceID, &script, nullptr, nullptr};
    GUIDispatchNode* after = m_DispatchLast;
    while (after && after->depth > depth)
        after = after->previous;
    node->previous = after;
    node->next = after ? after->next : m_DispatchFirst;
    if (node->next)
        node->next->previous = node;
    else
        m_DispatchLast = node;
    if (after)
        after->next = node;
    else
        m_DispatchFirst = node;
}

void GUIManager::LoadKeyboardState()
{
    GUIState& state = GetGUIState();
    state.m_KeyboardControl = m_KeyboardControl;
    state.m_HasKeyboardFocus = m_HasKeyboardFocus;
    state.m_WindowList = m_WindowList.release();
    state.m_NamedControls = std::move(m_NamedControls);
}

void GUIManager::SaveKeyboardState()
{
    GUIState& state = GetGUIState();
    m_KeyboardControl = state.m_KeyboardControl;
    m_HasKeyboardFocus = state.m_HasKeyboardFocus;
    m_WindowList.reset(state.m_WindowList);
    state.m_WindowList = nullptr;
    m_NamedControls = std::move(state.m_NamedControls);
}

void GUIManager::DoGUIEvent(const InputEvent& source, bool isInputEvent)
{
    GUIState& state = GetGUIState();
    state.SetCurrentEvent(source);
    const int entryType = state.GetCurrentEvent().type;
    LoadKeyboardState();

    MonoBehaviour* exclusive = m_Calls.exclusiveScript ? m_Calls.exclusiveScript() : nullptr;
    if (m_Scripts.empty() && !exclusive)
    {
        m_MouseUsed = false;
        SaveKeyboardState();
        return;
    }
    // The cursor is never captured on this platform, so the pointer is always where it is.

    int tabDirection = 0;
    {
        const InputEvent& event = state.GetCurrentEvent();
        if (event.type == InputEvent::kKeyDown && IsTabCharacter(event.character))
            tabDirection = (event.modifiers & 1) ? -1 : 1;
    }

    // Scripts without automatic layout take the event at once, before any layout pass.
    bool used = false;
    m_LayoutScripts.clear();
    if (exclusive)
        m_LayoutScripts.push_back(LayoutScript{exclusive, m_Calls.instanceID(*exclusive)});
    else
    {
        m_LayoutScripts.reserve(m_Scripts.size_slow());
        // Scripts may enable, disable or destroy GUI scripts. A cursor node that follows the walk
        // stays linked whatever the calls unlink, and a marker at the end keeps scripts added
        // meanwhile (linked behind it) out of this walk.
        ListNode<MonoBehaviour> cursor(nullptr);
        ListNode<MonoBehaviour> end(nullptr);
        m_Scripts.push_back(end);
        ListElement* current = &*m_Scripts.begin();
        while (current != &end)
        {
            cursor.InsertBefore(*current->GetNext());
            MonoBehaviour* script = static_cast<ListNode<MonoBehaviour>*>(current)->GetData();
            if (m_Calls.useGUILayout(*script))
                m_LayoutScripts.push_back(LayoutScript{script, m_Calls.instanceID(*script)});
            else if (!used)
                used = m_Calls.doGUI(*script, 0, 0);
            current = cursor.GetNext();
        }
        cursor.RemoveFromList();
        end.RemoveFromList();
    }

    // Windows take part in every pass at fixed points; with a modal window only it gets input.
    const bool hasModalWindow = IMGUI::HasModalWindow(state);
    ClearDispatchList();
    if (!m_LayoutScripts.empty())
    {
        InputEvent& event = state.GetCurrentEvent();
        const int savedType = event.type;
        event.type = InputEvent::kLayout;
        IMGUI::BeginWindows(state, true, !hasModalWindow);
        for (const LayoutScript& entry : m_LayoutScripts)
        {
            if (!m_Calls.isAlive(entry.script, entry.instanceID))
                continue;
            m_Calls.doGUI(*entry.script, 1, 0);
            InsertSorted(state.m_Depth, *entry.script, entry.instanceID);
        }
        state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
        IMGUI::EndWindows(state, !hasModalWindow);
        state.m_Clip.EndOnGUI(state.GetCurrentEvent());
        state.GetCurrentEvent().type = savedType;
    }

    if (isInputEvent)
    {
        state.m_MouseUsed = m_MouseUsed;
        // The windows get the event around one script: the first with a modal window, else the
        // first of depth 1 or more, else the last.
        GUIDispatchNode* windowsNode = m_DispatchFirst;
        if (!hasModalWindow)
        {
            windowsNode = m_DispatchLast;
            for (GUIDispatchNode* node = m_DispatchFirst; node; node = node->next)
                if (node->depth >= 1)
                {
                    windowsNode = node;
                    break;
                }
        }
        for (GUIDispatchNode* node = m_DispatchFirst; node && !used; node = node->next)
        {
            if (node != windowsNode)
            {
                used = CallIfAlive(node->script, node->instanceID, 1);
                continue;
            }
            IMGUI::BeginWindows(state, true, !hasModalWindow);
            used = CallIfAlive(node->script, node->instanceID, 1);
            IMGUI::EndWindows(state, !hasModalWindow);
        }
        if (entryType == InputEvent::kMouseDown && !used)
            state.m_KeyboardControl = 0; // clicking on nothing takes keyboard focus away
        if (entryType == InputEvent::kMouseDown || entryType == InputEvent::kMouseUp)
            state.m_MouseUsed = state.m_MouseUsed || used;
    }
    else
    {
        state.m_MouseUsed = false;
        m_MouseUsed = false;
        IMGUI::BeginWindows(state, true, !hasModalWindow);
        // Highest depth first, so that the lowest depth is drawn last, on top. The windows go over
        // every script of depth 1 or more (and always over the first one drawn).
        bool windowsDrawn = false;
        for (GUIDispatchNode* node = m_DispatchLast; node; node = node->previous)
        {
            CallIfAlive(node->script, node->instanceID, 1);
            if (!windowsDrawn && (!node->previous || node->previous->depth <= 0))
            {
                windowsDrawn = true;
                state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
                IMGUI::EndWindows(state, !hasModalWindow);
                state.m_Clip.EndOnGUI(state.GetCurrentEvent());
            }
        }
        if (hasModalWindow)
        {
            state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
            IMGUI::RepaintModalWindow(state);
            state.m_Clip.EndOnGUI(state.GetCurrentEvent());
        }
    }

    if (tabDirection != 0 && !used && m_DispatchFirst)
    {
        std::vector<ObjectGUIState*> candidates;
        if (GUIWindow* focused = IMGUI::GetFocusedWindow(state))
            candidates.push_back(&focused->controls);
        else
            for (GUIDispatchNode* node = m_DispatchFirst; node; node = node->next)
                if (m_Calls.isAlive(node->script, node->instanceID))
                    candidates.push_back(&m_Calls.objectGUIState(*node->script));
        state.CycleKeyboardControl(candidates, tabDirection > 0);
    }

    IMGUI::ReleaseWindowScriptReferences(state);
    SaveKeyboardState();
    m_MouseUsed = state.m_MouseUsed;
}

GUIManager* GetGUIManager()
{
    return gGUIManager;
}

bool InitGUIManager()
{
    delete gGUIManager;
    gGUIManager = new GUIManager();
    CreateGUIState();
    SetAddGUIScriptFunction(&AddGUIScriptToManager);
    return true;
}

void CleanupGUIManager()
{
    SetAddGUIScriptFunction(nullptr);
    DestroyGUIState();
    delete gGUIManager;
    gGUIManager = nullptr;
}

void GUIManagerSendQueuedEvents()
{
    if (gGUIManager && GetGUIStatePtr())
        gGUIManager->SendQueuedEvents();
}

void GUIManagerRepaint()
{
    if (gGUIManager && GetGUIStatePtr())
        gGUIManager->Repaint();
}

bool GUIManagerLastEventUsed()
{
    return gGUIManager && gGUIManager->GetMouseUsed();
}
