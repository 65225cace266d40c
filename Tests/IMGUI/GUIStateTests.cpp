// The GUI state: control ids that stay stable across passes, the keyboard scan behind Tab, names,
// tooltips, and the filters that tell each control what the event is to it.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One script pass over the GUI state with the given event type.
struct Pass
{
    // The type goes into the state's own current event because calls made during the pass depend
    // on it there: kUsed makes GetControlID answer -1, and kLayout makes it keep no rect.
    Pass(GUIState& state, ObjectGUIState& script, int type) : state(state)
    {
        state.GetCurrentEvent().type = type;
        state.BeginOnGUI(script);
    }
    // Ending in the destructor lets a pair of braces in a test mark the span of a pass; checks
    // after the closing brace see the state once EndOnGUI has run.
    ~Pass() { state.EndOnGUI(); }
    GUIState& state;
};

const int kHintA = 1001;
const int kHintB = 1002;
} // namespace

TEST(GUIStateIDs, AControlKeepsItsIdWhenAnEarlierControlIsSkipped)
{
    GUIState state;
    ObjectGUIState script;
    int a, b;
    {
        Pass pass(state, script, InputEvent::kLayout);
        a = state.GetControlID(kHintA, kFocusKeyboard);
        b = state.GetControlID(kHintB, kFocusKeyboard);
    }
    EXPECT_NE(a, b);
    {
        Pass pass(state, script, InputEvent::kRepaint);
        // B is the first request of this pass, yet its hint leads past A's entry to its own, so B
        // doesn't inherit A's id.
        EXPECT_EQ(b, state.GetControlID(kHintB, kFocusKeyboard));
    }
    {
        // A's entry was skipped but kept: A then B find their old ids again.
        Pass pass(state, script, InputEvent::kRepaint);
        EXPECT_EQ(a, state.GetControlID(kHintA, kFocusKeyboard));
        EXPECT_EQ(b, state.GetControlID(kHintB, kFocusKeyboard));
    }
    // Five requests over three passes leave one entry for each hint; a match reuses its entry
    // instead of adding another.
    EXPECT_EQ(2u, script.idList.size());
}

TEST(GUIStateIDs, UsedEventsGetMinusOneAndOutsideOnGUIIdsAreFresh)
{
    GUIState state;
    ObjectGUIState script;
    {
        Pass pass(state, script, InputEvent::kUsed);
        EXPECT_EQ(-1, state.GetControlID(kHintA, kFocusKeyboard));
    }
    EXPECT_TRUE(script.idList.empty());
    // No pass is open any more, so the hint finds nothing to match and each call takes the next
    // number. Permanent ids draw on the same counter: the four calls give first, first + 1, first
    // + 2 and first + 3.
    const int first = state.GetControlID(kHintA, kFocusKeyboard);
    EXPECT_EQ(first + 1, state.GetControlID(kHintA, kFocusKeyboard));
    EXPECT_EQ(first + 2, state.GetPermanentControlID());
    EXPECT_EQ(first + 3, state.GetPermanentControlID());
}

TEST(GUIStateIDs, RectsAreKeptOnlyForFocusableControlsOutsideLayout)
{
    struct Case
    {
        int type;
        int focus;
        bool kept;
    } cases[] = {
        {InputEvent::kRepaint, kFocusKeyboard, true}, {InputEvent::kMouseDown, 7, true},
        {InputEvent::kLayout, kFocusKeyboard, false}, {InputEvent::kRepaint, kFocusNative, false},
        {InputEvent::kRepaint, kFocusPassive, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " focus " << c.focus);
        GUIState state;
        ObjectGUIState script;
        // Declared after the state and the script, so it is destroyed before them and EndOnGUI
        // still finds both alive.
        Pass pass(state, script, c.type);
        state.GetControlID(kHintA, c.focus, Rectf(1, 2, 3, 4));
        ASSERT_EQ(1u, script.idList.size());
        // The rect passed in has x = 1; an entry that kept none reads -1.
        EXPECT_EQ(c.kept ? 1.0f : -1.0f, script.idList[0].rect.x);
    }
}

// Three scripts with focusable controls (ids in request order) and a key-down pass: Tab and
// Shift+Tab walk through every control and wrap around, across the scripts.
TEST(GUIStateKeyboard, TabAndShiftTabVisitEveryControlAndWrap)
{
    GUIState state;
    // Sized once and not resized afterwards: candidates holds pointers into this vector, which a
    // reallocation would leave dangling.
    std::vector<ObjectGUIState> scripts(3);
    std::vector<std::vector<int>> ids(3);
    const int perScript[] = {2, 0, 3}; // the middle script has no focusable control
    auto scan = [&] {
        for (size_t s = 0; s < scripts.size(); ++s)
        {
            Pass pass(state, scripts[s], InputEvent::kKeyDown);
            ids[s].clear();
            for (int i = 0; i < perScript[s]; ++i)
                ids[s].push_back(state.GetControlID(kHintA, kFocusKeyboard));
            state.GetControlID(kHintB, kFocusPassive); // never focused
        }
    };
    std::vector<ObjectGUIState*> candidates;
    for (ObjectGUIState& script : scripts)
        candidates.push_back(&script);

    scan();
    // Taken from the first scan and compared after all later ones: this works because the same
    // requests in the same order get the same ids in each pass. The middle script adds nothing to
    // the order.
    const std::vector<int> order = {ids[0][0], ids[0][1], ids[2][0], ids[2][1], ids[2][2]};
    for (bool forward : {true, false})
    {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        // 0 means no control has the keyboard, so the first Tab must land on the first control and
        // the first Shift+Tab on the last.
        state.m_KeyboardControl = 0;
        // One step more than there are controls, so the sixth step checks the wrap.
        for (size_t step = 0; step < order.size() + 1; ++step)
        {
            scan();
            state.CycleKeyboardControl(candidates, forward);
            // For five controls Tab expects positions 0, 1, 2, 3, 4, 0 and Shift+Tab 4, 3, 2, 1,
            // 0, 4; at step 5 the backward formula gives 5 - 1 - 0 = 4.
            const size_t expected = forward ? step % order.size() : (order.size() - 1 - step % order.size());
            EXPECT_EQ(order[expected], state.m_KeyboardControl) << "step " << step;
        }
    }
}

TEST(GUIStateKeyboard, NoFocusableControlLeavesNoKeyboardControl)
{
    GUIState state;
    ObjectGUIState script;
    {
        Pass pass(state, script, InputEvent::kKeyDown);
        // Set after the pass has begun, because BeginOnGUI turns m_Enabled back on.
        state.m_Enabled = false; // disabled controls are not scanned
        state.GetControlID(kHintA, kFocusKeyboard);
    }
    // A leftover id that must not survive: with nothing to move to, the cycle call writes 0.
    state.m_KeyboardControl = 42;
    state.CycleKeyboardControl({&script}, true);
    EXPECT_EQ(0, state.m_KeyboardControl);
}

TEST(GUIStateNames, TheNextIdTakesTheNameAndFocusFollowsIt)
{
    GUIState state;
    ObjectGUIState script;
    int named;
    {
        Pass pass(state, script, InputEvent::kRepaint);
        state.SetNextControlName("passive");
        state.GetControlID(kHintA, kFocusPassive); // passive ids are never named: the name waits
        // Replaces the name still waiting, so "passive" ends up on no control.
        state.SetNextControlName("name field");
        named = state.GetControlID(kHintB, kFocusKeyboard);
        state.GetControlID(kHintB, kFocusKeyboard);
    }
    EXPECT_EQ("", state.GetNameOfFocusedControl());
    state.FocusControl("name field");
    EXPECT_EQ(named, state.m_KeyboardControl);
    EXPECT_EQ("name field", state.GetNameOfFocusedControl());
    // An unknown name takes the focus away from the control that had it; it doesn't leave the old
    // one in place.
    state.FocusControl("passive");
    EXPECT_EQ(0, state.m_KeyboardControl);
    state.FocusControl(nullptr);
    EXPECT_EQ(0, state.m_KeyboardControl);
}

TEST(GUIStateTooltips, HoverWinsOverFocusAndEndOnGUIClearsBoth)
{
    GUIState state;
    ObjectGUIState script;
    state.BeginOnGUI(script);
    EXPECT_EQ(nullptr, state.GetTooltip());
    const std::u16string focus = u"focus", hover = u"hover";
    state.SetFocusTooltip(&focus);
    // GetTooltip falls back to the focus text while there is no hover text; GetMouseTooltip has no
    // such fallback.
    EXPECT_EQ(focus, *state.GetTooltip());
    EXPECT_EQ(nullptr, state.GetMouseTooltip());
    state.SetHoverTooltip(&hover);
    EXPECT_EQ(hover, *state.GetTooltip());
    state.EndOnGUI();
    EXPECT_EQ(nullptr, state.GetTooltip());
}

TEST(GUIStateScripts, BeginOnGUIResetsThePerScriptValues)
{
    GUIState state;
    ObjectGUIState script;
    script.scanState = 3;
    script.cursor = 5;
    script.firstFocusable = 9;
    state.m_Color = ColorRGBAf(0.5f, 0, 0, 1);
    state.m_Enabled = false;
    state.m_Changed = true;
    state.m_Depth = 7;
    state.BeginOnGUI(script);
    EXPECT_EQ(1, state.m_Depth);
    EXPECT_TRUE(state.m_Enabled);
    EXPECT_FALSE(state.m_Changed);
    EXPECT_EQ(1.0f, state.m_Color.r);
    EXPECT_EQ(1, script.scanState);
    EXPECT_EQ(0u, script.cursor);
    EXPECT_EQ(-1, script.firstFocusable);
    EXPECT_EQ(1, state.m_OnGUIDepth);
    state.EndOnGUI();
    EXPECT_EQ(0, state.m_OnGUIDepth);
}

// What a control sees: every combination of enabled, pointer inside the clip, and whether the
// asking control is the hot or the keyboard control.
TEST(GUIEventFilters, TypeAsTheGUIAndAsEachControlSeesIt)
{
    const int kIgnore = InputEvent::kIgnore;
    enum Who
    {
        kOther,
        kHot,
        kKeyboard
    };
    struct Case
    {
        int type;
        bool enabled;
        bool inside;
        bool anyHot;
        Who who;
        // The expected answers of GetEventType and GetEventTypeForControl. A plain number is the
        // code of the case's own event type, meaning that the event passes unchanged.
        int forGUI;
        int forControl;
    } cases[] = {
        // Nothing hot: the control sees what the GUI sees.
        {InputEvent::kMouseDown, true, true, false, kOther, 0, 0},
        {InputEvent::kMouseDown, true, false, false, kOther, kIgnore, kIgnore},
        {InputEvent::kMouseUp, true, false, false, kOther, kIgnore, kIgnore},
        {InputEvent::kDragPerform, true, false, false, kOther, kIgnore, kIgnore},
        {InputEvent::kMouseDrag, true, false, false, kOther, 3, 3},
        {InputEvent::kKeyDown, true, false, false, kOther, 4, 4},
        {InputEvent::kValidateCommand, true, false, false, kOther, 13, 13},
        {InputEvent::kMouseDown, false, true, false, kOther, kIgnore, kIgnore},
        {InputEvent::kRepaint, false, false, false, kOther, 7, 7},
        {InputEvent::kLayout, false, false, false, kOther, 8, 8},
        {InputEvent::kUsed, false, false, false, kOther, 12, 12},
        {InputEvent::kKeyDown, false, true, false, kOther, kIgnore, kIgnore},
        // A control is hot: outside the clip pointer events reach only it, keys it and the
        // keyboard control.
        {InputEvent::kMouseDrag, true, false, true, kHot, 3, 3},
        {InputEvent::kMouseDrag, true, false, true, kOther, 3, kIgnore},
        {InputEvent::kMouseDrag, true, false, true, kKeyboard, 3, kIgnore},
        {InputEvent::kMouseUp, true, false, true, kHot, kIgnore, 1},
        {InputEvent::kMouseUp, true, true, true, kOther, 1, 1},
        {InputEvent::kKeyDown, true, false, true, kKeyboard, 4, 4},
        {InputEvent::kKeyUp, true, false, true, kHot, 5, 5},
        {InputEvent::kScrollWheel, true, false, true, kOther, 6, kIgnore},
        {InputEvent::kMouseDrag, false, true, true, kHot, kIgnore, kIgnore},
        {InputEvent::kRepaint, false, false, true, kOther, 7, 7},
        {InputEvent::kDragUpdated, true, false, true, kOther, kIgnore, 9}, // codes from 7 up pass a hot GUI
        {InputEvent::kExecuteCommand, true, false, true, kOther, 14, 14},
    };
    // Three different ids, none of them 0, since a hotControl of 0 stands for nothing hot.
    const int hotID = 50, keyboardID = 60, otherID = 70;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.enabled ? " enabled" : " disabled")
                                        << (c.inside ? " inside" : " outside") << (c.anyHot ? " hot " : " ")
                                        << c.who);
        GUIState state;
        // The pointer reaches the filters through the clip stack: (5, 5) lies inside the 100 x 100
        // clip pushed below and (500, 500) outside. A separate event sets this up, so the type
        // under test plays no part in it.
        InputEvent clipEvent;
        clipEvent.mousePosition = c.inside ? Vector2f(5, 5) : Vector2f(500, 500);
        clipEvent.type = InputEvent::kMouseDown;
        state.m_Clip.BeginOnGUI(clipEvent);
        state.m_Clip.Push(clipEvent, Rectf(0, 0, 100, 100), Vector2f(), Vector2f(), false);
        state.m_Enabled = c.enabled;
        state.m_KeyboardControl = keyboardID;
        GUIControlRecord record;
        record.hotControl = c.anyHot ? hotID : 0;
        state.m_ControlRecord = &record;
        InputEvent event;
        event.type = c.type;
        const int id = c.who == kHot ? hotID : c.who == kKeyboard ? keyboardID : otherID;
        EXPECT_EQ(c.forGUI, IMGUI::GetEventType(state, event));
        EXPECT_EQ(c.forControl, IMGUI::GetEventTypeForControl(state, event, id));
        // The record lives for one iteration only, so the state goes back to the shared one before
        // it is destroyed.
        state.m_ControlRecord = &GetGUIControlRecord();
    }
}
