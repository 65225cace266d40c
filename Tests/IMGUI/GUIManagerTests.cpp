// The GUI manager's passes over stand-in scripts: who gets each event in which order, the layout
// pass, the exclusive dialog, what a press on nothing does to keyboard focus, and Tab.
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A stand-in GUI script. The manager only hands the pointer back to the calls below, which find
// the stand-in by it; it is never used as a real script.
struct FakeScript
{
    std::string name;
    // Reaches the manager through GUIState::m_Depth, which FakeDoGUI writes during a layout event;
    // a script without layout gets no such event, so its value stays unread.
    int depth = 0;
    bool useLayout = true;
    int useOnType = -1;        // uses the event when it arrives with this type
    int focusableControls = 0; // keyboard-focusable controls it asks ids for
    // Owned by the test and may be null. Ids are appended on every layout event, so the list grows
    // with each pass, and tests read the entries of the first pass at its front.
    std::vector<int>* ids = nullptr;
    bool destroyed = false; // destroyed at once by another script: its memory would be gone
    // Marked as destroyed each time this script is called, whichever event it is called for.
    FakeScript* destroyOnCall = nullptr;
    ObjectGUIState objectState;
    // Links the script into a manager's list; its data is the handle that Add makes.
    ListNode<MonoBehaviour> node;
};

// One call of FakeDoGUI. The type is the one the event arrived with, noted before the script can
// use the event.
struct Call
{
    std::string name;
    int type;
    int layoutMode;
    bool operator==(const Call& other) const
    {
        return name == other.name && type == other.type && layoutMode == other.layoutMode;
    }
};

// Maps each handle back to its fake. The handle is the fake's own address, cast, and Add fills the
// map.
std::map<const MonoBehaviour*, FakeScript*> gScripts;
std::vector<Call> gCalls;
// What the manager is told is the exclusive dialog; null means there is none.
MonoBehaviour* gExclusive = nullptr;

// Throws for a pointer that Add did not register, so a wrong handle fails the test instead of
// being read.
FakeScript& Find(MonoBehaviour& script)
{
    return *gScripts.at(&script);
}

// Plays one script's GUI call: records it, destroys another script if asked to, requests its
// control ids, and may use the event. It works on the state's current event by reference, so
// setting the type to kUsed is seen by the manager, and the result repeats that.
bool FakeDoGUI(MonoBehaviour& handle, int layoutMode, int)
{
    FakeScript& script = Find(handle);
    GUIState& state = GetGUIState();
    InputEvent& event = state.GetCurrentEvent();
    EXPECT_FALSE(script.destroyed) << script.name << " was called after its destruction";
    gCalls.push_back(Call{script.name, event.type, layoutMode});
    if (script.destroyOnCall)
        script.destroyOnCall->destroyed = true;
    // Opens the call with the script's own state; EndOnGUI must close it, and the ids are asked
    // for in between.
    state.BeginOnGUI(script.objectState);
    for (int i = 0; i < script.focusableControls; ++i)
    {
        // Asked for on every event, as a real script would, but stored on layout events alone, so
        // a key press following its layout does not add the same ids twice.
        const int id = state.GetControlID(7, kFocusKeyboard);
        if (script.ids && event.type == InputEvent::kLayout)
            script.ids->push_back(id);
    }
    if (event.type == script.useOnType)
        event.type = InputEvent::kUsed;
    // The depth is published during layout and before EndOnGUI, so the manager can sort the
    // scripts for the event that follows.
    if (event.type == InputEvent::kLayout)
        state.m_Depth = script.depth;
    state.EndOnGUI();
    return event.type == InputEvent::kUsed;
}

bool FakeUseGUILayout(MonoBehaviour& script)
{
    return Find(script).useLayout;
}

ObjectGUIState& FakeObjectGUIState(MonoBehaviour& script)
{
    return Find(script).objectState;
}

MonoBehaviour* FakeExclusive()
{
    return gExclusive;
}

int FakeInstanceID(MonoBehaviour& script)
{
    // The low 31 bits of the address: a non-negative number that stays the same for as long as the
    // fake exists.
    return int(reinterpret_cast<uintptr_t>(&script) & 0x7fffffff);
}

bool FakeIsAlive(MonoBehaviour* script, int)
{
    // Goes by the flag and ignores the ID. The lookup works for a destroyed script too, because
    // its memory stays in the fixture's `scripts`.
    return !gScripts.at(script)->destroyed;
}

// Drives a GUIManager whose six script calls all lead to the fakes above. Add makes and links
// scripts, Send pushes one event through, and Visits lists who received it.
class GUIManagerPasses : public testing::Test
{
protected:
    void SetUp() override
    {
        // The state is created first, since FakeDoGUI reaches it through GetGUIState. The globals
        // are cleared here, so one test's calls and dialog do not leak into the next.
        CreateGUIState();
        GUIScriptCalls calls;
        calls.doGUI = &FakeDoGUI;
        calls.useGUILayout = &FakeUseGUILayout;
        calls.objectGUIState = &FakeObjectGUIState;
        calls.exclusiveScript = &FakeExclusive;
        calls.instanceID = &FakeInstanceID;
        calls.isAlive = &FakeIsAlive;
        manager.SetScriptCalls(calls);
        gCalls.clear();
        gExclusive = nullptr;
    }
    void TearDown() override
    {
        DestroyGUIState();
        gScripts.clear();
    }

    // With `registered` false the script is known to the fakes but not linked into the fixture's
    // manager, which lets a test link it elsewhere or offer it as the dialog.
    FakeScript& Add(const std::string& name, int depth, bool useLayout = true, bool registered = true)
    {
        // Allocated one by one so that the addresses hold when the vector grows; the handles, the
        // map and the list nodes depend on them.
        scripts.emplace_back(new FakeScript());
        FakeScript& script = *scripts.back();
        script.name = name;
        script.depth = depth;
        script.useLayout = useLayout;
        MonoBehaviour* handle = reinterpret_cast<MonoBehaviour*>(&script);
        script.node.SetData(handle);
        gScripts[handle] = &script;
        if (registered)
            manager.AddGUIScript(script.node);
        return script;
    }

    // Queues one event and sends it at once. A script with layout gets a layout call first, so one
    // Send can add two entries to gCalls.
    void Send(int type, uint16_t character = 0, int modifiers = 0)
    {
        InputEvent event;
        event.type = type;
        event.character = character;
        event.modifiers = modifiers;
        manager.QueueEvent(event);
        manager.SendQueuedEvents();
    }

    // The calls of non-layout passes only.
    std::vector<std::string> Visits(int type) const
    {
        // Asked for kLayout it gives the layout calls alone. For another type it also counts calls
        // that arrived with the event already used, so a script reached too late shows up in the
        // list.
        std::vector<std::string> names;
        for (const Call& call : gCalls)
            if (call.type == type || (call.type == InputEvent::kUsed && type != InputEvent::kLayout))
                names.push_back(call.name);
        return names;
    }

    GUIManager manager;
    // Declared after the manager, so the fakes and the nodes in them are destroyed before the
    // manager they are linked into.
    std::vector<std::unique_ptr<FakeScript>> scripts;
};
} // namespace

TEST_F(GUIManagerPasses, RepaintDrawsTheHighestDepthFirstAndInputVisitsTheLowestFirst)
{
    Add("zero", 0);
    Add("two", 2);
    Add("minus one", -1);
    manager.Repaint();
    // Depths are not known until the layout pass has run, so that pass goes in registration order.
    // The repaint then takes 2, 0, -1 and the press takes -1, 0, 2.
    EXPECT_EQ((std::vector<std::string>{"zero", "two", "minus one"}), Visits(InputEvent::kLayout));
    EXPECT_EQ((std::vector<std::string>{"two", "zero", "minus one"}), Visits(InputEvent::kRepaint));
    gCalls.clear();
    Send(InputEvent::kMouseDown);
    EXPECT_EQ((std::vector<std::string>{"minus one", "zero", "two"}), Visits(InputEvent::kMouseDown));
}

TEST_F(GUIManagerPasses, EqualDepthsKeepRegistrationOrder)
{
    Add("first", 1);
    Add("second", 1);
    Add("third", 1);
    Send(InputEvent::kKeyUp);
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), Visits(InputEvent::kKeyUp));
}

TEST_F(GUIManagerPasses, ScriptsWithoutLayoutGoFirstWithoutALayoutPass)
{
    Add("layout deep", -5);
    // Depth 10 against -5 would put this script last for input; it still goes first because it has
    // no layout.
    Add("plain", 10, false);
    Send(InputEvent::kMouseUp);
    // The last number is the layout mode: 0 for the script without layout, 1 for both calls of the
    // other.
    const std::vector<Call> expected = {{"plain", InputEvent::kMouseUp, 0},
                                        {"layout deep", InputEvent::kLayout, 1},
                                        {"layout deep", InputEvent::kMouseUp, 1}};
    EXPECT_EQ(expected, gCalls);
}

TEST_F(GUIManagerPasses, AUsedEventStopsThePassAndAUnusedPressClearsKeyboardFocus)
{
    struct Case
    {
        const char* name;
        int usedBy; // index of the script that uses the press, -1 for none
        std::vector<std::string> visits;
        bool keepsFocus;
    } cases[] = {
        {"nobody uses it", -1, {"plain", "a", "b", "c"}, false},
        {"the second uses it", 1, {"plain", "a", "b"}, true},
        {"a plain script uses it", 3, {"plain"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Renews the GUI state and clears the globals between cases. The framework's own SetUp and
        // TearDown enclose the loop, so the pairs still match.
        TearDown();
        SetUp();
        // The fixture's manager would carry focus and scripts over from the previous case, so each
        // case gets its own, with the same calls.
        GUIManager fresh;
        fresh.SetScriptCalls(manager.GetScriptCalls());
        // Not registered with the fixture's manager; the loop below links them into `fresh`. The
        // order matters, as usedBy is an index into this array: 3 means "plain".
        FakeScript* added[] = {&Add("a", 0, true, false), &Add("b", 1, true, false), &Add("c", 2, true, false),
                               &Add("plain", 0, false, false)};
        for (FakeScript* script : added)
            fresh.AddGUIScript(script->node);
        std::vector<int> ids;
        added[0]->focusableControls = 1;
        added[0]->ids = &ids;
        // A Tab first gives the focus to the only control, that of "a", so that the press has a
        // focus to keep or lose.
        InputEvent tab;
        tab.type = InputEvent::kKeyDown;
        tab.character = 9;
        fresh.DoGUIEvent(tab, true);
        ASSERT_EQ(ids.at(0), fresh.GetKeyboardControl());

        // Set after the Tab, so the script leaves that event alone and uses the press.
        if (c.usedBy >= 0)
            added[c.usedBy]->useOnType = InputEvent::kMouseDown;
        gCalls.clear();
        InputEvent press;
        press.type = InputEvent::kMouseDown;
        fresh.QueueEvent(press);
        fresh.SendQueuedEvents();
        std::vector<std::string> visited;
        // Layout calls are left out, since they come before the press and do not tell who was
        // offered it.
        for (const Call& call : gCalls)
            if (call.type != InputEvent::kLayout)
                visited.push_back(call.name);
        EXPECT_EQ(c.visits, visited);
        // When no script uses the press, the focus falls back to 0. ids[0] is still the id from
        // the Tab's layout pass, as later passes append.
        EXPECT_EQ(c.keepsFocus ? ids[0] : 0, fresh.GetKeyboardControl());
        EXPECT_EQ(c.usedBy >= 0, fresh.GetMouseUsed());
    }
}

TEST_F(GUIManagerPasses, OnlyTheDialogScriptGetsEventsWhileItExists)
{
    Add("game", 0);
    // Not registered, so the manager can reach it through the exclusiveScript call alone.
    FakeScript& dialog = Add("dialog", 5, true, false);
    gExclusive = dialog.node.GetData();
    Send(InputEvent::kMouseDown);
    manager.Repaint();
    for (const Call& call : gCalls)
        EXPECT_EQ("dialog", call.name);
    EXPECT_EQ(4u, gCalls.size()); // a layout pass and the event, twice
    // With the dialog gone, the registered script receives events again without being added anew.
    gExclusive = nullptr;
    gCalls.clear();
    manager.Repaint();
    EXPECT_EQ((std::vector<std::string>{"game"}), Visits(InputEvent::kRepaint));
}

TEST_F(GUIManagerPasses, AMoveOnlyBecomesTheLastEventWhichTheRepaintUses)
{
    Add("hover", 0);
    InputEvent move;
    move.type = InputEvent::kMouseMove;
    move.mousePosition = Vector2f(12, 34);
    manager.QueueEvent(move);
    // A move is not queued: it replaces the last event and no script is called until a repaint.
    EXPECT_EQ(0u, manager.GetQueuedEventCount());
    manager.SendQueuedEvents();
    EXPECT_TRUE(gCalls.empty());
    // An event with its default type is dropped as well and must not overwrite the stored position
    // of the move.
    InputEvent ignored;
    manager.QueueEvent(ignored);
    EXPECT_EQ(0u, manager.GetQueuedEventCount());
    EXPECT_EQ(12.0f, manager.GetLastEvent().mousePosition.x);
    manager.Repaint();
    EXPECT_EQ((std::vector<std::string>{"hover"}), Visits(InputEvent::kRepaint));
    // The repaint event carries the position of the last event, so a script can draw its hover
    // state.
    EXPECT_EQ(34.0f, GetGUIState().GetCurrentEvent().mousePosition.y);
}

TEST_F(GUIManagerPasses, WithoutScriptsAPassKeepsTheKeyboardFocus)
{
    FakeScript& script = Add("focus", 0);
    script.focusableControls = 2;
    std::vector<int> ids;
    script.ids = &ids;
    // Character 9 is Tab; the focus goes to the first of the two controls.
    Send(InputEvent::kKeyDown, 9);
    const int focused = manager.GetKeyboardControl();
    EXPECT_EQ(ids.at(0), focused);
    // The manager now has no script at all. An unused press clears the focus when there are
    // scripts to offer it to, but here it must stay.
    script.node.RemoveFromList();
    Send(InputEvent::kMouseDown);
    EXPECT_EQ(focused, manager.GetKeyboardControl());
    EXPECT_FALSE(manager.GetMouseUsed());
}

TEST_F(GUIManagerPasses, TabAndShiftTabCycleTheScriptsControlsAndWrap)
{
    std::vector<int> firstIds, secondIds;
    FakeScript& first = Add("first", 0);
    first.focusableControls = 2;
    first.ids = &firstIds;
    FakeScript& second = Add("second", 3);
    second.focusableControls = 1;
    second.ids = &secondIds;
    manager.Repaint(); // gives every control its id
    // The Tab order goes by depth, 0 before 3, and within a script by the order of its requests.
    // It is copied now because later passes append to the id lists.
    const std::vector<int> order = {firstIds.at(0), firstIds.at(1), secondIds.at(0)};
    // Four steps over three controls: 0, 1, 2 and then 0 again, which shows the wrap.
    for (size_t step = 0; step < 4; ++step)
    {
        Send(InputEvent::kKeyDown, 9);
        EXPECT_EQ(order[step % 3], manager.GetKeyboardControl()) << "Tab " << step;
    }
    // Focus is on the first control again: Shift+Tab (and the back-tab character) wrap to the last.
    Send(InputEvent::kKeyDown, 9, 1);
    EXPECT_EQ(order[2], manager.GetKeyboardControl());
    // Character 25 is the back-tab; it moves from the last control to the one before it.
    Send(InputEvent::kKeyDown, 25, 1);
    EXPECT_EQ(order[1], manager.GetKeyboardControl());
    // A Tab that a script uses moves nothing.
    second.useOnType = InputEvent::kKeyDown;
    // The last script uses this Tab, so the focus stays where the back-tab left it.
    Send(InputEvent::kKeyDown, 9);
    EXPECT_EQ(order[1], manager.GetKeyboardControl());
}

TEST_F(GUIManagerPasses, AScriptUnlinkedByAnotherDuringTheWalkIsNotCalled)
{
    FakeScript& remover = Add("remover", 0, false);
    FakeScript& removed = Add("removed", 0, false);
    Add("after", 0, false);
    GUIScriptCalls calls = manager.GetScriptCalls();
    // Static, so the lambda can reach it without a capture and stays convertible to a plain
    // function pointer like FakeDoGUI.
    static FakeScript* victim;
    victim = &removed;
    calls.doGUI = [](MonoBehaviour& handle, int layoutMode, int skinMode) {
        // Unlinks the next script while the manager is walking the list; the walk must go on to
        // "after" without visiting it.
        if (Find(handle).name == "remover")
            victim->node.RemoveFromList();
        return FakeDoGUI(handle, layoutMode, skinMode);
    };
    manager.SetScriptCalls(calls);
    (void)remover;
    Send(InputEvent::kKeyUp);
    EXPECT_EQ((std::vector<std::string>{"remover", "after"}), Visits(InputEvent::kKeyUp));
}

// A script that destroys another at once during a pass: the destroyed one is never called again,
// whether it was waiting for the layout pass or in the dispatch list.
TEST_F(GUIManagerPasses, AScriptDestroyedDuringThePassIsSkipped)
{
    FakeScript& plain = Add("plain", 0, false);
    FakeScript& early = Add("early", 0);
    FakeScript& victim = Add("victim", 1);
    FakeScript& late = Add("late", 2);
    // "plain" has no layout and is called before the layout pass, so the victim is marked before
    // its own layout call. It stays linked in the list, and isAlive alone tells the manager to
    // skip it.
    plain.destroyOnCall = &victim;
    Send(InputEvent::kKeyUp);
    EXPECT_EQ((std::vector<std::string>{"plain", "early", "late"}), Visits(InputEvent::kKeyUp));
    // The victim misses the layout pass as well as the key event.
    EXPECT_EQ((std::vector<std::string>{"early", "late"}), Visits(InputEvent::kLayout));

    victim.node.RemoveFromList(); // what its destruction does
    plain.destroyOnCall = nullptr;
    FakeScript& second = Add("second", 1);
    // "early" is called for layout before "second", which was registered last, so "second" is
    // marked while it still waits for its turn.
    early.destroyOnCall = &second; // during the layout pass, after second was listed
    gCalls.clear();
    manager.Repaint();
    // "plain" goes first without layout, then depth 2 before depth 0; "second" with depth 1 would
    // have stood between them.
    EXPECT_EQ((std::vector<std::string>{"plain", "late", "early"}), Visits(InputEvent::kRepaint));
    (void)late;
}

TEST_F(GUIManagerPasses, DispatchNodesFitTheirPoolBlocksForEveryScript)
{
    // A block smaller than a node would let neighbouring nodes overlap in the pool.
    EXPECT_GE(size_t(GUIManager::GetDispatchNodePool().GetBlockSize()), sizeof(GUIDispatchNode));
    // Depths run from 99 down to 0, so a repaint that starts with the highest depth must draw the
    // scripts in the order of their numbers.
    for (int i = 0; i < 100; ++i)
        Add("script " + std::to_string(i), 99 - i);
    manager.Repaint();
    const std::vector<std::string> drawn = Visits(InputEvent::kRepaint);
    ASSERT_EQ(100u, drawn.size());
    EXPECT_EQ("script 0", drawn.front()); // depth 99 is drawn first
    EXPECT_EQ("script 99", drawn.back());
}
