// The shell's touch input: view points to screen pixels (a view without area maps nothing), and
// the mouse the touches emulate in a real input manager, with the GUI events it queues (buttons
// per finger, mean position, move and drag, press and release with the far-away release, click
// count, Mouse2 silent).
#include "Classes/TouchInput.h"
#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const float kScreenHeight = 768.0f;
// The screen has twice the view's size in both directions, so one point is two pixels. View point
// (50, 100) becomes x = 100 and y = 768 - 200 = 568.
const TouchGeometry kGeometry = [] {
    TouchGeometry g;
    g.viewWidth = 512.0f;
    g.viewHeight = 384.0f;
    g.screenWidth = 1024.0f;
    g.screenHeight = kScreenHeight;
    return g;
}();

// Global because the emulation takes a plain function pointer, which cannot carry a fixture along.
// SetUp and each Frame() empty it.
std::vector<InputEvent> g_Queued;
void RecordEvent(const InputEvent& event)
{
    g_Queued.push_back(event);
}

// A touch that has not moved passes its position twice, since the previous position has no
// default.
ViewTouch Touch(int64_t id, int phase, double x, double y, double previousX, double previousY, int taps = 1,
                double t = 1.0)
{
    return ViewTouch{id, phase, x, y, previousX, previousY, taps, t};
}

// A table, a real input manager and the emulation, one frame at a time as the shell runs them.
class TouchMouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Queued.clear();
        // A new manager for each test, so no held button or mouse position leaks from one test
        // into the next.
        m_Input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    }
    void TearDown() override { DestroySingleObject(m_Input); }

    // One touch event (all touches: the given set) in view points.
    void Event(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& all)
    {
        // May be called several times before one Frame(); the two-finger test adds its second
        // finger that way.
        UpdateTouchTable(m_Table, touches, all, kGeometry);
    }
    // Closes the frame and emulates the mouse; gives the frame's queued events. The player loop's
    // end of the input frame follows.
    std::vector<InputEvent> Frame()
    {
        g_Queued.clear();
        // The table's frame is closed before the emulation reads it, so the mouse is derived from
        // the complete set of touches.
        m_Table.EndTouchFrame();
        m_Emulation.Simulate(m_Table, *m_Input, kScreenHeight, &RecordEvent);
        return g_Queued;
    }
    // Kept apart from Frame() so that a test can look at the keys and the mouse position before
    // the input manager ends its frame.
    void EndPlayerFrame() { m_Input->InputEndFrame(); }

    TouchTable m_Table;
    TouchMouseEmulation m_Emulation;
    InputManager* m_Input = nullptr;
};
} // namespace

// Each axis is scaled by screen size over view size, then y is flipped. For (128, 96): x = 128 *
// 1024 / 512 = 256 and y = 768 - 96 * 768 / 384 = 576.
TEST(ViewPointToScreenPixels, ScalesToTheScreenAndFlipsYAndAViewWithoutAreaMapsNothing)
{
    const struct
    {
        double x, y;
        float viewWidth, viewHeight;
        bool maps;
        float screenX, screenY;
    } cases[] = {
        {0, 0, 512, 384, true, 0, 768},       // the view's top left: the screen's top left, y up
        {512, 384, 512, 384, true, 1024, 0},  // its bottom right
        {128, 96, 512, 384, true, 256, 576},
        {10, 10, 0, 384, false, 0, 0},        // a minimised window: no position, never NaN
        {10, 10, 512, 0, false, 0, 0},
        {10, 10, -4, 384, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " in " + std::to_string(c.viewWidth) + " x " +
                     std::to_string(c.viewHeight));
        TouchGeometry geometry = kGeometry;
        geometry.viewWidth = c.viewWidth;
        geometry.viewHeight = c.viewHeight;
        // Values that none of the mapped cases yields, so an output written on failure would show.
        float x = -1.0f, y = -1.0f;
        ASSERT_EQ(c.maps, ViewPointToScreenPixels(c.x, c.y, geometry, x, y));
        if (c.maps)
        {
            EXPECT_FLOAT_EQ(c.screenX, x);
            EXPECT_FLOAT_EQ(c.screenY, y);
        }
        else
        {
            EXPECT_EQ(-1.0f, x) << "nothing written";
            EXPECT_EQ(-1.0f, y);
        }
    }
}

// With a height of 0 the position cannot be mapped, so the touch never enters the table, even
// though its ID is listed among all the touches. No button goes down either.
TEST_F(TouchMouseTest, AViewWithoutAreaDropsTheTouchEvent)
{
    TouchGeometry minimised = kGeometry;
    minimised.viewHeight = 0.0f;
    UpdateTouchTable(m_Table, {Touch(1, kTouchBegan, 5, 5, 5, 5)}, {1}, minimised);
    Frame();
    EXPECT_EQ(0, m_Table.GetTouchCount());
    EXPECT_EQ(0, m_Table.GetActiveTouchCount());
    EXPECT_FALSE(m_Input->GetMouseButton(0));
}

// Two flips cancel out here: view y 0 becomes screen y 768, and the GUI event's y is 768 - 768 = 0
// again.
TEST_F(TouchMouseTest, ATouchAtTheViewsTopLeftIsAtScreenHeightAndItsMouseEventAtGUIRow0)
{
    Event({Touch(1, kTouchBegan, 0, 0, 0, 0)}, {1});
    const std::vector<InputEvent> events = Frame();
    TouchRecord touch;
    ASSERT_TRUE(m_Table.GetTouch(0, touch));
    EXPECT_EQ(0.0f, touch.positionX);
    EXPECT_EQ(kScreenHeight, touch.positionY);
    // From the start's (0, 0) to (0, 768): a drag with Mouse0 held, then the press.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kMouseDrag, events[0].type);
    EXPECT_EQ(InputEvent::kMouseDown, events[1].type);
    for (const InputEvent& event : events)
    {
        EXPECT_EQ(0.0f, event.mousePosition.x);
        EXPECT_EQ(0.0f, event.mousePosition.y);
        EXPECT_EQ(1.0f, event.pressure);
    }
}

// The mean of the two fingers is ((100 + 300) / 2, (568 + 368) / 2) = (200, 468) in screen pixels,
// which is GUI row 768 - 468 = 300.
TEST_F(TouchMouseTest, TwoFingersHoldMouse0And1AtTheirMidpointAndLiftingBothReleasesEachWithAFarAwayUp)
{
    // Screen pixels (100, 568) and (300, 368): view points (50, 100) and (150, 200).
    Event({Touch(10, kTouchBegan, 50, 100, 50, 100)}, {10});
    // Only the new finger is in the event, but the list of all touches names both, so the first
    // finger stays down.
    Event({Touch(20, kTouchBegan, 150, 200, 150, 200)}, {10, 20});
    std::vector<InputEvent> events = Frame();
    // Key codes 323, 324 and 325 are Mouse0, Mouse1 and Mouse2. Two fingers hold the first two and
    // leave the third up.
    EXPECT_TRUE(m_Input->GetKey(KeyCode(323)));
    EXPECT_TRUE(m_Input->GetKey(KeyCode(324)));
    EXPECT_FALSE(m_Input->GetKey(KeyCode(325)));
    EXPECT_FLOAT_EQ(200.0f, m_Input->GetMousePosition().x);
    EXPECT_FLOAT_EQ(468.0f, m_Input->GetMousePosition().y);
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(InputEvent::kMouseDrag, events[0].type);
    EXPECT_EQ(1, events[0].button) << "Mouse1 down makes the drag button 1's";
    EXPECT_EQ(InputEvent::kMouseDown, events[1].type);
    EXPECT_EQ(0, events[1].button);
    EXPECT_EQ(InputEvent::kMouseDown, events[2].type);
    EXPECT_EQ(1, events[2].button);
    EXPECT_FLOAT_EQ(kScreenHeight - 468.0f, events[1].mousePosition.y);
    EndPlayerFrame();

    // Lifted fingers are still listed among all the touches in the event that ends them. Their
    // positions are unchanged, so the mean stays at (200, 468).
    Event({Touch(10, kTouchEnded, 50, 100, 50, 100), Touch(20, kTouchEnded, 150, 200, 150, 200)}, {10, 20});
    events = Frame();
    EXPECT_FALSE(m_Input->GetKey(KeyCode(323)));
    EXPECT_FALSE(m_Input->GetKey(KeyCode(324)));
    // Each button gives a pair: a release at the last position with its own number, then one at
    // FLT_MAX that carries button 0 even after Mouse1's release.
    const struct
    {
        int type, button;
        float x, y;
    } expected[] = {
        {InputEvent::kMouseUp, 0, 200, 300},
        {InputEvent::kMouseUp, 0, FLT_MAX, FLT_MAX},
        {InputEvent::kMouseUp, 1, 200, 300},
        {InputEvent::kMouseUp, 0, FLT_MAX, FLT_MAX},
    };
    ASSERT_EQ(std::size(expected), events.size()) << "the mouse did not move: no move event";
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].type, events[i].type);
        EXPECT_EQ(expected[i].button, events[i].button);
        EXPECT_EQ(expected[i].x, events[i].mousePosition.x);
        EXPECT_EQ(expected[i].y, events[i].mousePosition.y);
    }
    EXPECT_EQ(InputEvent::kIgnore, InputEvent().type) << "the far-away release starts from an empty event";
    EndPlayerFrame();
    // The releases belong to one frame only; an idle frame after them must not repeat them.
    EXPECT_TRUE(Frame().empty()) << "nothing more once the fingers are gone";
}

// The threshold applies to the squared length: 0.001 on both axes gives 2e-6 and sends an event,
// 0.0005 gives 5e-7 and sends none. (3, 4) gives 25, far above it.
TEST_F(TouchMouseTest, TheMoveIsADragOnlyWithMouse0DownAndSmallerMovesThanTheThresholdSendNothing)
{
    const struct
    {
        const char* name;
        bool button0;
        float deltaX, deltaY;
        int expectedType; // -1: no event
    } cases[] = {
        {"a move with no button", false, 3, 4, InputEvent::kMouseMove},
        {"a move with Mouse0 held", true, 3, 4, InputEvent::kMouseDrag},
        {"squared length 2e-6: above the threshold", false, 0.001f, 0.001f, InputEvent::kMouseMove},
        {"squared length 5e-7: below it", false, 0.0005f, 0.0005f, -1},
        {"no move", true, 0, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new emulation for each case, because it remembers the buttons between frames. The
        // input manager is shared, so its state and its three mouse keys are reset by hand.
        TouchMouseEmulation emulation;
        m_Input->ResetInputState();
        for (int key = 323; key <= 325; ++key)
            m_Input->SetKeyState(KeyCode(key), false);
        // The real mouse: the button's state as of an earlier frame, then this frame's motion.
        m_Input->SetKeyState(KeyCode(323), c.button0);
        g_Queued.clear();
        // This pass makes the button old news to the emulation. Whatever it queues is dropped
        // below, so a press cannot be mistaken for the move under test.
        emulation.Simulate(m_Table, *m_Input, kScreenHeight, &RecordEvent);
        m_Input->InputEndFrame();
        g_Queued.clear();
        // Set after the earlier frame has ended, so the motion belongs to the second pass alone.
        m_Input->SetMouseDelta(Vector3f(c.deltaX, c.deltaY, 0));
        emulation.Simulate(m_Table, *m_Input, kScreenHeight, &RecordEvent);
        if (c.expectedType < 0)
        {
            EXPECT_TRUE(g_Queued.empty());
        }
        else
        {
            ASSERT_EQ(1u, g_Queued.size());
            EXPECT_EQ(c.expectedType, g_Queued[0].type);
            EXPECT_EQ(0, g_Queued[0].button);
            EXPECT_EQ(1, g_Queued[0].clickCount) << "at least 1 without touches";
        }
        // Let go so that a held Mouse0 does not reach the next case.
        m_Input->SetKeyState(KeyCode(323), false);
        m_Input->InputEndFrame();
    }
}

// Taps {1, 4, 2} give 4, the largest and not the last or the sum; {0, 0, 0} gives 1, the lower
// limit.
TEST_F(TouchMouseTest, TheClickCountIsTheLargestTapCountAtLeast1AndMouse2SendsNothing)
{
    const struct
    {
        std::vector<int> taps;
        int clickCount;
    } cases[] = {{{2, 3}, 3}, {{0}, 1}, {{0, 0, 0}, 1}, {{1, 4, 2}, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.taps.size());
        // The table and the emulation belong to the fixture and outlive a case, so both start over
        // here.
        m_Table.ResetTouches();
        m_Emulation.Reset();
        std::vector<ViewTouch> touches;
        std::vector<int64_t> all;
        for (size_t i = 0; i < c.taps.size(); ++i)
        {
            // IDs start at 1 and the fingers lie 10 points apart, so every touch is distinct and
            // the tap counts are what the cases vary.
            touches.push_back(Touch(int64_t(i + 1), kTouchBegan, 10.0 * double(i + 1), 10, 10.0 * double(i + 1), 10,
                                    c.taps[i]));
            all.push_back(int64_t(i + 1));
        }
        Event(touches, all);
        const std::vector<InputEvent> events = Frame();
        // Without this an empty list would pass the loop below without checking anything.
        ASSERT_FALSE(events.empty());
        for (const InputEvent& event : events)
        {
            EXPECT_EQ(c.clickCount, event.clickCount);
            EXPECT_NE(2, event.button) << "Mouse2 sends no event";
        }
        // The cases with three touches hold Mouse2 and the shorter ones do not. The key state is
        // the only trace, as no event tells of it.
        EXPECT_EQ(c.taps.size() >= 3, m_Input->GetKey(KeyCode(325))) << "a third finger holds Mouse2";
        // Lift them all for the next case.
        for (ViewTouch& touch : touches)
            touch.phase = kTouchEnded;
        // The press frame is ended before the fingers lift, so press and release fall into
        // separate frames.
        EndPlayerFrame();
        Event(touches, all);
        Frame();
        EndPlayerFrame();
        // Covers Mouse2 as well: its release sends no event, so only the key state can show that
        // it was let go.
        for (int key = 323; key <= 325; ++key)
            EXPECT_FALSE(m_Input->GetKey(KeyCode(key)));
    }
}
