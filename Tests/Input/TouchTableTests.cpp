// The touch table over input frames (event sequences against the reports the frames' scripts
// read), the stale-touch cancel, the reset, and the accelerometer queue: delta times, the bound
// of a frame's samples, the reset from other threads, and the motion sensors' remap, frequency
// and sample thread.
#include "Platform/Input/MotionSensors.h"
#include "Platform/Input/TouchTable.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One touch change of an event: identity, phase, position, previous position, time.
struct Change
{
    // Can be any 64-bit value, negative included. The table maps it to a slot: with 900 and -4
    // down, the reports show 0 and 1.
    int64_t id;
    int phase;
    float x, y, previousX, previousY;
    double t;
};

// What a frame's scripts read of a touch.
struct Report
{
    // The slot the table gave the touch, not Change::id, so expected reports carry small numbers
    // whatever identity the case feeds in.
    int fingerId;
    int phase;
    float x, y, deltaX, deltaY, deltaTime;
};

// Feeds each frame's changes (one event each, its set of all touches the fingers still down with
// its own), closes the frame, and gives every closed frame's reports.
std::vector<std::vector<Report>> RunFrames(TouchTable& table, const std::vector<std::vector<Change>>& frames)
{
    // Fingers begun and not yet ended. It lives across frames because the table cancels an active
    // touch that an event's set lacks, so a resting finger must still be listed when another one
    // changes.
    std::vector<int64_t> down;
    std::vector<std::vector<Report>> reports;
    for (const std::vector<Change>& frame : frames)
    {
        for (const Change& c : frame)
        {
            // A copy, so that the changing finger can be listed for this event without altering
            // the running set. An ending finger is still in the set of its own end event and drops
            // out of the next one.
            std::vector<int64_t> all = down;
            if (std::find(all.begin(), all.end(), c.id) == all.end())
                all.push_back(c.id);
            table.UpdateTouches({TouchChange{c.id, c.phase, c.x, c.y, c.previousX, c.previousY, 1, c.t}}, all);
            if (c.phase == kTouchBegan && std::find(down.begin(), down.end(), c.id) == down.end())
                down.push_back(c.id);
            // A case must begin a finger before it ends it: for an identity that is not down, find
            // gives end(), which erase does not accept.
            if (c.phase == kTouchEnded || c.phase == kTouchCanceled)
                down.erase(std::find(down.begin(), down.end(), c.id));
        }
        // Runs for a frame without changes too. That is how a case lets a touch turn Stationary or
        // lets a held-back Ended come out.
        table.EndTouchFrame();
        std::vector<Report> frameReports;
        TouchRecord touch;
        // The lambda is called on the spot and walks GetTouch until it returns false, so the count
        // must agree with the indices that can really be read. It overwrites touch, which the loop
        // below fills again.
        EXPECT_EQ(table.GetTouchCount(), [&] {
            int n = 0;
            while (table.GetTouch(n, touch))
                ++n;
            return n;
        }());
        // The index counts reports, not slots: when slot 0 is empty and slot 1 is in use, index 0
        // gives the touch with fingerId 1.
        for (int i = 0; table.GetTouch(i, touch); ++i)
            frameReports.push_back(Report{touch.fingerId, touch.phase, touch.positionX, touch.positionY, touch.deltaX,
                                          touch.deltaY, touch.deltaTime});
        reports.push_back(frameReports);
    }
    return reports;
}

void ExpectReports(const std::vector<std::vector<Report>>& expected, const std::vector<std::vector<Report>>& actual)
{
    // The size checks guard the indexing below. A failed ASSERT leaves just this function, so the
    // caller goes on to its next case; ASSERT also needs a void function, which is why RunFrames
    // uses EXPECT.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t f = 0; f < expected.size(); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        ASSERT_EQ(expected[f].size(), actual[f].size());
        for (size_t i = 0; i < expected[f].size(); ++i)
        {
            const Report& e = expected[f][i];
            const Report& a = actual[f][i];
            EXPECT_EQ(e.fingerId, a.fingerId);
            EXPECT_EQ(e.phase, a.phase);
            EXPECT_FLOAT_EQ(e.x, a.x);
            EXPECT_FLOAT_EQ(e.y, a.y);
            EXPECT_FLOAT_EQ(e.deltaX, a.deltaX);
            EXPECT_FLOAT_EQ(e.deltaY, a.deltaY);
            // Delta times are differences of timestamps, such as 1.05 - 1.0, or sums of them, so
            // they are compared with an absolute tolerance that absorbs rounding.
            EXPECT_NEAR(e.deltaTime, a.deltaTime, 1e-5f);
        }
    }
}
} // namespace

// In the first case a finger begins at (10, 20) at 1.0 and ends at (14, 23) at 1.01 before the
// frame closes. Frame 1 reports Began, already at (14, 23) with delta (4, 3) and time 0.01; the
// end is held back to frame 2, so scripts see both phases. Frame 3 is empty because the slot has
// been freed.
TEST(TouchTable, EventSequencesGiveTheReportsOfEachFrame)
{
    const struct
    {
        const char* name;
        // The outer vector is the frames, the inner one the events of a frame in order. An empty
        // inner vector is a frame that closes without any event.
        std::vector<std::vector<Change>> frames;
        // One entry per frame, reports in slot order. Deltas add up over a frame's events: moves
        // from (10, 20) to (12, 20) to (15, 24) give (2 + 3, 0 + 4) = (5, 4), and the times give
        // 0.01 + 0.02 = 0.03.
        std::vector<std::vector<Report>> reports;
    } cases[] = {
        {"began and ended between two frames: Began, then Ended with zero delta, then nothing",
         {{{7, kTouchBegan, 10, 20, 10, 20, 1.0}, {7, kTouchEnded, 14, 23, 10, 20, 1.01}}, {}, {}},
         {{{0, kTouchBegan, 14, 23, 4, 3, 0.01f}}, {{0, kTouchEnded, 14, 23, 0, 0, 0.01f}}, {}}},
        {"moved then still: Stationary with delta (0, 0), the delta time kept",
         {{{7, kTouchBegan, 10, 20, 10, 20, 1.0}}, {{7, kTouchMoved, 15, 18, 10, 20, 1.05}}, {}},
         {{{0, kTouchBegan, 10, 20, 0, 0, 0}},
          {{0, kTouchMoved, 15, 18, 5, -2, 0.05f}},
          {{0, kTouchStationary, 15, 18, 0, 0, 0.05f}}}},
        {"two moves in one frame: one report, summed delta and time",
         {{{7, kTouchBegan, 10, 20, 10, 20, 1.0}},
          {{7, kTouchMoved, 12, 20, 10, 20, 1.01}, {7, kTouchMoved, 15, 24, 12, 20, 1.03}}},
         {{{0, kTouchBegan, 10, 20, 0, 0, 0}}, {{0, kTouchMoved, 15, 24, 5, 4, 0.03f}}}},
        {"a stationary touch that moves again is Moved; one that ends is Ended, then freed",
         {{{3, kTouchBegan, 0, 0, 0, 0, 2.0}}, {}, {{3, kTouchStationary, 0, 0, 0, 0, 2.1}, {3, kTouchMoved, 1, 0, 0, 0, 2.2}},
          {{3, kTouchEnded, 1, 0, 1, 0, 2.3}}, {{4, kTouchBegan, 9, 9, 9, 9, 2.4}}},
         {{{0, kTouchBegan, 0, 0, 0, 0, 0}},
          {{0, kTouchStationary, 0, 0, 0, 0, 0}},
          {{0, kTouchMoved, 1, 0, 1, 0, 0.2f}},
          {{0, kTouchEnded, 1, 0, 0, 0, 0.1f}},
          {{0, kTouchBegan, 9, 9, 0, 0, 0}}}},
        {"a time going back counts as 0",
         {{{7, kTouchBegan, 0, 0, 0, 0, 5.0}}, {{7, kTouchMoved, 1, 1, 0, 0, 4.0}}},
         {{{0, kTouchBegan, 0, 0, 0, 0, 0}}, {{0, kTouchMoved, 1, 1, 1, 1, 0}}}},
        {"two fingers take slots 0 and 1 whatever their identities; the first's end frees slot 0",
         {{{900, kTouchBegan, 1, 1, 1, 1, 1.0}, {-4, kTouchBegan, 2, 2, 2, 2, 1.0}},
          {{900, kTouchEnded, 1, 1, 1, 1, 1.1}},
          {{55, kTouchBegan, 3, 3, 3, 3, 1.2}}},
         {{{0, kTouchBegan, 1, 1, 0, 0, 0}, {1, kTouchBegan, 2, 2, 0, 0, 0}},
          {{0, kTouchEnded, 1, 1, 0, 0, 0.1f}, {1, kTouchStationary, 2, 2, 0, 0, 0}},
          {{0, kTouchBegan, 3, 3, 0, 0, 0}, {1, kTouchStationary, 2, 2, 0, 0, 0}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new table per case, so slots, held-back phases and timestamps of one case cannot reach
        // the next.
        TouchTable table;
        ExpectReports(c.reports, RunFrames(table, c.frames));
    }
}

TEST(TouchTable, ASeventeenthFingerGetsNoSlotAndFingerIDsAreTheSlots)
{
    // Identities 100 to 116 begin in one frame. Their x equals the order of arrival, so a slot's x
    // shows which finger took it: 100 to 115 fill slots 0 to 15 and 116 is dropped.
    std::vector<Change> frame;
    for (int finger = 0; finger < 17; ++finger)
        frame.push_back(Change{100 + finger, kTouchBegan, float(finger), 0, float(finger), 0, 1.0});
    TouchTable table;
    const std::vector<std::vector<Report>> reports = RunFrames(table, {frame});
    ASSERT_EQ(16u, reports[0].size());
    for (int slot = 0; slot < 16; ++slot)
    {
        EXPECT_EQ(slot, reports[0][size_t(slot)].fingerId);
        EXPECT_FLOAT_EQ(float(slot), reports[0][size_t(slot)].x);
    }
    EXPECT_EQ(16, table.GetActiveTouchCount());
    TouchRecord touch;
    // Indices past the last report and below zero are refused with false instead of being read.
    EXPECT_FALSE(table.GetTouch(16, touch));
    EXPECT_FALSE(table.GetTouch(-1, touch));
}

namespace
{
// Kept outside the test because the log callback is a plain function pointer and cannot capture
// locals.
std::string s_LoggedFile;
int s_LoggedLine = -1;
void RecordFileAndLine(const char*, std::string&, std::string&, int, std::string& file, int* line, int, int)
{
    s_LoggedFile = file;
    s_LoggedLine = *line;
}
} // namespace

TEST(TouchTable, ATouchMissingFromTheEventsTouchesIsCancelledWithOneStaleTouchError)
{
    TouchTable table;
    table.UpdateTouches({TouchChange{42, kTouchBegan, 5, 5, 5, 5, 1, 1.0}}, {42});
    table.EndTouchFrame();
    LogCapture log;
    // Start values that differ from what is expected below, so a callback that never ran makes the
    // checks fail.
    s_LoggedFile = "unset";
    s_LoggedLine = -1;
    SetLogPreprocessCallback(&RecordFileAndLine);
    // The source dropped touch 42 without an end; the next event's set lacks it.
    table.UpdateTouches({TouchChange{7, kTouchBegan, 1, 1, 1, 1, 1, 1.1}}, {7});
    // Taken off at once, so that later messages cannot overwrite the recorded file and line.
    SetLogPreprocessCallback(nullptr);
    EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "Stale touch detected!"));
    EXPECT_EQ("", s_LoggedFile);
    EXPECT_EQ(249, s_LoggedLine);
    table.EndTouchFrame();
    // Cancelled, not re-stamped: the closed frame reports only the new touch, which alone is active.
    EXPECT_EQ(1, table.GetActiveTouchCount());
    ASSERT_EQ(1, table.GetTouchCount());
    TouchRecord touch;
    ASSERT_TRUE(table.GetTouch(0, touch));
    // Touch 7 sits in slot 1 although 42 is gone: slot 0 was not handed on within the event that
    // cancelled 42. Report index and fingerId therefore differ here.
    EXPECT_EQ(1, touch.fingerId);
    EXPECT_EQ(kTouchBegan, touch.phase);
    // A further event cancels nothing more.
    LogCapture later;
    table.UpdateTouches({TouchChange{7, kTouchMoved, 2, 1, 1, 1, 1, 1.2}}, {7});
    EXPECT_EQ(0u, later.Count());
}

TEST(TouchTable, ResetTouchesSetsTheCounterTo1AndEverySlotCancelledAndFree)
{
    TouchTable table;
    // The counter starts at 1 and goes up by one per closed frame, so five closes give 6.
    for (int i = 0; i < 5; ++i)
        table.EndTouchFrame();
    table.UpdateTouches({TouchChange{1, kTouchBegan, 5, 5, 5, 5, 1, 1.0}}, {1});
    table.PushAccelerationSample(1, 2, 3, 4.0);
    EXPECT_EQ(6u, table.GetInputFrame());
    table.ResetInputQueues();
    EXPECT_EQ(6u, table.GetInputFrame()) << "the player's clean-up keeps the counter";
    table.ResetTouches();
    EXPECT_EQ(1u, table.GetInputFrame());
    // Reads the slots directly, so it also covers those that never held a touch.
    for (int slot = 0; slot < TouchTable::kSlots; ++slot)
    {
        SCOPED_TRACE(slot);
        EXPECT_EQ(kTouchCanceled, table.GetSlotPhase(slot));
    }
    EXPECT_EQ(0, table.GetActiveTouchCount());
    // Touch 1 had begun but not been reported when the reset came. Closing a frame afterwards
    // shows that no trace of it is left to report.
    table.EndTouchFrame();
    EXPECT_EQ(0, table.GetTouchCount());
    float x, y, z;
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(0.0f, y);
    EXPECT_EQ(0.0f, z);
    EXPECT_TRUE(table.GetFrameSamples().empty());
}

// The timestamps 10.0, 10.25 and 10.75 must give 0, 0.25 and 0.5. The last delta reaches over the
// frame's end, so the previous timestamp has to outlive the emptied array.
TEST(AccelerationQueue, TheFirstSampleHasNoDeltaAndANewFrameEmptiesTheArrayButMeasuresFromTheLastSample)
{
    TouchTable table;
    table.PushAccelerationSample(0.1f, 0.2f, 0.3f, 10.0);
    table.PushAccelerationSample(0.4f, 0.5f, 0.6f, 10.25);
    std::vector<TouchTable::AccelerationSample> samples = table.GetFrameSamples();
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(0.0f, samples[0].deltaTime) << "the very first sample";
    EXPECT_FLOAT_EQ(0.25f, samples[1].deltaTime);
    table.EndTouchFrame();
    EXPECT_EQ(2u, table.GetFrameSamples().size()) << "the array empties at the next push, not at the frame's end";
    table.PushAccelerationSample(0.7f, 0.8f, 0.9f, 10.75);
    samples = table.GetFrameSamples();
    ASSERT_EQ(1u, samples.size());
    EXPECT_FLOAT_EQ(0.5f, samples[0].deltaTime) << "from the previous frame's last sample";
    float x, y, z;
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(0.7f, x);
    EXPECT_EQ(0.8f, y);
    EXPECT_EQ(0.9f, z);
    // A reset puts the device at rest but keeps the last timestamp.
    table.ResetAccelerationQueue();
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(0.0f, x);
    table.PushAccelerationSample(0, 0, -1, 11.0);
    // 11.0 - 10.75 = 0.25. Reading it at index 0 also shows that the reset emptied the array,
    // since the sample from 10.75 would otherwise still be first with 0.5.
    EXPECT_FLOAT_EQ(0.25f, table.GetFrameSamples()[0].deltaTime);
}

TEST(AccelerationQueue, WithoutAClosedFrameTheArrayKeepsTheLast256AndTheLastSampleExact)
{
    // A paused engine closes no input frame while the sensor goes on.
    TouchTable table;
    // Pushes far past the bound without closing a frame, which is what would otherwise empty the
    // array.
    for (int i = 1; i <= 10000; ++i)
        table.PushAccelerationSample(float(i), -float(i), 0.5f, 100.0 + i * 0.01);
    const std::vector<TouchTable::AccelerationSample> samples = table.GetFrameSamples();
    ASSERT_EQ(size_t(TouchTable::kMaxFrameSamples), samples.size());
    EXPECT_EQ(256, TouchTable::kMaxFrameSamples);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        // 256 samples remain of 10000, so index 0 holds sample 10000 - 255 = 9745 and index 255
        // holds sample 10000.
        EXPECT_EQ(float(10000 - 255 + int(i)), samples[i].x) << "the oldest give way, in order";
        // Holds for index 0 as well: its delta was measured from sample 9744 when it was pushed,
        // before that one gave way.
        EXPECT_NEAR(0.01f, samples[i].deltaTime, 1e-4f);
    }
    float x, y, z;
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(10000.0f, x);
    EXPECT_EQ(-10000.0f, y);
    EXPECT_EQ(0.5f, z);
}

// Run under TSAN=1: the sensor threads and the main thread meet only under the queue's mutex.
TEST(AccelerationQueue, FourThreadsPushWhileTheMainThreadResetsAndClosesFrames)
{
    // Declared before the threads that use it by reference; they are joined before it goes out of
    // scope.
    TouchTable table;
    std::atomic<bool> stop{false};
    std::atomic<int> pushed{0};
    std::vector<std::thread> sensors;
    for (int t = 0; t < 4; ++t)
        sensors.emplace_back([&, t] {
            // Runs until told to stop but for at least 1000 pushes, so the total has a firm lower
            // bound even if the main thread finishes first. The break below caps a thread that is
            // never told to stop.
            for (int i = 1; !stop.load() || i <= 1000; ++i)
            {
                // z is 1 from all four threads, so a reader may see 1 or, after a reset, 0. The
                // threads' timestamps interleave, so time may also run backwards here.
                table.PushAccelerationSample(float(t), float(i), 1.0f, double(i) * 0.001);
                pushed.fetch_add(1);
                if (i > 100000)
                    break;
            }
        });
    // Rounds alternate between a reset, a frame close and neither, so reads also happen while
    // samples just pile up.
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 3 == 0)
            table.ResetAccelerationQueue();
        else if (i % 3 == 1)
            table.EndTouchFrame();
        const std::vector<TouchTable::AccelerationSample> samples = table.GetFrameSamples();
        // EXPECT rather than ASSERT: leaving early would destroy threads that are still joinable,
        // which ends the process.
        EXPECT_LE(samples.size(), size_t(TouchTable::kMaxFrameSamples));
        float x, y, z;
        table.GetAcceleration(x, y, z);
        EXPECT_TRUE(z == 0.0f || z == 1.0f) << "a sample is read whole";
    }
    // Must come before the joins, or the main thread would wait for the sensors to reach their
    // cap.
    stop = true;
    for (std::thread& sensor : sensors)
        sensor.join();
    // Four threads with at least 1000 pushes each.
    EXPECT_GE(pushed.load(), 4000);
    // No thread pushes z = 2, so reading 2 proves that the queue still takes samples after the
    // contention.
    table.PushAccelerationSample(0, 0, 2.0f, 1000.0);
    float x, y, z;
    table.GetAcceleration(x, y, z);
    EXPECT_EQ(2.0f, z);
}

// Orientation 2 negates x and y, 3 gives (-y, x) and 4 gives (y, -x); 1 and values outside 1 to 4
// change nothing. For (0.25, -0.5), orientation 3 gives (0.5, 0.25) and 4 gives (-0.5, -0.25).
TEST(MotionSensors, SamplesAreTurnedToTheInterfaceOrientation)
{
    const struct
    {
        int orientation;
        float x, y;
        float expectedX, expectedY;
    } cases[] = {
        {1, 1, 0, 1, 0},   {1, 0.25f, -0.5f, 0.25f, -0.5f},
        {2, 1, 0, -1, 0},  {2, 0.25f, -0.5f, -0.25f, 0.5f},
        {3, 1, 0, 0, 1},   {3, 0.25f, -0.5f, 0.5f, 0.25f},
        {4, 1, 0, 0, -1},  {4, 0.25f, -0.5f, -0.5f, -0.25f},
        {0, 0.25f, -0.5f, 0.25f, -0.5f}, {5, 0.25f, -0.5f, 0.25f, -0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " x " + std::to_string(c.x) + " y " +
                     std::to_string(c.y));
        TouchTable table;
        MotionSensors sensors(table);
        sensors.SetInterfaceOrientation(c.orientation);
        sensors.QueueAccelerometerSample(c.x, c.y, -0.75f, 1.0);
        float x, y, z;
        table.GetAcceleration(x, y, z);
        // Exact comparison works because turning just swaps and negates; a negated 0 is -0, which
        // compares equal to 0.
        EXPECT_EQ(c.expectedX, x);
        EXPECT_EQ(c.expectedY, y);
        EXPECT_EQ(-0.75f, z) << "z is never turned";
        // A tilt given as the game should see it reaches the game as given.
        sensors.Start(60, MotionSensors::kSampleOnFrame);
        // Unlike QueueAccelerometerSample, which takes device axes, SetTilt takes the axes of the
        // game. The checks below therefore expect c.x and c.y, not the turned values.
        sensors.SetTilt(c.x, c.y, 0.5f);
        sensors.SampleFromFrame(2.0);
        table.GetAcceleration(x, y, z);
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
        EXPECT_EQ(0.5f, z);
    }
}

// The interval is 1 / frequency. A frequency below 1 gives interval 0 and a sensor that does not
// run, so -5 behaves like 0.
TEST(MotionSensors, TheFrequencySetsTheIntervalAndZeroLeavesTheDeviceAtRest)
{
    const struct
    {
        int frequency;
        double interval;
    } cases[] = {{60, 1.0 / 60.0}, {100, 0.01}, {1, 1.0}, {0, 0.0}, {-5, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        TouchTable table;
        MotionSensors sensors(table);
        sensors.Start(c.frequency, MotionSensors::kSampleOnFrame);
        EXPECT_DOUBLE_EQ(c.interval, sensors.GetUpdateInterval());
        EXPECT_EQ(c.frequency >= 1, sensors.IsAccelerometerRunning());
        sensors.SetTilt(0.5f, 0.25f, -1.0f);
        for (int frame = 1; frame <= 3; ++frame)
        {
            // Headless runs repeat because each frame takes exactly one sample, on the frame clock.
            sensors.SampleFromFrame(frame * 0.02);
            const std::vector<TouchTable::AccelerationSample> samples = table.GetFrameSamples();
            // The count stays at 1 instead of growing because closing the frame makes the next
            // push start a new array.
            ASSERT_EQ(c.frequency >= 1 ? 1u : 0u, samples.size()) << "frame " << frame;
            if (!samples.empty())
            {
                // Samples come at 0.02, 0.04 and 0.06, so the deltas are 0, 0.02 and 0.02.
                EXPECT_FLOAT_EQ(frame == 1 ? 0.0f : 0.02f, samples[0].deltaTime);
            }
            table.EndTouchFrame();
        }
        float x, y, z;
        table.GetAcceleration(x, y, z);
        if (c.frequency >= 1)
        {
            EXPECT_EQ(0.5f, x);
        }
        else
        {
            // The tilt was set to 0.5 above, but without a running sensor it never reaches the
            // table.
            EXPECT_EQ(0.0f, x);
            EXPECT_EQ(0.0f, y);
            EXPECT_EQ(0.0f, z);
            EXPECT_TRUE(table.GetFrameSamples().empty()) << "no sample arrives";
        }
        // Also called for sensors that never started, which must be harmless.
        sensors.Stop();
        EXPECT_FALSE(sensors.IsAccelerometerRunning());
    }
}

TEST(MotionSensors, TheSensorThreadPushesTheTiltUntilStopped)
{
    TouchTable table;
    MotionSensors sensors(table);
    sensors.SetInterfaceOrientation(4);
    // Set before Start, so that the thread's very first sample already carries x = 0.5; the check
    // on all samples below depends on it.
    sensors.SetTilt(0.5f, 0.0f, 0.0f);
    sensors.Start(200, MotionSensors::kSampleOnThread);
    sensors.SampleFromFrame(1.0); // a threaded sensor takes no frame samples
    // Wait for a few samples (bounded), tilting and turning from the main thread meanwhile.
    size_t seen = 0;
    // Waits at most about 400 x 5 ms = 2 s. No frame is closed meanwhile, so the samples add up in
    // one array until four are there.
    for (int i = 0; i < 400 && seen < 4; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // y switches between 0 and 0.25 while x stays, so samples may hold either y but a single
        // x.
        sensors.SetTilt(0.5f, float(i % 2) * 0.25f, 0.0f);
        seen = table.GetFrameSamples().size();
    }
    // Comes before the final read, so the array can no longer change while it is checked.
    sensors.Stop();
    const std::vector<TouchTable::AccelerationSample> samples = table.GetFrameSamples();
    ASSERT_GE(samples.size(), 4u);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(0.5f, samples[i].x) << "the game sees the tilt it was given";
        EXPECT_TRUE(samples[i].y == 0.0f || samples[i].y == 0.25f);
        // The first sample is left out because it has no predecessor and its delta is 0.
        if (i > 0)
        {
            EXPECT_GT(samples[i].deltaTime, 0.0f) << "stamped on the monotonic clock";
        }
    }
    // Stop joined the sensor thread: the sensor reads as stopped, and a frame's sampling adds
    // nothing to what had arrived.
    EXPECT_FALSE(sensors.IsAccelerometerRunning());
    sensors.SampleFromFrame(2.0);
    EXPECT_EQ(samples.size(), table.GetFrameSamples().size());
}
