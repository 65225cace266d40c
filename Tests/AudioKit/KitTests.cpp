// The audio kit on the step-locked no-sound output: what reaches the mix, when, and how loud.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Tests/TestSupport/UniqueTempPath.h"

namespace
{
// Drives whole audio systems without a sound device and compares rendered samples and result codes
// with exact values. KitTest owns a step-locked system whose clock moves on when frames are
// rendered, so CreateFromMemory, Start and Render give repeatable output. Held readers and units
// block the kit's stream or mixer thread on purpose, to show which calls wait for them and which
// do not. The capture tests build their own systems and put the environment variable or the fixed
// frame time in place before init. Ramp supplies changing samples, so a shifted or repeated block
// is noticed.
std::vector<float> Ramp(size_t samples, float step = 1.0f / 1024.0f)
{
    std::vector<float> values(samples);
    // With the default step one period of 2048 samples runs from -1 up to 1023 / 1024, and sample
    // 1024 is 0.
    for (size_t i = 0; i < samples; ++i)
        values[i] = float(int(i % 2048) - 1024) * step;
    return values;
}

// What a 16-bit sample of x decodes to.
float Quantised16(float x)
{
    // Encoding scales by 32767 and decoding divides by 32768, so not every value comes back
    // unchanged: 0.5 becomes 16383.5, rounds to 16384 and returns as 0.5, but 0.75 becomes 24575
    // and returns slightly smaller. The clamp comes before the cast because int16_t holds no more
    // than 32767.
    return float(int16_t(std::lround(std::min(1.0f, std::max(-1.0f, x)) * 32767.0f))) / 32768.0f;
}

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fault switch is shared by the whole program, so a fault armed by an earlier test
        // would hit the calls below. TearDown clears it too, for the sake of tests with other
        // fixtures.
        AudioKit::ClearFaults();
        ASSERT_EQ(FMOD::OK, FMOD::System_Create(&m_System));
        ASSERT_EQ(FMOD::OK, m_System->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
        ASSERT_EQ(FMOD::OK, m_System->setStepLocked(true));
        ASSERT_EQ(FMOD::OK, m_System->init(100, 0, nullptr));
        ASSERT_EQ(FMOD::OK, m_System->getMasterChannelGroup(&m_Master));
    }
    void TearDown() override
    {
        if (m_System)
            m_System->release();
        AudioKit::ClearFaults();
    }

    // The length in info is what tells the kit how many bytes the bare pointer covers. Failure is
    // reported with EXPECT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; the test goes on, so callers that depend on the sound check it for null.
    FMOD::Sound* CreateFromMemory(const std::vector<uint8_t>& bytes, uint32_t mode)
    {
        FMOD::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->createSound(reinterpret_cast<const char*>(bytes.data()),
                                                  mode | FMOD::OPENMEMORY, &info, &sound));
        return sound;
    }
    // Moves the clock on by exactly this many frames and returns them as left and right pairs:
    // frame k is at 2 * k and 2 * k + 1.
    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD::OK, m_System->renderFrames(frames, out.data()));
        return out;
    }
    // Nothing is mixed until the next render, so a test can still set volume, pan or group after
    // Start and have them apply from the first frame.
    FMOD::Channel* Start(FMOD::Sound* sound)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
        EXPECT_EQ(FMOD::OK, channel->setPaused(false));
        return channel;
    }

    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_Master = nullptr;
};

TEST(AudioKitResultText, QuotedRowsAndUnknownCodes)
{
    // The double and trailing spaces in these texts are part of what is compared. 95 is the last
    // known code; 96 above the range and -1 below it share one text.
    struct Row
    {
        int code;
        const char* text;
    } rows[] = {
        {0, "No errors."},
        {20, "Couldn't perform seek operation.  This is a limitation of the medium (ie netstreams) or the file format. "},
        {25, "Unsupported file or audio format. "},
        {36, "An invalid object handle was used. "},
        {37, "An invalid parameter was passed to this function. "},
        {43, "Not enough memory or resources. "},
        {54, "Operation could not be performed because specified sound/DSP connection is not ready. "},
        {80, "A command issued was not supported by this object.  Possibly a plugin without certain callbacks specified. "},
        {95, "The music callback is required, but it has not been set. "},
        {96, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(row.text, FMOD::ResultText(row.code));
    }
    // Covers the codes between the quoted rows too, so a gap in the table fails with its number.
    for (int code = 1; code < 96; ++code)
        EXPECT_STRNE("Unknown error.", FMOD::ResultText(code)) << code;
}

TEST_F(KitTest, HelloWorldMonoWavSamplePlaysIntoBothSides)
{
    std::vector<float> ramp = Ramp(3000);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ramp.data(), ramp.size(), 1, 44100), FMOD::MODE_2D);
    ASSERT_NE(nullptr, sound);
    int type = 0, format = 0, channels = 0, bits = 0;
    sound->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(FMOD::SOUND_TYPE_WAV, type);
    EXPECT_EQ(FMOD::SOUND_FORMAT_PCM16, format);
    EXPECT_EQ(1, channels);
    EXPECT_EQ(16, bits);
    unsigned length = 0;
    sound->getLength(&length, FMOD::TIMEUNIT_PCM);
    EXPECT_EQ(3000u, length);

    FMOD::Channel* channel = Start(sound);
    std::vector<float> out = Render(4000);
    for (size_t i = 0; i < 3000; ++i)
    {
        // Exact equality is possible because a centred mono channel played at its own rate is
        // neither scaled nor interpolated.
        ASSERT_EQ(Quantised16(ramp[i]), out[2 * i]) << i;
        ASSERT_EQ(Quantised16(ramp[i]), out[2 * i + 1]) << i;
    }
    for (size_t i = 3000; i < 4000; ++i)
        ASSERT_EQ(0.0f, out[2 * i]);
    // The channel ended: its handle is stale now.
    bool playing = true;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->setVolume(0.5f));
}

TEST_F(KitTest, DelayedStartLandsOnTheExactDSPClockSample)
{
    std::vector<float> ones(500, 0.5f);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100), 0);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
    // The clock moves on while the channel is still paused, so from here on clock and render
    // position differ by 100.
    Render(100);
    unsigned hi = 1, lo = 0;
    m_System->getDSPClock(&hi, &lo);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(100u, lo);
    // The start time is an absolute clock value and goes in before the resume; a channel resumed
    // first would have no start time to wait for.
    ASSERT_EQ(FMOD::OK, channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 1234));
    channel->setPaused(false);
    std::vector<float> out = Render(2000);
    // Frame k of this render is DSP clock 100 + k.
    for (size_t k = 0; k < 2000; ++k)
    {
        // The 500 frames fill the clocks 1234 to 1733, which are k = 1134 to 1633. The render runs
        // on to clock 2100, so the channel has ended and its handle is stale by the query below.
        float expected = (k + 100 >= 1234 && k + 100 < 1734) ? Quantised16(0.5f) : 0.0f;
        ASSERT_EQ(expected, out[2 * k]) << k;
    }
    unsigned delayLo = 0;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &delayLo));
}

TEST_F(KitTest, GroupVolumesMultiplyUpToTheMasterAndPanSilencesOneSide)
{
    std::vector<float> ones(1000, 0.5f);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100), 0);
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createChannelGroup("outer", &outer));
    ASSERT_EQ(FMOD::OK, m_System->createChannelGroup("inner", &inner));
    ASSERT_EQ(FMOD::OK, outer->addGroup(inner));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, inner->addGroup(outer)) << "a cycle must be refused";
    outer->setVolume(0.5f);
    inner->setVolume(0.25f);
    m_Master->setVolume(2.0f);
    FMOD::Channel* channel = Start(sound);
    channel->setChannelGroup(inner);
    channel->setVolume(0.8f);
    channel->setPan(-1.0f);
    std::vector<float> out = Render(10);
    // Constant power: a hard pan plays sqrt 2 on its side.
    float expected = Quantised16(0.5f) * 0.8f * 0.25f * 0.5f * 2.0f * float(std::sqrt(2.0));
    // The volumes of the channel and of all three groups multiply: 0.5 * 0.8 * 0.25 * 0.5 * 2 =
    // 0.1, and times 1.414 that is about 0.141. The order of the setters does not matter, as
    // nothing was mixed in between.
    EXPECT_FLOAT_EQ(expected, out[0]);
    EXPECT_EQ(0.0f, out[1]);
    // Releasing a group moves its channels to the master.
    ASSERT_EQ(FMOD::OK, inner->release());
    FMOD::ChannelGroup* group = nullptr;
    channel->getChannelGroup(&group);
    EXPECT_EQ(m_Master, group);
}

// Sources that add up past full scale leave the mixer clipped at +-1, whatever the sign; what
// stays within it is untouched.
TEST_F(KitTest, TheMixersOutputNeverExceedsFullScale)
{
    std::vector<float> loud(200, 0.75f), low(200, -0.75f);
    FMOD::Sound* up = CreateFromMemory(AudioKit::EncodeWav16(loud.data(), loud.size(), 1, 44100), 0);
    FMOD::Sound* down = CreateFromMemory(AudioKit::EncodeWav16(low.data(), low.size(), 1, 44100), 0);
    Start(up);
    Start(up);
    std::vector<float> out = Render(100);
    // A centred mono source plays at unit gain on both sides: 1.5 before the output stage.
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(1.0f, out[1]);
    // Plays out the remaining 100 of the 200 frames, so that the positive sounds are gone before
    // the negative ones start; three of those add up to about -2.25.
    Render(100);
    Start(down);
    Start(down);
    Start(down);
    out = Render(10);
    EXPECT_EQ(-1.0f, out[0]);
    EXPECT_EQ(-1.0f, out[1]);
    Render(200);
    FMOD::Channel* quiet = Start(up);
    quiet->setVolume(0.5f);
    out = Render(10);
    EXPECT_FLOAT_EQ(Quantised16(0.75f) * 0.5f, out[0]);
}

TEST_F(KitTest, LoopingSampleWrapsAndHalfRateInterpolates)
{
    std::vector<float> values = {0.0f, 0.25f, 0.5f, 0.75f};
    std::vector<uint8_t> bytes = AudioKit::EncodeWav16(values.data(), values.size(), 1, 44100);
    FMOD::Sound* sound = CreateFromMemory(bytes, FMOD::LOOP_NORMAL);
    FMOD::Channel* channel = Start(sound);
    channel->setMode(FMOD::LOOP_NORMAL);
    std::vector<float> out = Render(10);
    // From frame 4 on the samples come from the wrap, with no silent frame between one pass and
    // the next.
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(Quantised16(values[k % 4]), out[2 * k]) << k;
    channel->stop();

    channel = Start(sound);
    channel->setMode(FMOD::LOOP_OFF);
    // Half the sound's rate moves the read position by half a sample a frame: frame 1 lies between
    // 0 and 0.25 and plays their mean, 0.125, and frame 2 lands on sample 1.
    channel->setFrequency(22050.0f);
    out = Render(6);
    EXPECT_EQ(Quantised16(0.0f), out[0]);
    EXPECT_FLOAT_EQ((Quantised16(0.0f) + Quantised16(0.25f)) * 0.5f, out[2]);
    EXPECT_EQ(Quantised16(0.25f), out[4]);
}

TEST_F(KitTest, LockWrapsAroundToTheStartAndUnlockReachesTheMix)
{
    std::vector<float> zeros(100, 0.0f);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(zeros.data(), zeros.size(), 1, 44100), 0);
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    // The sound is 100 frames of 2 bytes, 200 bytes in all. Asking for 40 from byte 180 gives 20
    // up to the end and 20 from the start, which are the frames 90 to 99 and 0 to 9.
    ASSERT_EQ(FMOD::OK, sound->lock(180, 40, &p1, &p2, &l1, &l2));
    EXPECT_EQ(20u, l1);
    EXPECT_EQ(20u, l2);
    int16_t value = 16384;
    for (unsigned i = 0; i < l1; i += 2)
        std::memcpy(static_cast<uint8_t*>(p1) + i, &value, 2);
    for (unsigned i = 0; i < l2; i += 2)
        std::memcpy(static_cast<uint8_t*>(p2) + i, &value, 2);
    // Takes back the pointers and lengths that lock returned, both parts of them, as the second
    // describes the wrapped piece.
    ASSERT_EQ(FMOD::OK, sound->unlock(p1, p2, l1, l2));
    Start(sound);
    std::vector<float> out = Render(100);
    EXPECT_EQ(0.5f, out[0]);
    EXPECT_EQ(0.5f, out[2 * 9]);
    EXPECT_EQ(0.0f, out[2 * 10]);
    EXPECT_EQ(0.5f, out[2 * 99]);
    // Byte 200 is one past the last, so a lock that starts there is refused instead of wrapping.
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, sound->lock(200, 2, &p1, &p2, &l1, &l2));
}

TEST_F(KitTest, MemoryStreamPlaysTheSameFramesAsTheSample)
{
    std::vector<float> ramp = Ramp(20000);
    std::vector<uint8_t> bytes = AudioKit::EncodeWav16(ramp.data(), ramp.size(), 1, 44100);
    FMOD::Sound* stream = CreateFromMemory(bytes, FMOD::CREATESTREAM);
    ASSERT_NE(nullptr, stream);
    uint32_t mode = 0;
    stream->getMode(&mode);
    EXPECT_NE(0u, mode & FMOD::CREATESTREAM);
    Start(stream);
    std::vector<float> out = Render(21000);
    // A block that the stream delivered twice, late or not at all would shift the ramp and fail
    // here with its frame number.
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(Quantised16(ramp[i]), out[2 * i]) << i;
    EXPECT_EQ(0.0f, out[2 * 20500]);
    void *p1, *p2;
    unsigned l1, l2;
    EXPECT_EQ(FMOD::ERR_UNSUPPORTED, stream->lock(0, 2, &p1, &p2, &l1, &l2));
}

std::thread::id gReaderThread;
int gReaderCalls = 0;
// Fills the whole request with one value. It counts bytes / 4 floats, so a sound that uses it has
// to be created as SOUND_FORMAT_PCMFLOAT.
FMOD::RESULT CountingReader(FMOD::Sound*, void* data, unsigned bytes)
{
    gReaderThread = std::this_thread::get_id();
    float* out = static_cast<float*>(data);
    for (unsigned i = 0; i < bytes / 4; ++i)
        out[i] = 0.125f;
    ++gReaderCalls;
    return FMOD::OK;
}

TEST_F(KitTest, UserStreamReadsOnTheStreamThread)
{
    gReaderCalls = 0;
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 2;
    info.defaultfrequency = 44100;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    // The length is in bytes: 2 channels * 4 bytes * 10000 frames. Frame 9999 is therefore the
    // last with sound, and frame 10200 is silent.
    info.length = 2 * 4 * 10000;
    info.pcmreadcallback = &CountingReader;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createSound(nullptr, FMOD::OPENUSER | FMOD::CREATESTREAM, &info, &sound));
    Start(sound);
    std::vector<float> out = Render(10500);
    EXPECT_EQ(0.125f, out[0]);
    EXPECT_EQ(0.125f, out[2 * 9999 + 1]);
    EXPECT_EQ(0.0f, out[2 * 10200]);
    EXPECT_GT(gReaderCalls, 0);
    EXPECT_NE(std::this_thread::get_id(), gReaderThread);
}

// A reader the stream thread is inside when its sound is released: release returns only after
// the read has come back, so whatever the reader uses may be freed at once.
std::atomic<int> gHeldReaderState{0}; // 1 inside the read, 2 returned
std::atomic<bool> gReleaseHeldReader{false};
// Has no time limit of its own: the calling thread stays in here until another one sets the flag.
FMOD::RESULT HeldReader(FMOD::Sound*, void* data, unsigned bytes)
{
    gHeldReaderState = 1;
    while (!gReleaseHeldReader)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::memset(data, 0, bytes);
    // Set after the buffer has been written, so 2 means that this read touches data no more.
    gHeldReaderState = 2;
    return FMOD::OK;
}

TEST_F(KitTest, ReleasingAStreamWaitsForTheReadInProgress)
{
    // Reset before the sound exists, because the stream thread may call the reader as soon as
    // there is a stream.
    gHeldReaderState = 0;
    gReleaseHeldReader = false;
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    info.length = 4 * 44100;
    info.pcmreadcallback = &HeldReader;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createSound(nullptr, FMOD::OPENUSER | FMOD::CREATESTREAM, &info, &sound));
    Start(sound);
    // Waits up to 5000 sleeps of at least 1 ms. The release has to happen with a read under way,
    // or it would have nothing to wait for.
    for (int i = 0; i < 5000 && gHeldReaderState != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(1, gHeldReaderState.load()) << "the stream thread never entered the reader";

    // This thread is about to block in release, so another one has to let the reader go. The 50 ms
    // give release time to be waiting by then.
    std::thread letGo([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gReleaseHeldReader = true;
    });
    EXPECT_EQ(FMOD::OK, sound->release());
    // Taken before the join: a release that came back early would leave 1 here, while after the
    // join the reader might have finished anyway.
    const int stateAtReturn = gHeldReaderState;
    letGo.join();
    EXPECT_EQ(2, stateAtReturn);
}

// A unit whose read holds the mixer thread until the test lets it go (or a generous bound runs
// out, so that a broken kit fails the test instead of hanging it).
struct HeldUnit
{
    // Counters rather than flags, so a test can also see that a unit was not read a second time.
    std::atomic<int> entered{0};
    std::atomic<int> returned{0};
    std::atomic<bool> letGo{false};
};

// Passes its input through once it is let go. The 30 seconds run from the entry and exceed the 10
// that the tests allow the kit's calls, so a call blocked by this read shows as a timeout before
// the read gives up by itself.
FMOD::RESULT HeldUnitRead(FMOD::DSP* dsp, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* user = nullptr;
    dsp->getUserData(&user);
    HeldUnit& unit = *static_cast<HeldUnit*>(user);
    ++unit.entered;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!unit.letGo && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::copy_n(in, size_t(length) * size_t(inChannels), out);
    ++unit.returned;
    return FMOD::OK;
}

// Polls until the counter reaches atLeast or the limit runs out. Comparing with >= accepts a
// counter that has already moved on, and the last look after the loop catches a change made during
// the final sleep. The steady clock keeps the limit independent of changes to the system time.
bool WaitUntilFor(const std::atomic<int>& value, int atLeast, std::chrono::milliseconds limit)
{
    const auto bound = std::chrono::steady_clock::now() + limit;
    while (value.load() < atLeast && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() >= atLeast;
}

bool WaitUntil(const std::atomic<int>& value, int atLeast)
{
    return WaitUntilFor(value, atLeast, std::chrono::milliseconds(10000));
}

TEST_F(KitTest, KitCallsCompleteWhileAUnitsReadIsHeld)
{
    HeldUnit unit;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&HeldUnitRead, &unit, &dsp));
    ASSERT_EQ(FMOD::OK, m_Master->addDSP(dsp));
    std::vector<float> ones(4096, 0.5f);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100), 0);
    FMOD::Channel* channel = Start(sound);

    // The render blocks until the unit's read returns, so it needs a thread of its own.
    std::thread mixer([&] { m_System->renderFrames(256, nullptr); });
    // An ASSERT would return with mixer still joinable, and destroying a joinable std::thread
    // terminates the program. This path therefore lets the unit go and joins before it returns.
    if (!WaitUntil(unit.entered, 1))
    {
        ADD_FAILURE() << "the mixer never reached the unit";
        unit.letGo = true;
        mixer.join();
        return;
    }

    // What the main thread does in a frame while a script filter runs (or waits for a collection).
    std::future<bool> calls = std::async(std::launch::async, [&] {
        unsigned hi = 0, lo = 0;
        FMOD::Channel* another = nullptr;
        int playing = 0;
        return channel->setVolume(0.25f) == FMOD::OK && m_Master->setVolume(0.5f) == FMOD::OK &&
               m_System->getDSPClock(&hi, &lo) == FMOD::OK && m_System->getChannelsPlaying(&playing) == FMOD::OK &&
               m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &another) == FMOD::OK &&
               m_System->update() == FMOD::OK;
    });
    // This works because the task was launched with launch::async: a deferred one would not start
    // before get, and the wait would report deferred instead of ready.
    const bool completed = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Read before the unit is let go, so 0 means that the calls came back during the read and not
    // after it.
    const int returnedWhileCalling = unit.returned.load();
    // Comes before the expectations: whether the calls completed or not, the mixer can now be
    // joined and get can return.
    unit.letGo = true;
    mixer.join();
    EXPECT_TRUE(completed) << "a kit call waited for the unit's read";
    EXPECT_EQ(0, returnedWhileCalling) << "the read was still held when the calls came back";
    EXPECT_TRUE(calls.get());
    EXPECT_EQ(FMOD::OK, dsp->release());
}

TEST_F(KitTest, ReleasingAUnitWaitsForItsReadInProgress)
{
    HeldUnit unit;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&HeldUnitRead, &unit, &dsp));
    ASSERT_EQ(FMOD::OK, m_Master->addDSP(dsp));
    std::thread mixer([&] { m_System->renderFrames(256, nullptr); });
    if (!WaitUntil(unit.entered, 1))
    {
        ADD_FAILURE() << "the mixer never reached the unit";
        unit.letGo = true;
        mixer.join();
        return;
    }

    std::atomic<int> released{0};
    // release is expected to block until the read returns, and this thread still has to let the
    // unit go, so the release runs on another one.
    std::thread releaser([&] {
        dsp->release();
        ++released;
    });
    // Give a release that does not wait the chance to come back early.
    WaitUntilFor(released, 1, std::chrono::milliseconds(200));
    // The wait above is expected to run out; 0 here means that release was still blocked after 200
    // ms.
    const int releasedBeforeTheReadReturned = released.load();
    unit.letGo = true;
    releaser.join();
    mixer.join();
    EXPECT_EQ(0, releasedBeforeTheReadReturned);
    EXPECT_EQ(1, unit.returned.load());
    std::vector<float> out = Render(256);
    EXPECT_EQ(1, unit.entered.load()) << "a released unit is read no more";
}

TEST_F(KitTest, FaultSwitchFailsTheNamedCallOnceAndTheCallLogRecordsIt)
{
    AudioKit::RecordCalls(true);
    // The last two arguments let one call through and then fail one, which gives OK, the error and
    // OK again. The failed call is logged like the others.
    AudioKit::FailCall("ChannelGroup::setVolume", FMOD::ERR_INVALID_PARAM, 1, 1);
    EXPECT_EQ(FMOD::OK, m_Master->setVolume(1.0f));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, m_Master->setVolume(1.0f));
    EXPECT_EQ(FMOD::OK, m_Master->setVolume(1.0f));
    std::vector<std::string> log = AudioKit::TakeCallLog();
    AudioKit::RecordCalls(false);
    EXPECT_EQ((std::vector<std::string>{"ChannelGroup::setVolume", "ChannelGroup::setVolume", "ChannelGroup::setVolume"}), log);
}

TEST_F(KitTest, ChannelPoolRunsOutAtItsSize)
{
    std::vector<float> ones(100, 0.5f);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100), 0);
    FMOD::Channel* channel = nullptr;
    // Paused channels hold their slots as playing ones do, so 100 starts use up the pool size
    // given to init.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
    EXPECT_NE(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
    // The variable still held the hundredth handle before the call, so null shows that the failed
    // play overwrote it.
    EXPECT_EQ(nullptr, channel);
    // Releasing the sound stops its channels and frees their slots.
    sound->release();
    sound = CreateFromMemory(AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100), 0);
    EXPECT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &channel));
}

// A unit that passes its input through and notes the thread it read on.
struct PassThroughUnit
{
    std::atomic<int> reads{0};
    std::thread::id thread;
};

FMOD::RESULT PassThroughRead(FMOD::DSP* dsp, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* user = nullptr;
    dsp->getUserData(&user);
    PassThroughUnit& unit = *static_cast<PassThroughUnit*>(user);
    // Written before the atomic count goes up, so a thread that sees the new count also sees this
    // value.
    unit.thread = std::this_thread::get_id();
    ++unit.reads;
    std::copy_n(in, size_t(length) * size_t(inChannels), out);
    return FMOD::OK;
}

// A block without units is mixed where it is asked for and one with a unit on the mixer thread;
// both give the same samples, and a bypassed unit counts as none.
TEST_F(KitTest, BlocksWithAndWithoutUnitsMixTheSameSamples)
{
    std::vector<float> ramp = Ramp(3 * 1024);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ramp.data(), ramp.size(), 1, 44100), FMOD::LOOP_NORMAL);
    ASSERT_NE(nullptr, sound);
    PassThroughUnit unit;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&PassThroughRead, &unit, &dsp));
    Start(sound);

    // Whole blocks of the DSP buffer length, so that each block is either with or without the unit.
    std::vector<float> plain = Render(1024);
    ASSERT_EQ(FMOD::OK, m_Master->addDSP(dsp));
    std::vector<float> read = Render(1024);
    ASSERT_EQ(FMOD::OK, dsp->setBypass(true));
    std::vector<float> bypassed = Render(1024);
    for (size_t i = 0; i < 3 * 1024; ++i)
    {
        // Joins the three renders back into one run of the ramp: i = 1500 is frame 476 of the
        // block that the unit read. A block repeated or skipped when the unit is added or bypassed
        // would break the run.
        const std::vector<float>& block = i < 1024 ? plain : (i < 2048 ? read : bypassed);
        const size_t f = i % 1024;
        ASSERT_EQ(Quantised16(ramp[i]), block[2 * f]) << i;
        ASSERT_EQ(Quantised16(ramp[i]), block[2 * f + 1]) << i;
    }
    EXPECT_EQ(1, unit.reads.load()) << "only the block with the unit in the chain reads it";
    EXPECT_NE(std::this_thread::get_id(), unit.thread) << "units read on the mixer thread";
    EXPECT_EQ(FMOD::OK, dsp->release());
}

// getPaused and isPlaying read each slot's published state: every change of a slot, from
// starting to pausing, stopping, reuse and the sound's end in the mix, shows in them.
TEST_F(KitTest, ChannelQueriesFollowEveryChangeOfTheirSlot)
{
    std::vector<float> ones(600, 0.5f);
    FMOD::Sound* sound = CreateFromMemory(AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100), 0);
    ASSERT_NE(nullptr, sound);
    struct Expected
    {
        FMOD::RESULT result;
        bool paused;
    };
    auto check = [](FMOD::Channel* channel, Expected expected, const char* step) {
        SCOPED_TRACE(step);
        // Both start as the opposite of what is expected, so a query that writes nothing fails.
        // For a stale handle playing must still be written as false, while paused is not looked
        // at.
        bool paused = !expected.paused, playing = expected.result != FMOD::OK;
        EXPECT_EQ(expected.result, channel->getPaused(&paused));
        EXPECT_EQ(expected.result, channel->isPlaying(&playing));
        EXPECT_EQ(expected.result == FMOD::OK, playing);
        if (expected.result == FMOD::OK)
        {
            EXPECT_EQ(expected.paused, paused);
        }
    };
    const Expected pausedChannel{FMOD::OK, true}, runningChannel{FMOD::OK, false}, gone{FMOD::ERR_INVALID_HANDLE, false};

    FMOD::Channel* first = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &first));
    check(first, pausedChannel, "started paused");
    ASSERT_EQ(FMOD::OK, first->setPaused(false));
    check(first, runningChannel, "resumed");
    ASSERT_EQ(FMOD::OK, first->stop());
    check(first, gone, "stopped");

    // The next play takes the same slot under a new generation: the old handle stays stale.
    FMOD::Channel* second = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &second));
    EXPECT_NE(first, second);
    check(first, gone, "stale handle of a reused slot");
    check(second, runningChannel, "reused slot");
    // The sound has 600 frames: this render leaves 88 of them, and the next one goes past the end.
    Render(512);
    check(second, runningChannel, "part way through the sound");
    Render(512);
    check(second, gone, "ended in the mix");

    PassThroughUnit unit;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createDSP(&PassThroughRead, &unit, &dsp));
    FMOD::Channel* played = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playDSP(FMOD::CHANNEL_FREE, dsp, true, &played));
    check(played, pausedChannel, "a unit's channel");
    ASSERT_EQ(FMOD::OK, played->stop());
    check(played, gone, "a unit's channel stopped");
    EXPECT_EQ(FMOD::OK, dsp->release());

    // This value did not come from the kit and is not an object's address, so the queries must
    // turn it down without reading through it.
    FMOD::Channel* invalid = reinterpret_cast<FMOD::Channel*>(uintptr_t(0x1234));
    check(invalid, gone, "not a handle");
    bool* none = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, true, &first));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, first->getPaused(none));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, first->isPlaying(none));
}

TEST(AudioKitCapture, EveryUpdateWritesOneTickOfFrames)
{
    std::string path = UniqueTempPath("capture") + ".wav";
    // Set while the system is created and initialised, and cleared right after, so that systems
    // made by later tests do not capture to this path.
    setenv("MIREL_AUDIO_CAPTURE", path.c_str(), 1);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->init(100, 0, nullptr));
    unsetenv("MIREL_AUDIO_CAPTURE");
    int output = 0;
    system->getOutput(&output);
    EXPECT_EQ(FMOD::OUTPUTTYPE_CAPTURE, output);
    std::vector<float> ones(2000, 0.25f);
    std::vector<uint8_t> bytes = AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100);
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(bytes.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD::OPENMEMORY | FMOD::CREATESTREAM, &info, &sound));
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(FMOD::OK, system->update());
    unsigned hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    // Without a fixed frame time a tick is 44100 / 60 = 735 frames.
    EXPECT_EQ(4u * 735u, lo);
    system->release();

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // A 44-byte header, then 8 bytes a frame for two 32-bit floats: 4 * 735 = 2940 frames make
    // 23,564 bytes. The fgetc below checks that nothing follows them.
    std::vector<uint8_t> captured(44 + 4 * 735 * 8);
    ASSERT_EQ(captured.size(), std::fread(captured.data(), 1, captured.size(), file));
    EXPECT_EQ(EOF, std::fgetc(file));
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ(0, std::memcmp(captured.data(), "RIFF", 4));
    std::vector<float> samples(4 * 735 * 2);
    std::memcpy(samples.data(), captured.data() + 44, samples.size() * sizeof(float));
    for (size_t f = 0; f < 4 * 735; ++f)
    {
        float expected = f < 2000 ? Quantised16(0.25f) : 0.0f;
        ASSERT_EQ(expected, samples[2 * f]) << f;
        ASSERT_EQ(expected, samples[2 * f + 1]) << f;
    }
}
// A reproducible run without a capture mixes as the capture does, one tick per update and nothing
// in between: a sound ends, as isPlaying sees it, at the update that mixes past its end, however
// long the updates are apart in real time.
TEST(AudioKitCapture, AReproducibleRunStepsTheMixWithItsUpdatesWithoutACapture)
{
    SetFixedFrameTime(1.0 / 60.0); // 735 frames a tick at 44100 Hz
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->init(100, 0, nullptr));
    // The setting is shared by the whole program, so it goes back to 0 once init is done. The
    // updates below still step by 735 frames, so the system has to keep the value it started with.
    SetFixedFrameTime(0.0);
    std::vector<float> ones(2000, 0.25f); // ends within the third tick
    std::vector<uint8_t> bytes = AudioKit::EncodeWav16(ones.data(), ones.size(), 1, 44100);
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(bytes.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD::OPENMEMORY, &info, &sound));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    bool playing = false;
    for (int update = 1; update <= 3; ++update)
    {
        SCOPED_TRACE(update);
        std::this_thread::sleep_for(std::chrono::milliseconds(60)); // more than the sound lasts
        ASSERT_EQ(FMOD::OK, channel->isPlaying(&playing));
        // Two updates mix 1470 of the 2000 frames, so the sound is still playing before the third,
        // which takes the mix to 2205.
        EXPECT_TRUE(playing) << "no mix between updates";
        ASSERT_EQ(FMOD::OK, system->update());
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        EXPECT_EQ(unsigned(update) * 735u, lo);
    }
    playing = true;
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing) << "the third tick mixed past the end";
    system->release();
}

// With a fixed frame time every update captures that much sound: after n updates the capture holds
// round(n * seconds * rate) frames, whether or not a tick's length is a whole number of frames.
TEST(AudioKitCapture, AFixedFrameTimeSetsTheLengthOfEveryTick)
{
    const struct
    {
        const char* frameTime;
        int updates;
        // Rounding each tick by itself would lose frames: 551.25 cut to 551 gives 2204 after four
        // updates instead of 2205, so the fraction has to carry over.
        unsigned expectedFrames; // at 44100 Hz
    } cases[] = {
        {"0.02", 5, 5 * 882},
        {"0.0125", 4, 2205},            // 551.25 frames a tick
        {"0.0166666666667", 6, 4410},   // about 735 a tick, as without a frame time
        {"0.1", 1, 4410},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frameTime);
        const std::string path = UniqueTempPath("capture-fixed") + ".wav";
        setenv("MIREL_AUDIO_CAPTURE", path.c_str(), 1);
        double frameTime = 0.0;
        ASSERT_TRUE(ParseFrameTimeSeconds(c.frameTime, frameTime));
        SetFixedFrameTime(frameTime);
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
        ASSERT_EQ(FMOD::OK, system->init(100, 0, nullptr));
        unsetenv("MIREL_AUDIO_CAPTURE");
        SetFixedFrameTime(0.0);
        for (int i = 0; i < c.updates; ++i)
            ASSERT_EQ(FMOD::OK, system->update());
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        EXPECT_EQ(c.expectedFrames, lo);
        system->release();
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, file);
        std::fseek(file, 0, SEEK_END);
        // No sound is played here, and the file's length alone is compared: 2205 frames of 8 bytes
        // and the 44-byte header make 17,684.
        EXPECT_EQ(long(44 + c.expectedFrames * 8), std::ftell(file));
        std::fclose(file);
        std::remove(path.c_str());
    }
}
} // namespace
