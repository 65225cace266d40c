// The kit's 3D placement and DSP chains on the step-locked no-sound output: the constant-power
// pan, what the 3D update computes on the caller's thread, and units chained on groups, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"

namespace
{
// Plays a constant 0.5 signal on a step-locked system and reads the gains straight off the
// rendered samples. Kit3DTest starts the system and holds the sound; a 3D test places a paused
// channel with Play3D, resumes it, calls update to have the 3D values worked out, and then
// renders. Callbacks report back through globals or through the UnitRecord given as a unit's user
// data. Quantised16 gives the value a sample has after its trip through 16 bits, and the expected
// levels are built on it.
float Quantised16(float x)
{
    return float(int16_t(std::lround(std::min(1.0f, std::max(-1.0f, x)) * 32767.0f))) / 32768.0f;
}

// 0.5 * 32767 = 16383.5 rounds away from zero to 16384, and 16384 / 32768 is 0.5 exactly.
const float kHalf = Quantised16(0.5f);

// What a test callback saw: its threads and a fixed answer.
std::vector<std::thread::id> gRolloffThreads;
float gRolloffAnswer = 1.0f;
// SetUp does not reset this one, so it means something only after an update in the same test has
// called the callback.
float gRolloffDistance = -1.0f;

// Records without a lock, which is enough as long as the kit calls it from the updating thread
// alone. The answer ignores the distance, so a test can tell this gain from the built-in falloff.
float RecordingRolloff(FMOD::Channel*, float distance)
{
    gRolloffThreads.push_back(std::this_thread::get_id());
    gRolloffDistance = distance;
    return gRolloffAnswer;
}

// A unit's read that scales, offsets or records; the record is the unit's user data.
struct UnitRecord
{
    // The defaults pass the input through, so a test sets just the factor it is after. The count
    // and the thread are plain fields written during the mix; tests read them once the render has
    // returned.
    float scale = 1.0f;
    float offset = 0.0f;
    int calls = 0;
    std::thread::id thread;
};

// Scales before it adds the offset, over length frames of inChannels interleaved samples. The unit
// holds the record's address, so the record must outlive the unit's last read.
FMOD::RESULT AffineRead(FMOD::DSP* dsp, float* in, float* out, unsigned length, int inChannels, int)
{
    void* user = nullptr;
    dsp->getUserData(&user);
    UnitRecord& record = *static_cast<UnitRecord*>(user);
    ++record.calls;
    record.thread = std::this_thread::get_id();
    for (size_t i = 0; i < size_t(length) * size_t(inChannels); ++i)
        out[i] = in[i] * record.scale + record.offset;
    return FMOD::OK;
}

class Kit3DTest : public ::testing::Test
{
protected:
    // Clears leftover faults first, as an armed one could fail the calls below, and picks the
    // output and the stepping before init starts the system.
    void SetUp() override
    {
        AudioKit::ClearFaults();
        gRolloffThreads.clear();
        gRolloffAnswer = 1.0f;
        ASSERT_EQ(FMOD::OK, FMOD::System_Create(&m_System));
        ASSERT_EQ(FMOD::OK, m_System->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
        ASSERT_EQ(FMOD::OK, m_System->setStepLocked(true));
        ASSERT_EQ(FMOD::OK, m_System->init(100, 0, nullptr));
        ASSERT_EQ(FMOD::OK, m_System->getMasterChannelGroup(&m_Master));
        // 20000 frames outlast what the tests here render from one channel, so the sound's end
        // cannot be mistaken for a gain of 0.
        std::vector<float> samples(20000, 0.5f);
        std::vector<uint8_t> bytes = AudioKit::EncodeWav16(samples.data(), samples.size(), 1, 44100);
        FMOD::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        ASSERT_EQ(FMOD::OK, m_System->createSound(reinterpret_cast<const char*>(bytes.data()),
                                                  FMOD::OPENMEMORY | FMOD::MODE_3D, &info, &m_Sound));
    }
    void TearDown() override
    {
        if (m_System)
            m_System->release();
    }
    // Starts paused so that the position and whatever the test sets next are in place before a
    // frame is mixed; the caller has to resume the channel.
    FMOD::Channel* Play3D(float x, float y, float z)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, m_Sound, true, &channel));
        FMOD::VECTOR position = {x, y, z};
        channel->set3DAttributes(&position, nullptr);
        return channel;
    }
    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD::OK, m_System->renderFrames(frames, out.data()));
        return out;
    }

    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_Master = nullptr;
    FMOD::Sound* m_Sound = nullptr;
};

// At pan p the left gain is sqrt 2 * cos((p + 1) * pi / 4) and the right one uses the sine: 1 and
// 1 in the centre, 1.414 and 0 hard left. The loudest sample is 0.5 * 1.414 = 0.707, so clipping
// does not disturb the sum.
TEST_F(Kit3DTest, ConstantPowerPanKeepsTheSumOfSquaresAtTwo)
{
    FMOD::Sound* sound2D = nullptr;
    std::vector<float> samples(2000, 0.5f);
    std::vector<uint8_t> bytes = AudioKit::EncodeWav16(samples.data(), samples.size(), 1, 44100);
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(bytes.size());
    ASSERT_EQ(FMOD::OK, m_System->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD::OPENMEMORY, &info, &sound2D));
    const double pi = 3.14159265358979323846;
    for (float pan : {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f})
    {
        SCOPED_TRACE(pan);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound2D, true, &channel));
        channel->setPan(pan);
        channel->setPaused(false);
        std::vector<float> out = Render(4);
        float left = out[0] / kHalf, right = out[1] / kHalf;
        EXPECT_NEAR(2.0f, left * left + right * right, 1e-5f);
        EXPECT_NEAR(std::sqrt(2.0) * std::cos((pan + 1.0) * pi / 4.0), left, 1e-6);
        channel->stop();
    }
}

TEST_F(Kit3DTest, TheRolloffCallbackRunsOnTheUpdatingThreadAndTheMixUsesItsValue)
{
    ASSERT_EQ(FMOD::OK, m_System->set3DRolloffCallback(&RecordingRolloff));
    gRolloffAnswer = 0.25f;
    // The source is straight ahead, so both sides keep unit pan gain and the callback's 0.25 is
    // the whole change in level.
    FMOD::Channel* channel = Play3D(0.0f, 0.0f, 3.0f);
    channel->setPaused(false);
    ASSERT_EQ(FMOD::OK, m_System->update());
    std::vector<float> out = Render(2048);
    EXPECT_FLOAT_EQ(kHalf * 0.25f, out[0]);
    EXPECT_FLOAT_EQ(kHalf * 0.25f, out[2 * 2047 + 1]);
    EXPECT_FLOAT_EQ(3.0f, gRolloffDistance);
    ASSERT_FALSE(gRolloffThreads.empty());
    for (std::thread::id id : gRolloffThreads)
        EXPECT_EQ(std::this_thread::get_id(), id) << "the mixer must never call the rolloff callback";

    // A later update is what changes the gain; mixing alone keeps the value handed over.
    gRolloffAnswer = 0.5f;
    EXPECT_FLOAT_EQ(kHalf * 0.25f, Render(16)[0]);
    m_System->update();
    EXPECT_FLOAT_EQ(kHalf * 0.5f, Render(16)[0]);
}

// The gain is the minimum distance over the distance held between minimum and maximum: 1 / 4 =
// 0.25, then 1 / 1 for a source nearer than the minimum, then 2 / 10 = 0.2 for one at 50 with a
// maximum of 10.
TEST_F(Kit3DTest, WithoutACallbackTheGainIsClampedInverseDistance)
{
    struct Case
    {
        float distance, minDistance, maxDistance, gain;
    } cases[] = {{4.0f, 1.0f, 100.0f, 0.25f}, {0.5f, 1.0f, 100.0f, 1.0f}, {50.0f, 2.0f, 10.0f, 0.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        FMOD::Channel* channel = Play3D(0.0f, 0.0f, c.distance);
        channel->set3DMinMaxDistance(c.minDistance, c.maxDistance);
        channel->setPaused(false);
        m_System->update();
        EXPECT_FLOAT_EQ(kHalf * c.gain, Render(4)[0]);
        channel->stop();
    }
}

TEST_F(Kit3DTest, PanFollowsTheListenersRightAxisBlendedByPanLevelAndSpread)
{
    // Listener at the origin looking down +z with +y up: +x is its right.
    FMOD::VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    m_System->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
    struct Case
    {
        // With a 2D pan of 0 the rows follow x * panLevel * (1 - spread / 180): 1 * 0.5 * 1 = 0.5,
        // and a spread of 360 gives -1.
        float x, z, panLevel, spread, expectedPan;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 0.0f, 1.0f},    // hard right
        {-1.0f, 0.0f, 1.0f, 0.0f, -1.0f},  // hard left
        {0.0f, 1.0f, 1.0f, 0.0f, 0.0f},    // straight ahead
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f},    // pan level 0 plays the 2D pan (centre)
        {1.0f, 0.0f, 0.5f, 0.0f, 0.5f},
        {1.0f, 0.0f, 1.0f, 180.0f, 0.0f},  // spread 180 fills both sides
        {1.0f, 0.0f, 1.0f, 360.0f, -1.0f}, // spread 360 mirrors
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z << " " << c.panLevel << " " << c.spread);
        FMOD::Channel* channel = Play3D(c.x, 0.0f, c.z);
        ASSERT_EQ(FMOD::OK, channel->set3DPanLevel(c.panLevel));
        ASSERT_EQ(FMOD::OK, channel->set3DSpread(c.spread));
        // The sources sit one unit away, so a minimum distance of 1 makes the rolloff gain 1 and
        // leaves the levels to the pan alone.
        channel->set3DMinMaxDistance(1.0f, 100.0f);
        channel->setPaused(false);
        m_System->update();
        std::vector<float> out = Render(4);
        const double angle = (double(c.expectedPan) + 1.0) * 3.14159265358979323846 / 4.0;
        EXPECT_NEAR(kHalf * std::sqrt(2.0) * std::cos(angle), out[0], 1e-5);
        EXPECT_NEAR(kHalf * std::sqrt(2.0) * std::sin(angle), out[1], 1e-5);
        channel->stop();
    }
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, Play3D(0, 0, 1)->set3DPanLevel(1.5f));
}

// The source lies on +z, so at level 1 the factor is (340 + listenerSpeed) / (340 + sourceSpeed):
// a source speed of -34 gives 340 / 306, about 1.11. At level 0 the speeds have no effect.
TEST_F(Kit3DTest, DopplerShiftsTheRateByTheVelocitiesAlongTheLine)
{
    struct Case
    {
        float sourceSpeed, listenerSpeed, level, factor;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f},
        {34.0f, 0.0f, 1.0f, 340.0f / 374.0f},  // the source moves away
        {-34.0f, 0.0f, 1.0f, 340.0f / 306.0f}, // the source comes closer
        {0.0f, 34.0f, 1.0f, 374.0f / 340.0f},  // the listener moves towards the source
        {34.0f, 0.0f, 0.0f, 1.0f},             // Doppler level 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceSpeed << " " << c.listenerSpeed << " " << c.level);
        // The listener's velocity belongs to the system and outlives the channels, so each case
        // sets it again, zero included.
        FMOD::VECTOR origin = {0, 0, 0}, listenerVelocity = {0, 0, c.listenerSpeed};
        m_System->set3DListenerAttributes(0, &origin, &listenerVelocity, nullptr, nullptr);
        FMOD::Channel* channel = Play3D(0.0f, 0.0f, 10.0f);
        FMOD::VECTOR velocity = {0, 0, c.sourceSpeed};
        channel->set3DAttributes(nullptr, &velocity);
        channel->set3DDopplerLevel(c.level);
        channel->setPaused(false);
        m_System->update();
        float factor = 0.0f;
        ASSERT_EQ(FMOD::OK, channel->get3DDopplerFactor(&factor));
        EXPECT_NEAR(c.factor, factor, 1e-6f);
        channel->stop();
    }
}

TEST_F(Kit3DTest, AConePointingAwayPlaysItsOutsideVolume)
{
    FMOD::Channel* channel = Play3D(0.0f, 0.0f, 1.0f);
    channel->set3DMinMaxDistance(1.0f, 100.0f);
    // The listener is at the origin and the source at z = 1, so +z points 180 degrees away from
    // the listener, outside the cone, and -z points straight at it. At the minimum distance the
    // rolloff gain is 1, which leaves the cone's volume alone.
    FMOD::VECTOR away = {0, 0, 1};
    channel->set3DConeOrientation(&away);
    ASSERT_EQ(FMOD::OK, channel->set3DConeSettings(90.0f, 180.0f, 0.5f));
    channel->setPaused(false);
    m_System->update();
    EXPECT_FLOAT_EQ(kHalf * 0.5f, Render(4)[0]);
    FMOD::VECTOR towards = {0, 0, -1};
    channel->set3DConeOrientation(&towards);
    m_System->update();
    EXPECT_FLOAT_EQ(kHalf, Render(4)[0]);
}

TEST_F(Kit3DTest, GroupChainsRunInTheOrderAddedOnTheMixerThread)
{
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createChannelGroup("chain", &group));
    UnitRecord halve, lift;
    halve.scale = 0.5f;
    lift.offset = 0.25f;
    FMOD::DSP *first = nullptr, *second = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&AffineRead, &halve, &first));
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&AffineRead, &lift, &second));
    ASSERT_EQ(FMOD::OK, group->addDSP(first));
    ASSERT_EQ(FMOD::OK, group->addDSP(second));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, m_Sound, true, &channel));
    // A 2D channel, so rolloff and 3D panning cannot change the level that reaches the chain.
    channel->setMode(FMOD::MODE_2D);
    channel->setChannelGroup(group);
    channel->setPaused(false);
    std::vector<float> out = Render(2048);
    // x 0.5 then + 0.25; the other order would give 0.375.
    EXPECT_FLOAT_EQ(kHalf * 0.5f + 0.25f, out[0]);
    EXPECT_EQ(2, halve.calls) << "one read per 1024-frame block";
    EXPECT_NE(std::this_thread::get_id(), halve.thread);

    // A bypassed unit is not read and passes its input on; a removed one is gone.
    first->setBypass(true);
    int callsBefore = halve.calls;
    EXPECT_FLOAT_EQ(kHalf + 0.25f, Render(16)[0]);
    EXPECT_EQ(callsBefore, halve.calls);
    ASSERT_EQ(FMOD::OK, second->remove());
    int count = -1;
    group->getNumDSPs(&count);
    EXPECT_EQ(1, count);
    EXPECT_FLOAT_EQ(kHalf, Render(16)[0]);
    // Adding a unit to another group moves it there.
    ASSERT_EQ(FMOD::OK, m_Master->addDSP(first));
    group->getNumDSPs(&count);
    EXPECT_EQ(0, count);
    // The group's output runs on through the master's chain, so the channel is halved again once
    // the bypass is off.
    first->setBypass(false);
    EXPECT_FLOAT_EQ(kHalf * 0.5f, Render(16)[0]);
    // This unit is still in the master's chain, and release takes it out, as the full level below
    // shows. Both units go before the records they point to leave scope.
    first->release();
    second->release();
    EXPECT_FLOAT_EQ(kHalf, Render(16)[0]);
}

TEST_F(Kit3DTest, TheMastersChainRunsWithNothingPlayingAndAPlayedUnitGenerates)
{
    UnitRecord generator;
    generator.offset = 0.125f;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&AffineRead, &generator, &unit));
    ASSERT_EQ(FMOD::OK, m_Master->addDSP(unit));
    // Silence in gives 0 * 1 + 0.125, so a level here proves that the chain ran without a channel.
    EXPECT_FLOAT_EQ(0.125f, Render(8)[0]);
    // Played on a channel, the unit leaves the chain: it sits in one place only.
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playDSP(FMOD::CHANNEL_FREE, unit, false, &channel));
    int count = -1;
    m_Master->getNumDSPs(&count);
    EXPECT_EQ(0, count);
    EXPECT_FLOAT_EQ(0.125f, Render(8)[0]);
    // Releasing the unit also ends the channel it plays on, whose handle goes stale.
    ASSERT_EQ(FMOD::OK, unit->release());
    bool playing = true;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    EXPECT_EQ(0.0f, Render(8)[0]);
}
} // namespace
