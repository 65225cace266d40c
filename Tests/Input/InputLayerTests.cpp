// The input layer: script lines to events (and refused lines with file, line and reason), events
// landing on their frame once, the pointer's buttons and position, keys, the touch table's phases
// as the view's touch events (view points, previous points, the event's set of all touches), and
// the device's tilt from accel lines and the arrow keys.
#include "Platform/Input/InputLayer.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace
{
// Everything one frame handed on, in call order for the keys.
struct FrameRecord
{
    // Key codes and pointer buttons share this list, as the layer reports both through
    // SetKeyState; button 0 shows up as code 323.
    std::vector<std::pair<int, bool>> keys;
    // Tells a frame that was given no position from one whose pointer is at 0, 0.
    bool positionSet = false;
    float mouseX = 0.0f, mouseY = 0.0f;
    // Overwritten by each call, not summed, so a second SetMouseDelta in the same frame would hide
    // the first.
    float deltaX = 0.0f, deltaY = 0.0f, wheel = 0.0f;
    struct TouchEvent
    {
        // The touches the event is about; the set of identities passed along with them goes into
        // all.
        std::vector<ViewTouch> touches;
        std::vector<int64_t> all;
    };
    std::vector<TouchEvent> touchEvents;
    // One entry per SetTilt call, so a test can see two tilts within one frame and their order,
    // not just the last value.
    std::vector<std::vector<float>> tilts;
    std::string text;
    std::vector<int> orientations;
};

// Starts out empty and is used for one frame, so a field still at its default means the layer made
// no such call in that frame.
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
    void OnTouches(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches) override
    {
        frame.touchEvents.push_back({touches, allTouches});
    }
    void SetTilt(float x, float y, float z) override { frame.tilts.push_back({x, y, z}); }
    // Appends, so text handed over in several calls within one frame reads as one string.
    void AddText(const std::string& text) override { frame.text += text; }
    void SetDeviceOrientation(int orientation) override { frame.orientations.push_back(orientation); }
};

// Runs a script over frames 1..count and gives each frame's record; the view is half the screen's
// size (a screen of 2048 x 1536 pixels in a view of 1024 x 768 points).
std::vector<FrameRecord> RunScript(const std::string& text, int count, int viewWidth = 1024, int viewHeight = 768,
                                   bool arrowTilt = false)
{
    // One layer lives through all the frames, so pointer position, held keys and fingers that are
    // down carry over from frame to frame. Only the receiver is new each time.
    InputLayer layer;
    layer.SetViewSize(viewWidth, viewHeight, 2048, 1536);
    layer.SetArrowKeyTilt(arrowTilt);
    layer.AddScript(ParseInputScript(text, "test.input"));
    std::vector<FrameRecord> frames;
    // Frames count from 1 as in the script, so the record of frame n is at index n - 1 of the
    // result.
    for (int frame = 1; frame <= count; ++frame)
    {
        RecordingReceiver receiver;
        // The time is 0.02 s per frame, which is what the timestamps of script touches are
        // compared with: frame 3 is at 0.06.
        layer.ProcessFrame(frame, frame * 0.02, receiver);
        frames.push_back(receiver.frame);
    }
    return frames;
}

// Key code of the primary pointer button. The right button is expected as kMouse0 + 1, that is
// 324.
const int kMouse0 = 323;
} // namespace

// Puts one bad line at a time between two good ones. Parsing must go on after the refusal, log it
// once and count it in refusedLines.
TEST(InputScript, MalformedLinesAreRefusedWithFileLineAndReasonAndTheRestIsKept)
{
    const struct
    {
        // The line goes into the script as it stands; the reason is the message expected after the
        // file and line number.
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
        {"4 touch 1 began 1 2 3", "touch takes FINGER PHASE X Y"},
        {"4 touch 1 moved inf 2", "'inf' is not a number"},
        {"4 touch 99999999999999999999 began 1 2", "the finger '99999999999999999999' is not a whole number"},
        {"4 key down 570", "the key code '570' is not one of 1-569"},
        {"4 key press 13", "key takes down CODE or up CODE"},
        {"4 accel 1 2", "accel takes X Y Z"},
        {"4 accel 1 2 nan", "'nan' is not a number"},
        {"4 accel 1 2 3 4", "accel takes X Y Z"},
        {"4 accel 1e39 0 0", "'1e39' is not a number"},
        {"4 wheel", "wheel takes one turn"},
        {"4 text", "text needs the text typed"},
        {"4 orientation 0", "orientation takes one of 1-4"},
        {"4 orientation 5", "orientation takes one of 1-4"},
        {"4 orientation -1", "orientation takes one of 1-4"},
        {"4 orientation 3.0", "orientation takes one of 1-4"},
        {"4 orientation", "orientation takes one of 1-4"},
        {"4 orientation 3 4", "orientation takes one of 1-4"},
        {"4 app sleep", "app takes resign, active, background, foreground, memory or terminate"},
        {"4 app", "app takes resign, active, background, foreground, memory or terminate"},
        {"4 app resign active", "app takes resign, active, background, foreground, memory or terminate"},
        {"4 notification", "notification takes a JSON object"},
        {"4 notification [1, 2]", "notification takes a JSON object"},
        {"4 tap", "tap needs the name of a control"},
        {"4 tap   \t ", "tap needs the name of a control"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A new capture for each case, so a message from an earlier case can't count towards
        // ExactlyOne.
        LogCapture log;
        const std::string text = std::string("# a comment\n\n1 key down 13\n") + c.line + "\n5 key up 13\n";
        const InputScript script = ParseInputScript(text, "dir/run.input");
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, std::string("dir/run.input:4: ") + c.reason));
        EXPECT_EQ(1, script.refusedLines);
        // Stops here if the count is wrong, because the next checks index both events.
        ASSERT_EQ(2u, script.events.size()) << "the lines around the refused one are kept";
        EXPECT_EQ(1, script.events[0].frame);
        EXPECT_EQ(5, script.events[1].frame);
    }
}

// Also covers the layout a script may have: a carriage return before the line feed, blanks before
// the frame number, a negative finger, and frames out of order in the file.
TEST(InputScript, EachKindOfLineGivesItsEvent)
{
    LogCapture log;
    // The frame 3 line comes first in the text but fourth in the result, after the three lines of
    // frame 2. Its last number is followed by a carriage return, which must not make 384.5 a bad
    // number.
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
    // The script spells the phase "cancelled"; the constant has a single l.
    EXPECT_EQ(kTouchCanceled, script.events[0].phase);
    EXPECT_EQ(InputLayerEvent::kText, script.events[1].kind);
    // The two blanks between the words survive, so text is the rest of the line and not a list of
    // words joined again.
    EXPECT_EQ("hello  world", script.events[1].text);
    EXPECT_EQ(InputLayerEvent::kAcceleration, script.events[2].kind);
    EXPECT_FLOAT_EQ(-1.0f, script.events[2].y);
    EXPECT_EQ(InputLayerEvent::kPointerDown, script.events[3].kind);
    EXPECT_EQ(1, script.events[3].button);
    EXPECT_FLOAT_EQ(384.5f, script.events[3].y);
    EXPECT_EQ(InputLayerEvent::kWheel, script.events[4].kind);
    // A wheel event carries its single turn in x.
    EXPECT_FLOAT_EQ(-2.0f, script.events[4].x);
}

// App and notification lines are the shell's: split out in frame order, the rest left to the layer.
TEST(InputScript, AppAndNotificationLinesGoToTheShellInFrameOrder)
{
    LogCapture log;
    InputScript script = ParseInputScript("7 app active\n"
                                          "3 app resign\n"
                                          "3 key down 13\n"
                                          "5 notification   {\"remote\": {\"aps\": {\"alert\": \"hi there\"}}}\n"
                                          "9 app terminate\n",
                                          "x");
    EXPECT_EQ(0u, log.Count());
    // Takes the shell's events out of the script it is given, so script.events is shorter
    // afterwards. The check on the remaining key line below relies on that.
    const std::vector<InputLayerEvent> shell = SplitShellEvents(script);
    ASSERT_EQ(4u, shell.size());
    const struct
    {
        int frame;
        InputLayerEvent::Kind kind;
        // For an app line this is the word after "app". For a notification it is the JSON as
        // written, without the extra blanks that stand before it in the script.
        const char* text;
    } expected[] = {{3, InputLayerEvent::kApp, "resign"},
                    {5, InputLayerEvent::kNotification, "{\"remote\": {\"aps\": {\"alert\": \"hi there\"}}}"},
                    {7, InputLayerEvent::kApp, "active"},
                    {9, InputLayerEvent::kApp, "terminate"}};
    // The size was asserted to be 4 above, which keeps i inside the expected table.
    for (size_t i = 0; i < shell.size(); ++i)
    {
        EXPECT_EQ(expected[i].frame, shell[i].frame) << i;
        EXPECT_EQ(expected[i].kind, shell[i].kind) << i;
        EXPECT_EQ(expected[i].text, shell[i].text) << i;
    }
    ASSERT_EQ(1u, script.events.size());
    EXPECT_EQ(InputLayerEvent::kKeyDown, script.events[0].kind);
}

// Taps on named controls are the shell's too: the name is the rest of the line, blanks inside it
// kept and trailing ones dropped.
TEST(InputScript, TapLinesGoToTheShellWithTheirWholeNames)
{
    LogCapture log;
    InputScript script = ParseInputScript("9 tap PLAY LEVEL  \n"
                                          "4 tap (INFO)|LevelInfoButton\n"
                                          "4 key down 27\n"
                                          "6 app resign\n",
                                          "x");
    EXPECT_EQ(0u, log.Count());
    // Removes only the taps. The app line stays in the script and has to be split out by a call of
    // its own.
    const std::vector<InputLayerEvent> taps = SplitControlTaps(script);
    ASSERT_EQ(2u, taps.size());
    EXPECT_EQ(4, taps[0].frame);
    EXPECT_EQ(InputLayerEvent::kTapControl, taps[0].kind);
    // Brackets and the bar have no meaning to the parser here; they reach the shell as part of the
    // name.
    EXPECT_EQ("(INFO)|LevelInfoButton", taps[0].text);
    EXPECT_EQ(9, taps[1].frame);
    EXPECT_EQ("PLAY LEVEL", taps[1].text);
    ASSERT_EQ(2u, script.events.size()) << "the key and the app line stay";
    EXPECT_EQ(InputLayerEvent::kKeyDown, script.events[0].kind);
    // Comes last because this call changes the script too: run before the size check above, it
    // would leave one event there, not two.
    EXPECT_EQ(1u, SplitShellEvents(script).size());
}

// Failure shows in two ways, a false result for the caller and one error in the log that names the
// path.
TEST(InputScript, AFileThatCannotBeReadIsReportedOnce)
{
    LogCapture log;
    InputScript script;
    EXPECT_FALSE(LoadInputScript("/nonexistent/run.input", script));
    EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "/nonexistent/run.input"));
}

// A press is an edge, not a state: while the button is held in frames 4 and 5 the receiver hears
// nothing more about it.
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
        // The position is handed on only in the two frames with a pointer event, not repeated in
        // between.
        EXPECT_EQ(i + 1 == 3 || i + 1 == 6, f.positionSet);
        if (f.positionSet)
        {
            // Script pointer positions pass through unscaled although the screen is twice the
            // view's size, so they are already in screen pixels.
            EXPECT_FLOAT_EQ(512.0f, f.mouseX);
            EXPECT_FLOAT_EQ(384.0f, f.mouseY);
        }
        EXPECT_TRUE(f.touchEvents.empty()) << "the pointer is no touch";
    }
    // The pointer's motion is the frame's mouse delta, and the wheel its third part.
    const std::vector<FrameRecord> moves = RunScript("1 pointer move 10 10\n2 pointer move 14 7\n2 wheel 1.5\n", 3);
    EXPECT_FLOAT_EQ(4.0f, moves[1].deltaX);
    EXPECT_FLOAT_EQ(-3.0f, moves[1].deltaY);
    EXPECT_FLOAT_EQ(1.5f, moves[1].wheel);
    EXPECT_FLOAT_EQ(0.0f, moves[2].deltaX);
    EXPECT_FLOAT_EQ(0.0f, moves[2].wheel);
}

// Each line must act on its own frame and leave no trace in the next, which is why the frame after
// each kind of event is checked as well.
TEST(InputLayer, KeysTypedTextAndAccelerationLandOnTheirFramesOnce)
{
    // The frame 4 line stands before the frame 3 line, so this also runs a script that isn't in
    // frame order.
    const std::vector<FrameRecord> frames = RunScript("2 key down 13\n4 key up 13\n3 text hé\n5 accel 0.25 -0.5 -1\n", 6);
    // The extra brackets keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{13, true}}), frames[1].keys);
    EXPECT_TRUE(frames[2].keys.empty());
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{13, false}}), frames[3].keys);
    EXPECT_EQ("hé", frames[2].text);
    EXPECT_EQ("", frames[3].text);
    EXPECT_TRUE(frames[3].tilts.empty());
    EXPECT_EQ((std::vector<std::vector<float>>{{0.25f, -0.5f, -1.0f}}), frames[4].tilts);
    EXPECT_TRUE(frames[5].tilts.empty()) << "the device keeps its tilt until the next line";
}

// Follows two overlapping fingers from start to end, so that each one's previous point and the set
// of all touches can be told apart.
TEST(InputLayer, ScriptTouchesBecomeTouchEventsInViewPointsWithTheirPreviousPointsAndAllTouches)
{
    const std::vector<FrameRecord> frames = RunScript("2 touch 5 began 100 200\n"
                                                      "3 touch 5 moved 110 190\n"
                                                      "3 touch 9 began 300 400\n"
                                                      "4 touch 5 ended 130 180\n"
                                                      "5 touch 9 cancelled 300 400\n",
                                                      5);
    // Screen pixels (origin bottom left) to view points (origin top left) at half scale.
    const struct
    {
        int frame;
        int64_t finger;
        int phase;
        // Halving the pixels and flipping y gives the points: 100, 200 becomes x = 100 / 2 = 50
        // and y = 768 - 200 / 2 = 668. A finger that has just begun has its own point as the
        // previous one; later events carry the point of the event before.
        double x, y, previousX, previousY;
        // The set is taken at the moment of each event. In frame 3 finger 5 moves before finger 9
        // begins, so its event lists only 5. A finger that ends or is cancelled is still in the
        // set of its own last event and gone from the next.
        std::vector<int64_t> all;
    } expected[] = {
        {2, 5, kTouchBegan, 50, 668, 50, 668, {5}},
        {3, 5, kTouchMoved, 55, 673, 50, 668, {5}},
        {3, 9, kTouchBegan, 150, 568, 150, 568, {5, 9}},
        {4, 5, kTouchEnded, 65, 678, 55, 673, {5, 9}},
        {5, 9, kTouchCanceled, 150, 568, 150, 568, {9}},
    };
    // Runs on across the frames, since a frame can hold no event or several: frame 1 has none and
    // frame 3 has two.
    size_t next = 0;
    for (int frame = 1; frame <= 5; ++frame)
        for (const FrameRecord::TouchEvent& event : frames[size_t(frame - 1)].touchEvents)
        {
            // Guards the read of the table below should the layer send more events than expected.
            ASSERT_LT(next, std::size(expected));
            const auto& e = expected[next++];
            SCOPED_TRACE("event " + std::to_string(next));
            EXPECT_EQ(e.frame, frame);
            ASSERT_EQ(1u, event.touches.size());
            const ViewTouch& touch = event.touches[0];
            EXPECT_EQ(e.finger, touch.identity);
            EXPECT_EQ(e.phase, touch.phase);
            EXPECT_DOUBLE_EQ(e.x, touch.x);
            EXPECT_DOUBLE_EQ(e.y, touch.y);
            EXPECT_DOUBLE_EQ(e.previousX, touch.previousX);
            EXPECT_DOUBLE_EQ(e.previousY, touch.previousY);
            EXPECT_EQ(1, touch.tapCount);
            EXPECT_DOUBLE_EQ(frame * 0.02, touch.timestamp) << "script touches are stamped with their frame's time";
            EXPECT_EQ(e.all, event.all);
        }
    // Catches events that are missing at the end, which the loop alone would pass over.
    EXPECT_EQ(std::size(expected), next);
}

// One side of 0 is enough to stop touches, so width and height are each tried alone and then
// together.
TEST(InputLayer, AViewWithoutAreaTakesNoTouch)
{
    const char* script = "1 touch 1 began 10 10\n2 touch 1 moved 20 20\n";
    for (const auto& size : {std::pair<int, int>{0, 768}, {1024, 0}, {0, 0}})
    {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        for (const FrameRecord& frame : RunScript(script, 2, size.first, size.second))
            EXPECT_TRUE(frame.touchEvents.empty());
    }
}

TEST(InputLayer, AFingerLiftedWhileTheViewHadNoAreaIsMissingFromTheNextEventsTouches)
{
    // Finger 1 goes down, the window is minimised while it lifts, then finger 2 goes down: the
    // table can only cancel finger 1 when the event's set of all touches lacks it.
    InputLayer layer;
    // The whole script is added before the layer knows any size. That works because the events
    // wait for their frame, and the size is set before each ProcessFrame below.
    layer.AddScript(ParseInputScript("1 touch 1 began 10 10\n2 touch 1 ended 10 10\n3 touch 2 began 20 20\n", "t"));
    const int viewHeights[] = {768, 0, 768};
    std::vector<FrameRecord> frames;
    for (int frame = 1; frame <= 3; ++frame)
    {
        // Has to come before ProcessFrame, as the size in force during the frame decides whether
        // its touches are sent. Frame 2 runs with a height of 0.
        layer.SetViewSize(1024, viewHeights[frame - 1], 2048, 1536);
        RecordingReceiver receiver;
        layer.ProcessFrame(frame, frame * 0.02, receiver);
        frames.push_back(receiver.frame);
    }
    ASSERT_EQ(1u, frames[0].touchEvents.size());
    // The lift itself is not reported, neither now nor later.
    EXPECT_TRUE(frames[1].touchEvents.empty());
    ASSERT_EQ(1u, frames[2].touchEvents.size());
    EXPECT_EQ(2, frames[2].touchEvents[0].touches[0].identity);
    // The layer must forget a lifted finger even when it sends no event for it. If it didn't, the
    // set here would be 1 and 2.
    EXPECT_EQ((std::vector<int64_t>{2}), frames[2].touchEvents[0].all);
}

// The tilt follows the arrows that are down at the moment: right and left are +0.5 and -0.5 in x,
// up is +0.5 in y, and z stays 0.
TEST(InputLayer, HeldArrowsTiltTheDeviceHalfAGWhenWindowed)
{
    // 273 up, 274 down, 275 right, 276 left.
    const char* script = "1 key down 275\n2 key down 273\n3 key up 275\n3 key down 276\n4 key up 273\n4 key up 276\n";
    const std::vector<FrameRecord> frames = RunScript(script, 4, 1024, 768, true);
    EXPECT_EQ((std::vector<std::vector<float>>{{0.5f, 0.0f, 0.0f}}), frames[0].tilts);
    // The two axes are independent: with right and up both held, each keeps its full 0.5.
    EXPECT_EQ((std::vector<std::vector<float>>{{0.5f, 0.5f, 0.0f}}), frames[1].tilts);
    // Each key change sends a tilt of its own, in script order. Letting go of right gives x = 0
    // and pressing left then gives -0.5, while up is still held and keeps y at 0.5.
    EXPECT_EQ((std::vector<std::vector<float>>{{0.0f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}}), frames[2].tilts);
    EXPECT_EQ((std::vector<std::vector<float>>{{-0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}), frames[3].tilts);
    // The same script with arrow tilt left off, the default of RunScript.
    for (const FrameRecord& frame : RunScript(script, 4))
        EXPECT_TRUE(frame.tilts.empty()) << "without a window the arrows are only keys";
}

// Four events are fed in before a single frame, so this also shows that a whole gesture between
// two frames comes out as separate events in order, not merged into one.
TEST(InputLayer, SdlFingersBecomeTouchEventsInViewPointsStampedWithTheirOwnTime)
{
    InputLayer layer;
    layer.SetViewSize(1024, 768, 2048, 1536);
    auto finger = [&](Uint32 type, SDL_TouchID device, float x, float y, Uint32 milliseconds) {
        // Zeroes the whole union, so fields not set below have a known value.
        SDL_Event event = {};
        event.type = type;
        event.tfinger.touchId = device;
        event.tfinger.fingerId = 77;
        event.tfinger.x = x; // fractions of the window from its top left
        event.tfinger.y = y;
        event.tfinger.timestamp = milliseconds;
        layer.HandleSdlEvent(event);
    };
    finger(SDL_FINGERDOWN, 1, 0.25f, 0.25f, 1500);
    finger(SDL_FINGERMOTION, 1, 0.5f, 0.75f, 1520);
    finger(SDL_FINGERUP, 1, 0.5f, 0.75f, 1540);
    finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0.1f, 0.1f, 1550); // SDL's copy of the mouse: not a finger
    RecordingReceiver receiver;
    // The frame's time of 9 s is far from the events' own times, so a touch stamped with the wrong
    // clock would stand out.
    layer.ProcessFrame(1, 9.0, receiver);
    const struct
    {
        int phase;
        // The fractions scale by the view's size with no flip, as both count from the top left:
        // 0.25 of 1024 is 256 and 0.75 of 768 is 576. Milliseconds become seconds, 1520 to 1.52.
        // The finger lifts where it last moved to, so its previous point equals its point.
        double x, y, previousX, previousY, timestamp;
        std::vector<int64_t> all;
    } expected[] = {
        {kTouchBegan, 256, 192, 256, 192, 1.5, {77}},
        {kTouchMoved, 512, 576, 256, 192, 1.52, {77}},
        {kTouchEnded, 512, 576, 512, 576, 1.54, {77}},
    };
    // Three events for four sent: the one with the mouse's touch id must add nothing.
    ASSERT_EQ(std::size(expected), receiver.frame.touchEvents.size());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const ViewTouch& touch = receiver.frame.touchEvents[i].touches.at(0);
        EXPECT_EQ(77, touch.identity);
        EXPECT_EQ(expected[i].phase, touch.phase);
        EXPECT_NEAR(expected[i].x, touch.x, 1e-9);
        EXPECT_NEAR(expected[i].y, touch.y, 1e-9);
        EXPECT_NEAR(expected[i].previousX, touch.previousX, 1e-9);
        EXPECT_NEAR(expected[i].previousY, touch.previousY, 1e-9);
        EXPECT_DOUBLE_EQ(expected[i].timestamp, touch.timestamp);
        EXPECT_EQ(expected[i].all, receiver.frame.touchEvents[i].all);
    }
}

// The pointer is in the window's units, whatever the view's shape: a portrait view (the device
// turned) shown in a landscape window, the window then resized by a window manager, and a layer
// never told of a window, which maps through the view as a window of the view's size would.
TEST(InputLayer, SdlPointerPositionsMapThroughTheWindowsSizeNotTheViews)
{
    // Sends one press and returns where the receiver was told the pointer is. Used twice on the
    // same layer it reuses frame number 1, which is fine because SDL events go out with the next
    // ProcessFrame whatever its number.
    auto click = [](InputLayer& layer, int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        layer.HandleSdlEvent(event);
        RecordingReceiver receiver;
        layer.ProcessFrame(1, 0.0, receiver);
        EXPECT_TRUE(receiver.frame.positionSet);
        return std::vector<float>{receiver.frame.mouseX, receiver.frame.mouseY};
    };
    InputLayer turned;
    turned.SetViewSize(768, 1024, 1536, 2048);
    turned.SetWindowSize(1024, 768);
    // The window's centre and its top-left quarter point (origin top left there, bottom left on
    // the screen).
    EXPECT_EQ((std::vector<float>{768, 1024}), click(turned, 512, 384));
    // x is 256 / 1024 of 1536, so 384. y is 192 / 768 of the way down 2048, so 512 from the top
    // and 1536 from the bottom.
    EXPECT_EQ((std::vector<float>{384, 1536}), click(turned, 256, 192));

    SDL_Event resized = {};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 2048;
    resized.window.data2 = 1536;
    // The new size applies as soon as the event is handled. With the old 1024 x 768, the click at
    // 1024, 768 below would land on the window's corner instead of its centre.
    turned.HandleSdlEvent(resized);
    EXPECT_EQ((std::vector<float>{768, 1024}), click(turned, 1024, 768)) << "the new size, before the next frame";

    InputLayer unwindowed;
    unwindowed.SetViewSize(1024, 768, 2048, 1536);
    // With no window size set, the view's 1024 x 768 stands in: 512 / 1024 of 2048 is 1024, and
    // half of 1536 is 768.
    EXPECT_EQ((std::vector<float>{1024, 768}), click(unwindowed, 512, 384));

    InputLayer minimised;
    minimised.SetViewSize(1024, 768, 2048, 1536);
    minimised.SetWindowSize(0, 0);
    // A window set to 0 x 0 gives nothing to divide by, so the position comes through as it is,
    // neither scaled nor flipped. It isn't treated like a window that was never set, which would
    // give 20, 1496.
    EXPECT_EQ((std::vector<float>{10, 20}), click(minimised, 10, 20));
}

// A handheld's game in a window of a host without a touch screen: the primary button is one
// finger (press, drag, release at the pointer, a double click its second tap) and no longer a
// pointer button, so the touches' own mouse emulation is the only Mouse0; the other buttons and
// the motion with no button held stay the mouse's.
TEST(InputLayer, ThePointersPrimaryButtonIsOneFingerWhenTheLayerIsToldSo)
{
    InputLayer layer;
    layer.SetViewSize(1024, 768, 2048, 1536);
    layer.SetWindowSize(1024, 768);
    layer.SetPointerIsFinger(true);
    // Motion and button events use different members of the SDL union, so each type fills its own.
    // The clicks argument has no effect on a motion, which is why those calls pass 0.
    auto send = [&](Uint32 type, Uint8 button, int x, int y, Uint8 clicks, Uint32 milliseconds) {
        SDL_Event event = {};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
            // A motion event has no single button but a mask of those held. The mask separates a
            // drag, which belongs to the finger, from hovering, which belongs to the pointer.
            event.motion.state = button == SDL_BUTTON_LEFT ? SDL_BUTTON_LMASK : 0;
            event.motion.timestamp = milliseconds;
        }
        else
        {
            event.button.button = button;
            event.button.x = x;
            event.button.y = y;
            event.button.clicks = clicks;
            event.button.timestamp = milliseconds;
        }
        layer.HandleSdlEvent(event);
    };
    // Frame times run at 0.025 s per frame, well away from the events' 900 ms and later, so a
    // timestamp of 1.0 can only come from the event.
    auto frame = [&](int number) {
        RecordingReceiver receiver;
        layer.ProcessFrame(number, number * 0.025, receiver);
        return receiver.frame;
    };

    send(SDL_MOUSEMOTION, 0, 700, 300, 0, 900); // hovering: the mouse's
    send(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 700, 300, 1, 1000);
    // The hover and the press share this frame and come out by different ways: the hover as a
    // pointer position, the press as a touch.
    const FrameRecord pressed = frame(1);
    EXPECT_TRUE(pressed.keys.empty()) << "the primary button is no pointer button";
    EXPECT_TRUE(pressed.positionSet);
    ASSERT_EQ(1u, pressed.touchEvents.size());
    const ViewTouch began = pressed.touchEvents[0].touches.at(0);
    EXPECT_EQ(InputLayer::kPointerFinger, began.identity);
    EXPECT_EQ(kTouchBegan, began.phase);
    EXPECT_DOUBLE_EQ(700.0, began.x); // window units are the view's points here
    EXPECT_DOUBLE_EQ(300.0, began.y);
    EXPECT_EQ(1, began.tapCount);
    EXPECT_DOUBLE_EQ(1.0, began.timestamp);

    send(SDL_MOUSEMOTION, SDL_BUTTON_LEFT, 760, 280, 0, 1040);
    const FrameRecord dragged = frame(2);
    EXPECT_FALSE(dragged.positionSet) << "a held button's motion is the finger's, not the pointer's too";
    ASSERT_EQ(1u, dragged.touchEvents.size());
    const ViewTouch moved = dragged.touchEvents[0].touches.at(0);
    EXPECT_EQ(kTouchMoved, moved.phase);
    EXPECT_DOUBLE_EQ(760.0, moved.x);
    // The previous point is where the press was, 700, as no other finger event came between.
    EXPECT_DOUBLE_EQ(700.0, moved.previousX);
    EXPECT_EQ((std::vector<int64_t>{InputLayer::kPointerFinger}), dragged.touchEvents[0].all);

    send(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 760, 280, 1, 1100);
    send(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 762, 281, 2, 1200); // the host's double click
    send(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 762, 281, 1, 1210);
    const FrameRecord again = frame(3);
    // The release and the new press fall in one frame and must stay two events, the end first, or
    // the double tap would look like one long touch.
    ASSERT_EQ(2u, again.touchEvents.size());
    EXPECT_EQ(kTouchEnded, again.touchEvents[0].touches.at(0).phase);
    EXPECT_EQ(kTouchBegan, again.touchEvents[1].touches.at(0).phase);
    EXPECT_EQ(2, again.touchEvents[1].touches.at(0).tapCount) << "a second press soon after is the second tap";
    // Only the right button may appear here; the primary button's release and press in the same
    // frame add no key.
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{kMouse0 + 1, true}}), again.keys) << "the right button stays";

    // A release with no press the layer saw (pressed before the pointer became a finger) ends
    // nothing; the finger's own release still ends it once.
    send(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 762, 281, 1, 1300);
    send(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 762, 281, 1, 1310);
    // Two releases but one event: the first ends the finger that began at 1200 ms, the second
    // finds no finger down.
    EXPECT_EQ(1u, frame(4).touchEvents.size());
    // With the finger gone and no button in the mask, motion sets the pointer's position again.
    send(SDL_MOUSEMOTION, 0, 100, 100, 0, 1400);
    const FrameRecord hover = frame(5);
    EXPECT_TRUE(hover.touchEvents.empty());
    EXPECT_TRUE(hover.positionSet);
}

// Two turns in the same frame are both handed on in file order; the later one doesn't replace the
// earlier.
TEST(InputScript, OrientationLinesTurnTheDeviceOnTheirFrames)
{
    const std::vector<FrameRecord> frames = RunScript("2 orientation 3\n3 orientation 1\n3 orientation 4\n", 3);
    EXPECT_TRUE(frames[0].orientations.empty());
    EXPECT_EQ(std::vector<int>({3}), frames[1].orientations);
    EXPECT_EQ(std::vector<int>({1, 4}), frames[2].orientations);
}

// Six events go in and four turns come out, all within one frame and in the order they were sent.
TEST(InputLayer, SdlDisplayOrientationEventsTurnTheDevice)
{
    InputLayer layer;
    const struct
    {
        Uint8 event;
        Sint32 orientation;
    } events[] = {{SDL_DISPLAYEVENT_ORIENTATION, SDL_ORIENTATION_LANDSCAPE},
                  {SDL_DISPLAYEVENT_ORIENTATION, SDL_ORIENTATION_UNKNOWN}, // no turn
                  {SDL_DISPLAYEVENT_CONNECTED, SDL_ORIENTATION_PORTRAIT}, // not an orientation event
                  {SDL_DISPLAYEVENT_ORIENTATION, SDL_ORIENTATION_PORTRAIT_FLIPPED},
                  {SDL_DISPLAYEVENT_ORIENTATION, SDL_ORIENTATION_LANDSCAPE_FLIPPED},
                  {SDL_DISPLAYEVENT_ORIENTATION, SDL_ORIENTATION_PORTRAIT}};
    for (const auto& e : events)
    {
        SDL_Event event = {};
        event.type = SDL_DISPLAYEVENT;
        event.display.event = e.event;
        // For display events the orientation travels in data1. The connected event carries a valid
        // orientation here too, so only its subtype can keep it from turning the device.
        event.display.data1 = e.orientation;
        layer.HandleSdlEvent(event);
    }
    RecordingReceiver receiver;
    layer.ProcessFrame(1, 0.0, receiver);
    // SDL's constants are mapped to the script's 1-4 and not passed on as numbers: landscape gives
    // 3, flipped portrait 2, flipped landscape 4 and portrait 1.
    EXPECT_EQ(std::vector<int>({3, 2, 4, 1}), receiver.frame.orientations);
}
