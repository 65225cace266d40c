// An animation scene run by the real `mirel`, headless: an Animation plays a data-built clip
// (position, rotation, a script field and an event) and its script cross-fades to a second clip
// at frame 30. The script logs each frame's time and the animated values after the animation
// step; the test replays the two states' times and weights from those times and checks every
// value against the clips' curves.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Frame
{
    int number = 0;
    double time = 0.0;
    float x = 0, rotationY = 0, rotationW = 0, value = 0;
    bool bouncePlaying = false;
};

struct Log
{
    double start = NAN;
    double crossFade = NAN;
    std::vector<double> events;
    std::vector<Frame> frames;
};

Log ParseLog(const std::string& output)
{
    Log log;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        std::istringstream fields(line);
        std::string tag, kind;
        if (!(fields >> tag >> kind) || tag != "AnimationProbe")
            continue;
        if (kind == "start")
            fields >> log.start;
        else if (kind == "crossfade")
            fields >> log.crossFade;
        else if (kind == "event")
        {
            double time = NAN;
            fields >> time;
            log.events.push_back(time);
        }
        else if (kind == "frame")
        {
            Frame frame;
            int playing = 0;
            if (fields >> frame.number >> frame.time >> frame.x >> frame.rotationY >> frame.rotationW >> frame.value >> playing)
            {
                frame.bouncePlaying = playing != 0;
                log.frames.push_back(frame);
            }
        }
    }
    return log;
}

// One state as the scene plays it: weight and fades by the rules of the animation states, in
// single precision as the engine keeps them. Times are in seconds.
struct StateModel
{
    float length;       // the clip's range stop (its range starts at 0)
    double time = 0.0;
    float weight = 0.0f;
    float rate = 0.0f;
    float target = 0.0f;
    float fadeOutLength = 0.0f;
    bool enabled = false, fading = false, stopWhenFaded = false, autoFadeStarted = false;
    bool justStopped = false;
    double stopTime = 0.0;

    explicit StateModel(float clipLength) : length(clipLength) {}

    void FadeTo(float to, float seconds, bool stop)
    {
        rate = (to - weight) / seconds;
        target = to;
        fading = true;
        stopWhenFaded = stop;
        autoFadeStarted = false;
    }
    void Step(float dt)
    {
        weight += rate * dt;
        if ((rate > 0.0f && weight > target) || (rate <= 0.0f && weight < target))
        {
            weight = target;
            fading = false;
            autoFadeStarted = false;
            if (stopWhenFaded)
            {
                enabled = false;
                justStopped = true;
                stopTime = time;
            }
        }
    }
    void Update(float delta)
    {
        justStopped = false;
        if (!enabled)
            return;
        time += delta;
        if (!autoFadeStarted)
        {
            const double overshoot = time - (double(length) - fadeOutLength);
            if (overshoot > 0.0)
            {
                FadeTo(0.0f, fadeOutLength, true);
                autoFadeStarted = true;
                Step(float(overshoot));
            }
        }
        if (fading)
            Step(delta);
    }
};

// The clips of the scene (Tests/Fixtures/Scenes/AnimationPlay), evaluated at a clamped time.
const float kHalf = std::sqrt(0.5f);
struct Values
{
    double x, qy, qw, value;
};
Values Bounce(double t)
{
    t = std::clamp(t, 0.0, 4.0);
    return {0.5 * t, kHalf * t / 4.0, 1.0 + (kHalf - 1.0) * t / 4.0, t};
}
Values Slide(double t)
{
    t = std::clamp(t, 0.0, 2.0);
    return {5.0 - t, kHalf, kHalf, 10.0 + t};
}
} // namespace

TEST(AnimationScene, CrossFadedClipsDriveTheirTargetsAsTheirCurvesSayAndTheEventFiresOnce)
{
    const MirelRun run = RunTestSceneHeadless("AnimationPlay", 70);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;

    const Log log = ParseLog(run.output);
    ASSERT_FALSE(std::isnan(log.start)) << run.output;
    ASSERT_FALSE(std::isnan(log.crossFade)) << run.output;
    ASSERT_GE(log.frames.size(), 60u) << run.output;

    StateModel bounce(4.0f), slide(2.0f);
    bounce.enabled = true;
    bounce.weight = 1.0f;
    double bounceLast = log.start, slideLast = 0.0;
    bool crossFaded = false;
    int eventFrame = -1;
    for (const Frame& frame : log.frames)
    {
        SCOPED_TRACE(::testing::Message() << "frame " << frame.number << " at " << frame.time);
        if (frame.number == 30)
        {
            ASSERT_NEAR(frame.time, log.crossFade, 1e-6);
            // The cross-fade of 0.5 s: the new state starts from now, the old fades from its last update.
            slide.enabled = true;
            slide.FadeTo(1.0f, 0.5f, false);
            slide.fadeOutLength = 0.5f;
            slideLast = frame.time;
            bounce.FadeTo(0.0f, 0.5f, true);
            crossFaded = true;
        }
        const double bounceBefore = bounce.time;
        bounce.Update(float(frame.time - bounceLast));
        bounceLast = frame.time;
        if (crossFaded)
        {
            slide.Update(float(frame.time - slideLast));
            slideLast = frame.time;
        }
        if (eventFrame < 0 && bounceBefore < 0.25 && bounce.time >= 0.25)
            eventFrame = frame.number;

        // Weights of the contributing states, normalised; a state that stopped this frame is
        // sampled once more at its stop time with a weight just above the threshold.
        struct Contribution
        {
            Values values;
            float weight;
        };
        std::vector<Contribution> contributions;
        auto add = [&](const StateModel& state, Values (*curves)(double)) {
            if (state.justStopped)
                contributions.push_back({curves(state.stopTime), 0.0001001f});
            else if (state.enabled && state.weight > 0.0001f)
                contributions.push_back({curves(state.time), state.weight});
        };
        add(bounce, &Bounce);
        add(slide, &Slide);
        EXPECT_EQ(frame.bouncePlaying, bounce.enabled);
        if (contributions.empty())
            continue; // nothing sampled: the values stay
        double total = 0.0;
        for (const Contribution& c : contributions)
            total += c.weight;
        Values expected{0, 0, 0, 0};
        for (const Contribution& c : contributions)
        {
            const double w = c.weight / total;
            expected.x += w * c.values.x;
            expected.qy += w * c.values.qy;
            expected.qw += w * c.values.qw;
            expected.value += w * c.values.value;
        }
        const double length = std::sqrt(expected.qy * expected.qy + expected.qw * expected.qw);
        EXPECT_NEAR(frame.x, expected.x, 1e-4);
        EXPECT_NEAR(frame.rotationY, expected.qy / length, 1e-4);
        EXPECT_NEAR(frame.rotationW, expected.qw / length, 1e-4);
        EXPECT_NEAR(frame.value, expected.value, 1e-4);
    }
    EXPECT_FALSE(bounce.enabled) << "the old clip has faded out and stopped";

    ASSERT_EQ(log.events.size(), 1u) << run.output;
    ASSERT_GT(eventFrame, 0);
    EXPECT_NEAR(log.events[0], log.frames[size_t(eventFrame - 1)].time, 1e-6) << "fired in the update that passed it";
}
