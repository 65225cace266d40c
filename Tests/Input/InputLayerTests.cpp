// The input layer: script lines to events (and refused lines with file, line and reason), events
// landing on their frame once, the pointer's buttons and position, keys, the touch table's phases
// over frames with the mouse emulation of the touches, and acceleration.
#include "Platform/Input/InputLayer.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Everything one frame handed on, in call order for the keys.
struct FrameRecord
{
    std::vector<std::pair<int, bool>> keys;
    bool positionSet = false;
    float mouseX = 0.0f, mouseY = 0.0f;
    float deltaX = 0.0f, deltaY = 0.0f, wheel = 0.0f;
    std::vector<TouchRecord> touches;
    float accel[3] = {0.0f, 0.0f, 0.0f};
    std::string text;
};

class RecordingReceiver : public InputReceiver
{
public:
    FrameRecord frame;
    void SetKeyState(int keyCode, bool down) override { frame.keys.push_back({keyCode, down}); }
    void SetMousePosition(float x, float y) override
    {
        frame.positionSet = true;
        frame.mouseX = x;
        frame.mouseY = y;
    }
    void SetMouseDelta(float x, float y, float wheel) override
    {
        frame.deltaX = x;
        frame.deltaY = y;
        frame.wheel = wheel;
    }
    void SetTouches(const TouchRecord* touches, int count) override { frame.touches.assign(touches, touches + count); }
    void SetAcceleration(float x, float y, float z) override
    {
        frame.accel[0] = x;
        frame.accel[1] = y;
        frame.accel[2] = z;
    }
    void AddText(const std::string& text) override { frame.text += text; }
};

// Runs a script over frames 1..count and gives each frame's record.
std::vector<FrameRecord> RunScript(const std::string& text, int count)
{
    InputLayer layer;
    layer.AddScript(ParseInputScript(text, "test.input"));
    std::vector<FrameRecord> frames;
    for (int frame = 1; frame <= count; ++frame)
    {
        RecordingReceiver receiver;
        layer.ProcessFrame(frame, frame * 0.02, receiver);
        frames.push_back(receiver.frame);
    }
    return frames;
}

const int kMouse0 = 323;
} // namespace

TEST(InputScript, MalformedLinesAreRefusedWithFileLineAndReasonAndTheRestIsKept)
{
    const struct
    {
        const char* line;
        const char* reason;
    } cases[] = {
        {"x pointer move 1 2", "the frame 'x' is not a whole number above 0"},
        {"0 key down 13", "the frame '0' is not a whole number above 0"},
        {"-3 key down 13", "the frame '-3' is not a whole number above 0"},
        {"4", "no event after the frame"},
        {"4 jump 1", "unknown event 'jump'"},
        {"4 pointer move 1", "pointer takes move X Y, down BUTTON X Y or up BUTTON X Y"},
        {"4 pointer down 3 1 2", "the button '3' is not 0, 1 or 2"},
        {"4 pointer down 0 1 y", "'y' is not a number"},
        {"4 touch 1 pressed 1 2", "the phase 'pressed' is not began, moved, stationary, ended or cancelled"},
        {"4 touch one began 1 2", "the finger 'one' is not a whole number"},
        {"4 touch 1 began 1", "touch takes FINGER PHASE X Y"},
        {"4 key down 570", "the key code '570' is not one of 1-569"},
        {"4 key press 13", "key takes down CODE or up CODE"},
        {"4 accel 1 2", "accel takes X Y Z"},
        {"4 accel 1 2 nan", "'nan' is not a number"},
        {"4 wheel", "wheel takes one turn"},
        {"4 text", "text needs the text typed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        LogCapture log;
        const std::string text = std::string("# a comment\n\n1 key down 13\n") + c.line + "\n5 key up 13\n";
        const InputScript script = ParseInputScript(text, "dir/run.input");
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, std::string("dir/run.input:4: ") + c.reason));
        EXPECT_EQ(1, script.refusedLines);
        ASSERT_EQ(2u, script.events.size()) << "the lines around the refused one are kept";
        EXPECT_EQ(1, script.events[0].frame);
        EXPECT_EQ(5, script.events[1].frame);
    }
}

TEST(InputScript, EachKindOfLineGivesItsEvent)
{
    LogCapture log;
    const InputScript script = ParseInputScript("3 pointer down 1 512 384.5\r\n"
                                                "2 touch -7 cancelled 1 2\n"
                                                "  2 text hello  world\n"
                                                "2 accel 0.5 -1 0\n"
                                                "9 wheel -2\n",
                                                "x");
    EXPECT_EQ(0u, log.Count());
    ASSERT_EQ(5u, script.events.size());
    // Ordered by frame, file order within a frame.
    EXPECT_EQ(InputLayerEvent::kTouch, script.events[0].kind);
    EXPECT_EQ(-7, script.events[0].finger);
    EXPECT_EQ(kTouchCanceled, script.events[0].phase);
    EXPECT_EQ(InputLayerEvent::kText, script.events[1].kind);
    EXPECT_EQ("hello  world", script.events[1].text);
    EXPECT_EQ(InputLayerEvent::kAcceleration, script.events[2].kind);
    EXPECT_FLOAT_EQ(-1.0f, script.events[2].y);
    EXPECT_EQ(InputLayerEvent::kPointerDown, script.events[3].kind);
    EXPECT_EQ(1, script.events[3].button);
    EXPECT_FLOAT_EQ(384.5f, script.events[3].y);
    EXPECT_EQ(InputLayerEvent::kWheel, script.events[4].kind);
    EXPECT_FLOAT_EQ(-2.0f, script.events[4].x);
}

TEST(InputScript, AFileThatCannotBeReadIsReportedOnce)
{
    LogCapture log;
    InputScript script;
    EXPECT_FALSE(LoadInputScript("/nonexistent/run.input", script));
    EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "/nonexistent/run.input"));
}

TEST(InputLayer, AClickPressesOnItsFrameAndReleasesOnTheReleaseFrameOnly)
{
    const std::vector<FrameRecord> frames = RunScript("3 pointer down 0 512 384\n6 pointer up 0 512 384\n", 8);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const FrameRecord& f = frames[size_t(i)];
        if (i + 1 == 3)
            EXPECT_EQ((std::vector<std::pair<int, bool>>{{kMouse0, true}}), f.keys);
        else if (i + 1 == 6)
            EXPECT_EQ((std::vector<std::pair<int, bool>>{{kMouse0, false}}), f.keys);
        else
            EXPECT_TRUE(f.keys.empty());
        EXPECT_EQ(i + 1 == 3 || i + 1 == 6, f.positionSet);
        if (f.positionSet)
        {
            EXPECT_FLOAT_EQ(512.0f, f.mouseX);
            EXPECT_FLOAT_EQ(384.0f, f.mouseY);
        }
        EXPECT_TRUE(f.touches.empty()) << "the pointer is no touch";
    }
    // The pointer's motion is the frame's mouse delta, and the wheel its third part.
    const std::vector<FrameRecord> moves = RunScript("1 pointer move 10 10\n2 pointer move 14 7\n2 wheel 1.5\n", 3);
    EXPECT_FLOAT_EQ(4.0f, moves[1].deltaX);
    EXPECT_FLOAT_EQ(-3.0f, moves[1].deltaY);
    EXPECT_FLOAT_EQ(1.5f, moves[1].wheel);
    EXPECT_FLOAT_EQ(0.0f, moves[2].deltaX);
    EXPECT_FLOAT_EQ(0.0f, moves[2].wheel);
}

TEST(InputLayer, KeysTypedTextAndAccelerationLandOnTheirFramesOnce)
{
    const std::vector<FrameRecord> frames = RunScript("2 key down 13\n4 key up 13\n3 text hé\n5 accel 0.25 -0.5 -1\n", 6);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{13, true}}), frames[1].keys);
    EXPECT_TRUE(frames[2].keys.empty());
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{13, false}}), frames[3].keys);
    EXPECT_EQ("hé", frames[2].text);
    EXPECT_EQ("", frames[3].text);
    EXPECT_FLOAT_EQ(0.0f, frames[3].accel[0]);
    EXPECT_FLOAT_EQ(0.25f, frames[4].accel[0]);
    EXPECT_FLOAT_EQ(-0.5f, frames[4].accel[1]);
    EXPECT_FLOAT_EQ(-1.0f, frames[4].accel[2]);
    EXPECT_FLOAT_EQ(0.25f, frames[5].accel[0]) << "the last sample stays until the next";
}

TEST(InputLayer, TouchesGoThroughTheirPhasesAndHoldOneMouseButtonPerFinger)
{
    const std::vector<FrameRecord> frames = RunScript("2 touch 5 began 100 200\n"
                                                      "3 touch 5 moved 110 190\n"
                                                      "3 touch 5 moved 130 180\n"
                                                      "4 touch 9 began 300 400\n"
                                                      "6 touch 5 ended 130 180\n"
                                                      "6 touch 9 ended 300 400\n",
                                                      8);
    // Frame 2: one touch, just begun, finger id its slot; it holds mouse button 0.
    ASSERT_EQ(1u, frames[1].touches.size());
    EXPECT_EQ(0, frames[1].touches[0].fingerId);
    EXPECT_EQ(kTouchBegan, frames[1].touches[0].phase);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{kMouse0, true}}), frames[1].keys);
    EXPECT_FLOAT_EQ(100.0f, frames[1].mouseX);
    EXPECT_FLOAT_EQ(200.0f, frames[1].mouseY);
    // Frame 3: two moves in one frame are one report with the summed delta and time.
    ASSERT_EQ(1u, frames[2].touches.size());
    EXPECT_EQ(kTouchMoved, frames[2].touches[0].phase);
    EXPECT_FLOAT_EQ(30.0f, frames[2].touches[0].deltaX);
    EXPECT_FLOAT_EQ(-20.0f, frames[2].touches[0].deltaY);
    EXPECT_NEAR(0.02f, frames[2].touches[0].deltaTime, 1e-6f);
    // Frame 4: the first finger stays still, a second begins: two touches, buttons 0 and 1 held,
    // the mouse at their midpoint.
    ASSERT_EQ(2u, frames[3].touches.size());
    EXPECT_EQ(kTouchStationary, frames[3].touches[0].phase);
    EXPECT_FLOAT_EQ(0.0f, frames[3].touches[0].deltaX);
    EXPECT_EQ(1, frames[3].touches[1].fingerId);
    EXPECT_EQ(kTouchBegan, frames[3].touches[1].phase);
    EXPECT_FLOAT_EQ(215.0f, frames[3].mouseX);
    EXPECT_FLOAT_EQ(290.0f, frames[3].mouseY);
    bool mouse1Down = false;
    for (const auto& key : frames[3].keys)
        mouse1Down = mouse1Down || (key.first == kMouse0 + 1 && key.second);
    EXPECT_TRUE(mouse1Down);
    // Frame 6: both end; both buttons are let go. Frame 7: no touch reported.
    ASSERT_EQ(2u, frames[5].touches.size());
    EXPECT_EQ(kTouchEnded, frames[5].touches[0].phase);
    EXPECT_EQ(kTouchEnded, frames[5].touches[1].phase);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{kMouse0, false}, {kMouse0 + 1, false}}), frames[5].keys);
    EXPECT_TRUE(frames[6].touches.empty());
    EXPECT_TRUE(frames[6].keys.empty());
}

TEST(InputLayer, ATouchThatBeginsAndEndsBetweenTwoFramesIsReportedOverTwoFrames)
{
    const std::vector<FrameRecord> frames = RunScript("2 touch 1 began 10 10\n2 touch 1 ended 10 10\n", 4);
    ASSERT_EQ(1u, frames[1].touches.size());
    EXPECT_EQ(kTouchBegan, frames[1].touches[0].phase);
    ASSERT_EQ(1u, frames[2].touches.size());
    EXPECT_EQ(0, frames[2].touches[0].fingerId);
    EXPECT_EQ(kTouchEnded, frames[2].touches[0].phase);
    EXPECT_FLOAT_EQ(0.0f, frames[2].touches[0].deltaX);
    EXPECT_TRUE(frames[3].touches.empty());
}

TEST(InputLayer, ASeventeenthFingerGetsNoSlot)
{
    std::string script;
    for (int finger = 0; finger < 17; ++finger)
        script += "1 touch " + std::to_string(100 + finger) + " began " + std::to_string(finger) + " 0\n";
    const std::vector<FrameRecord> frames = RunScript(script, 1);
    ASSERT_EQ(16u, frames[0].touches.size());
    for (int slot = 0; slot < 16; ++slot)
    {
        EXPECT_EQ(slot, frames[0].touches[size_t(slot)].fingerId);
        EXPECT_FLOAT_EQ(float(slot), frames[0].touches[size_t(slot)].positionX);
    }
}

TEST(TouchTable, ATouchTheSourceNoLongerHasIsCancelledWithOneError)
{
    TouchTable table;
    table.UpdateTouches({TouchChange{42, kTouchBegan, 5, 5, 5, 5, 1, 0.0}}, {42});
    table.EndTouchFrame();
    LogCapture log;
    table.UpdateTouches({TouchChange{7, kTouchBegan, 1, 1, 1, 1, 1, 0.1}}, {7});
    EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "Stale touch detected!"));
    table.EndTouchFrame();
    // The cancelled touch holds no button any more; the new one is the frame's only touch.
    EXPECT_EQ(1, table.GetActiveTouchCount());
    TouchRecord touch;
    ASSERT_EQ(1, table.GetTouchCount());
    ASSERT_TRUE(table.GetTouch(0, touch));
    EXPECT_EQ(1, touch.fingerId);
    EXPECT_EQ(kTouchBegan, touch.phase);
}

TEST(TouchTable, AccelerationIsTheLastSampleAndAResetPutsTheDeviceAtRest)
{
    TouchTable table;
    float x, y, z;
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(0.0f, x);
    table.PushAccelerationSample(1.0f, 2.0f, 3.0f, 10.0);
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(3.0f, z);
    table.ResetTouches();
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(0.0f, x) << "a reset puts the device at rest";
}
