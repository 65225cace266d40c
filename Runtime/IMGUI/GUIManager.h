// GUIManager: the hub of the immediate-mode GUI. It keeps the scripts that implement OnGUI, queues
// the shell's input events and, once a frame, hands every queued event and then one repaint to
// those scripts: for each event a layout pass, then the event in depth order until one uses it.
// Between passes it keeps the keyboard focus. Main thread only.
#pragma once

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Utilities/LinkedList.h"

#include <deque>
#include <memory>
#include <vector>

class MonoBehaviour;
class MemoryPool;

// How the manager reaches a GUI script. The defaults call the scripting host and the user
// authorization dialog; tests put their own in and the defaults back.
struct GUIScriptCalls
{
    // Runs the script's OnGUI for the current event; true when the event is used afterwards.
    bool (*doGUI)(MonoBehaviour& script, int layoutMode, int skinMode);
    bool (*useGUILayout)(MonoBehaviour& script);
    ObjectGUIState& (*objectGUIState)(MonoBehaviour& script);
    // The one script that gets GUI events while it exists (the authorization dialog), or null.
    MonoBehaviour* (*exclusiveScript)();
    // A script's instance ID, and whether that ID still names that script: a script destroyed
    // at once by another's OnGUI is skipped for the rest of the pass.
    int (*instanceID)(MonoBehaviour& script);
    bool (*isAlive)(MonoBehaviour* script, int instanceID);
};
GUIScriptCalls GetDefaultGUIScriptCalls();

// One entry of a pass's dispatch list; the nodes come from a pool of blocks of exactly this size.
struct GUIDispatchNode
{
    int depth;
    int instanceID; // checked before each call: the script may be gone
    MonoBehaviour* script;
    GUIDispatchNode* previous;
    GUIDispatchNode* next;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Links a script's node at the end of the script list (from wherever it was). The script
    // unlinks it itself when disabled or destroyed.
    void AddGUIScript(ListNode<MonoBehaviour>& node);

    void QueueEvent(const InputEvent& event);
    // Once a frame: one pass per queued event, in arrival order.
    void SendQueuedEvents();
    // Once a frame after the cameras: a repaint pass from the last event.
    void Repaint();
    // One pass of one event over every GUI script.
    void DoGUIEvent(const InputEvent& event, bool isInputEvent);

    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_WindowsAteLastEvent = ate; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_WindowsAteLastEvent; }
    // Real time since start-up of the last press, release or key, where the cursor blink starts.
    float GetCursorFlashOffset() const { return m_LastInputTime; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_EventQueue.size(); }
    int32_t GetKeyboardControl() const { return m_KeyboardControl; }
    // The windows between passes (a pass lends them to the GUI state); null before the first.
    const GUIWindowList* GetWindowList() const { return m_WindowList.get(); }

    void SetScriptCalls(const GUIScriptCalls& calls) { m_Calls = calls; }
    const GUIScriptCalls& GetScriptCalls() const { return m_Calls; }

    // The dispatch nodes' pool (made on first use, kept for the process).
    static MemoryPool& GetDispatchNodePool();

private:
    void ClearDispatchList();
    // Appends after the last entry of equal or lower depth: the list stays sorted, stably.
    void InsertSorted(int depth, MonoBehaviour& script, int instanceID);
    // DoGUI when the script still lives, else not used.
    bool CallIfAlive(MonoBehaviour* script, int instanceID, int layoutMode);
    void LoadKeyboardState();
    void SaveKeyboardState();

    List<ListNode<MonoBehaviour>> m_Scripts;
    std::deque<InputEvent> m_EventQueue;
    InputEvent m_LastEvent;
    float m_LastInputTime = 0.0f;
    bool m_MouseUsed = false;
    bool m_WindowsAteLastEvent = false;
    GUIDispatchNode* m_DispatchFirst = nullptr;
    GUIDispatchNode* m_DispatchLast = nullptr;
    struct LayoutScript
    {
        MonoBehaviour* script;
        int instanceID;
    };
    std::vector<LayoutScript> m_LayoutScripts; // reused from pass to pass
    // The keyboard state between passes: the GUI state holds it only while a pass runs.
    int32_t m_KeyboardControl = 0;
    bool m_HasKeyboardFocus = true;
    std::unique_ptr<GUIWindowList> m_WindowList; // made by the first window call
    std::unique_ptr<NamedControlMap> m_NamedControls;
    GUIScriptCalls m_Calls;
};

// The singleton; null outside InitGUIManager .. CleanupGUIManager.
GUIManager* GetGUIManager();
// Engine start-up and shut-down steps: the manager, then the GUI state with its default event.
bool InitGUIManager();
void CleanupGUIManager();

// Player-loop steps.
void GUIManagerSendQueuedEvents();
void GUIManagerRepaint();
bool GUIManagerLastEventUsed();
