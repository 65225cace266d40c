// The audio manager: kit start-up order and its failures, speaker modes, restarts, listener
// pause on the DSP clock and the listener volume.
#include "Tests/Audio/AudioTestEnvironment.h"

#include <algorithm>
#include <cmath>

#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Records only what AwakeFromLoad asks of the kit. The log is taken before recording is switched
// off, so calls a test makes later stay out of it. Given a manager that already runs, it shows
// whether awakening it again restarts the kit.
std::vector<std::string> KitCallsOfStartUp(AudioManager& manager)
{
    AudioKit::RecordCalls(true);
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
    std::vector<std::string> calls = AudioKit::TakeCallLog();
    AudioKit::RecordCalls(false);
    return calls;
}

bool Contains(const std::vector<std::string>& calls, const char* name)
{
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

TEST_F(AudioTest, StartUpRunsTheKitStepsInOrder)
{
    AudioManager& manager = NewManager();
    std::vector<std::string> calls = KitCallsOfStartUp(manager);
    // The lists are compared whole, so an added, missing or swapped call fails the test. No
    // System::setDSPBufferSize appears, as a fresh manager has a buffer size of zero.
    std::vector<std::string> expected = {
        "Debug_SetLevel", "Memory_Initialize", "System_Create", "System::getNumDrivers", "System::setOutput",
        "System::getDriver", "System::getDriverCaps", "System::setSpeakerMode", "System::init",
        "System::setStreamBufferSize", "System::setCallback", "System::set3DRolloffCallback",
        "System::createChannelGroup", "System::getMasterChannelGroup", "ChannelGroup::addGroup",
        "System::createChannelGroup", "ChannelGroup::addGroup", "System::createChannelGroup", "ChannelGroup::setVolume",
        "System::getDSPBufferSize", "System::getSoftwareFormat", "ChannelGroup::setVolume", "System::set3DSettings"};
    EXPECT_EQ(expected, calls);
    // No driver: the kit runs on its no-sound output.
    int output = -1;
    manager.GetSystem()->getOutput(&output);
    EXPECT_EQ(FMOD::OUTPUTTYPE_NOSOUND, output);
    char name[32];
    FMOD::ChannelGroup* parent = nullptr;
    manager.GetMainMix()->getParentGroup(&parent);
    EXPECT_EQ(manager.GetMasterGroup(), parent);
    manager.GetIgnoreMix()->getName(name, sizeof(name));
    EXPECT_STREQ("IgnoreMix", name);
}

TEST_F(AudioTest, EachFailingStartUpStepLogsItsMessageWithTheKitText)
{
    // Several steps share a message, so the trace names the operation to tell them apart:
    // System_Create, System::init and System::setStreamBufferSize log the same text.
    struct Case
    {
        const char* operation;
        const char* message;
    } cases[] = {
        {"System_Create", "FMOD failed to initialize ... "},
        {"System::getNumDrivers", "FMOD failed to get number of drivers ... "},
        {"System::setOutput", "FMOD failed to initialize nosound device ... "},
        {"System::getDriverCaps", "FMOD failed to get driver capabilities ... "},
        {"System::init", "FMOD failed to initialize ... "},
        {"System::setStreamBufferSize", "FMOD failed to initialize ... "},
        {"System::setCallback", "FMOD failed to setup system callbacks ... "},
        {"System::set3DRolloffCallback", "FMOD failed to setup channel callbacks ... "},
        {"System::getMasterChannelGroup", "FMOD failed to setup channel groups ... "},
        {"ChannelGroup::addGroup", "FMOD failed to setup channel groups ... "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        AudioManager& manager = NewManager();
        // Armed after NewManager has torn down the previous manager, so that only this start-up
        // meets the fault. It must also come before AwakeFromLoad, which runs the steps.
        AudioKit::FailCall(c.operation, FMOD::ERR_INVALID_PARAM);
        LogCapture capture;
        manager.AwakeFromLoad(kDefaultAwakeFromLoad);
        std::string text = std::string(c.message) + "An invalid parameter was passed to this function. ";
        EXPECT_EQ(1u, capture.Count());
        EXPECT_EQ(1u, capture.CountMatching(LogModeToSeverity(kLogModeError), text));
        EXPECT_EQ(nullptr, manager.GetIgnoreMix()) << "start-up stops at the failing step";
        EXPECT_EQ(FMOD::ERR_INVALID_PARAM, manager.GetLastFMODErrorResult());
        // Later calls find no groups and do nothing.
        manager.Update();
        manager.SetPause(true);
        AudioKit::ClearFaults();
    }
    // With the faults cleared a new manager starts, so a failed start-up leaves nothing behind
    // that blocks the next; StartedManager holds the check.
    StartedManager();
}

TEST_F(AudioTest, SpeakerModeIsCappedByTheDriverExceptSevenAndFallsBackToStereo)
{
    // A project mode above the driver's is cut to it (5 on a driver of 2 gives 2), a lower one
    // stays (1 on 2 gives 1), and 7 stays 7 even on a driver of 2.
    struct Case
    {
        int project, driver, inUse;
    } cases[] = {{5, 2, 2}, {1, 2, 1}, {7, 2, 7}, {6, 6, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.project);
        AudioKit::SetDriverSpeakerModeOverride(c.driver);
        AudioManager& manager = NewManager();
        manager.m_DefaultSpeakerMode = c.project;
        manager.AwakeFromLoad(kDefaultAwakeFromLoad);
        int mode = -1;
        manager.GetSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(c.inUse, mode);
    }
    AudioManager& manager = NewManager();
    // Unlike the steps in the failure test above, this one does not end start-up: the error is
    // logged, stereo is used and the manager still runs.
    AudioKit::FailCall("System::setSpeakerMode", FMOD::ERR_INVALID_PARAM);
    LogCapture capture;
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1u, capture.CountMatching(LogModeToSeverity(kLogModeError), "FMOD could not set speaker mode to the one specified in the "
                                                           "project settings. Falling back to stereo."));
    int mode = -1;
    manager.GetSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(FMOD::SPEAKERMODE_STEREO, mode);
    EXPECT_TRUE(manager.IsAudioRunning());
}

TEST_F(AudioTest, DSPBufferSizeZeroKeepsTheKitDefault)
{
    AudioManager& manager = NewManager();
    EXPECT_FALSE(Contains(KitCallsOfStartUp(manager), "System::setDSPBufferSize"));
    // NewManager destroys the manager before it, so the first reference is dead from here on and
    // must not be used again.
    AudioManager& sized = NewManager();
    sized.m_DSPBufferSize = 512;
    EXPECT_TRUE(Contains(KitCallsOfStartUp(sized), "System::setDSPBufferSize"));
    unsigned length = 0;
    int count = 0;
    sized.GetSystem()->getDSPBufferSize(&length, &count);
    EXPECT_EQ(512u, length);
    EXPECT_EQ(4, count);
}

TEST_F(AudioTest, OnlyASpeakerModeChangeRestartsTheKitAndClipsComeBack)
{
    AudioManager& manager = StartedManager();
    AudioClip* clip = NewWavClip(ConstantSignal(1000, 0.5f), 1);
    ASSERT_NE(nullptr, clip->GetSound());
    // Awakening again with the settings unchanged must leave the running system alone, since a
    // close would take the clips' sounds with it.
    EXPECT_FALSE(Contains(KitCallsOfStartUp(manager), "System::close"));
    manager.m_DefaultSpeakerMode = 1;
    std::vector<std::string> calls = KitCallsOfStartUp(manager);
    EXPECT_TRUE(Contains(calls, "System::close"));
    EXPECT_TRUE(Contains(calls, "System::init"));
    EXPECT_FALSE(Contains(calls, "System_Create")) << "the system object outlives a restart";
    EXPECT_EQ(1, manager.GetSpeakerModeInUse());
    // The clip's bytes were freed with its first sound: it is read again from its file, which a
    // clip made in code has not; it is left without sound rather than with a dangling one.
    EXPECT_EQ(0u, clip->GetSampleCount());
}

TEST_F(AudioTest, PausingTwiceAndResumingOnceShiftsAScheduledStartByThePause)
{
    AudioManager& manager = StartedManager();
    AudioClip* clip = NewWavClip(ConstantSignal(100, 0.5f), 1);
    AudioSource* source = NewSource(clip);
    // An absolute start, 2000 samples into the pause-free time line.
    source->Play(2000.0 / 44100.0);
    manager.Update();
    unsigned hi = 0, lo = 0;
    ASSERT_EQ(FMOD::OK, source->GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    // 2000 / 44100 seconds at 44100 Hz is clock 2000, which fits in the low word of the 64-bit
    // clock.
    EXPECT_EQ(2000u, lo);
    // The clock stands at 500 when the pause begins and, as it runs on during the pause, at 3500
    // when it ends.
    Render(500);
    manager.SetPause(true);
    // Pauses do not nest: the single resume below ends both.
    manager.SetPause(true);
    EXPECT_TRUE(source->IsPaused());
    Render(3000);
    manager.SetPause(false);
    EXPECT_EQ(3000u, manager.GetPausedDSPTime());
    ASSERT_EQ(FMOD::OK, source->GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    // The start at 2000 plus the 3000 paused frames. Unshifted, it would already lie behind the
    // clock at 3500, and the sound would not wait for the rest of its delay.
    EXPECT_EQ(5000u, lo);
    std::vector<float> out = Render(2000);
    // Frame k is DSP clock 3500 + k: the start lands at 5000.
    EXPECT_EQ(0.0f, out[2 * 1499]);
    // Two floats make a frame, so index 3000 is the left sample of frame 1500, at clock 5000.
    // Index 2998 is the frame before it, at clock 4999, still silent.
    EXPECT_EQ(Quantised16(0.5f), out[2 * 1500]);
}

TEST_F(AudioTest, ListenerVolumeScalesOnlyTheMainMix)
{
    AudioManager& manager = StartedManager();
    AudioClip* clip = NewWavClip(ConstantSignal(1000, 0.5f), 1);
    AudioSource* follows = NewSource(clip);
    AudioSource* ignores = NewSource(clip);
    ignores->SetIgnoreListenerVolume(true);
    // Panned to opposite sides, the two sources can be told apart in one render: left holds the
    // one that follows the listener volume, right the one that ignores it.
    ignores->SetPan(1.0f);
    follows->SetPan(-1.0f);
    follows->Play();
    ignores->Play();
    manager.SetVolume(0.25f);
    EXPECT_EQ(0.25f, manager.GetVolume());
    manager.Update();
    std::vector<float> out = Render(10);
    // Hard pans play sqrt 2 on their side (constant power, unity at the centre).
    const float hardPan = float(std::sqrt(2.0));
    // Quantised16(0.5f) is 0.5, so left is 0.5 * 0.25 * 1.4142, about 0.177, and right stays near
    // 0.707 without the 0.25.
    EXPECT_FLOAT_EQ(Quantised16(0.5f) * 0.25f * hardPan, out[0]);
    EXPECT_FLOAT_EQ(Quantised16(0.5f) * hardPan, out[1]);
}
} // namespace
