// The audio source: playing, restarting, pausing and resuming, its parameter limits and its
// stored defaults.
#include "Tests/Audio/AudioTestEnvironment.h"

#include <cmath>
#include <limits>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Starts a manager and makes one mono clip of 20000 samples, about 0.45 s at 44100 Hz, longer than
// what the tests render of it, so it does not end by itself. The base SetUp goes first because it
// clears the overrides that start-up reads; the clip is noted by the base class, whose TearDown
// destroys it.
class SourceTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        StartedManager();
        m_Clip = NewWavClip(ConstantSignal(20000, 0.5f), 1);
    }
    AudioClip* m_Clip = nullptr;
};

TEST_F(SourceTest, HelloWorldAPlayedSourceStartsAtTheNextUpdate)
{
    AudioSource* source = NewSource(m_Clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // Play makes the channel but leaves the start to the manager's Update, so IsPlaying is true
    // while the mix is still silent.
    EXPECT_EQ(0.0f, Render(10)[0]) << "scheduled, not started yet";
    Manager().Update();
    std::vector<float> out = Render(10);
    EXPECT_EQ(Quantised16(0.5f), out[0]);
    EXPECT_EQ(Quantised16(0.5f), out[1]);
}

TEST_F(SourceTest, ADisabledSourceWarnsAndPlaysNothing)
{
    AudioSource* source = NewSource(m_Clip);
    source->SetEnabled(false);
    LogCapture capture;
    source->Play();
    source->PlayOneShot(*m_Clip, 1.0f);
    EXPECT_EQ(2u, capture.CountMatching(WarningSeverity(), "Can not play a disabled audio source"));
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_TRUE(source->GetOneShots().empty());
}

TEST_F(SourceTest, PlayingTwiceRestartsTheMainChannelAndKeepsOneShots)
{
    AudioSource* source = NewSource(m_Clip);
    source->Play();
    Manager().Update();
    FMOD::Channel* first = source->GetMainChannel();
    source->PlayOneShot(*m_Clip, 0.5f);
    ASSERT_EQ(1u, source->GetOneShots().size());
    FMOD::Channel* shot = source->GetOneShots()[0]->channel;
    EXPECT_EQ(source, AudioSource::SourceFromChannel(shot));
    EXPECT_EQ(source, AudioSource::SourceFromChannel(first));
    source->Play();
    EXPECT_NE(first, source->GetMainChannel());
    bool playing = true;
    // The restart took a new channel, so the old handle is dead, and calls through it report an
    // invalid handle rather than reaching the new sound.
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, first->isPlaying(&playing));
    EXPECT_EQ(FMOD::OK, shot->isPlaying(&playing));
    EXPECT_TRUE(playing);
    float volume = 0.0f;
    shot->getVolume(&volume);
    EXPECT_EQ(0.5f, volume);
}

TEST_F(SourceTest, PlayAfterTheListenerPauseResumesTheSameChannel)
{
    AudioSource* source = NewSource(m_Clip);
    source->Play();
    Manager().Update();
    FMOD::Channel* channel = source->GetMainChannel();
    Render(100);
    Manager().SetPause(true);
    EXPECT_FALSE(source->IsPlaying());
    Manager().SetPause(false);
    EXPECT_EQ(channel, source->GetMainChannel());
    unsigned position = 0;
    channel->getPosition(&position, FMOD::TIMEUNIT_PCM);
    // Clip and output run at the same rate, so 100 rendered frames are 100 clip samples. A
    // restarted channel would stand at 0.
    EXPECT_EQ(100u, position) << "resumed where it was, not restarted";
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(SourceTest, SettingTheSameClipKeepsPlayingAndAnotherStops)
{
    AudioSource* source = NewSource(m_Clip);
    source->Play();
    FMOD::Channel* channel = source->GetMainChannel();
    source->SetAudioClip(m_Clip);
    EXPECT_EQ(channel, source->GetMainChannel());
    source->SetAudioClip(NewWavClip(ConstantSignal(10, 0.1f), 1));
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SourceTest, NonFinitePitchIsRefusedWithItsMessage)
{
    AudioSource* source = NewSource(m_Clip);
    // A known value first: a refused pitch must leave 0.5 in place, which also shows in the
    // channel's frequency below, 44100 * 0.5 = 22050.
    source->SetPitch(0.5f);
    struct Case
    {
        float pitch;
        const char* message;
    } cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        source->SetPitch(c.pitch);
        EXPECT_EQ(1u, capture.CountMatching(ErrorSeverity(), c.message));
        EXPECT_EQ(0.5f, source->GetPitch());
    }
    source->Play();
    float frequency = 0.0f;
    source->GetMainChannel()->getFrequency(&frequency);
    EXPECT_EQ(22050.0f, frequency);
}

TEST_F(SourceTest, ParameterSettersClamp)
{
    AudioSource* source = NewSource(m_Clip);
    // Out-of-range values are moved to the nearest limit, not refused as a non-finite pitch is:
    // priority 300 becomes 255, pan -3 becomes -1.
    source->SetVolume(-1.0f);
    EXPECT_EQ(0.0f, source->GetVolume());
    source->SetVolume(4.0f);
    EXPECT_EQ(1.0f, source->GetVolume());
    source->SetPriority(300);
    EXPECT_EQ(255, source->GetPriority());
    source->SetDopplerLevel(9.0f);
    EXPECT_EQ(5.0f, source->GetDopplerLevel());
    source->SetPan(-3.0f);
    EXPECT_EQ(-1.0f, source->GetPan());
    source->SetMinDistance(10.0f);
    source->SetMaxDistance(2.0f);
    EXPECT_EQ(10.0f, source->GetMaxDistance());
}

TEST_F(SourceTest, ConsistencyAndResetRestoreTheStoredLimitsAndCurves)
{
    AudioSource* source = NewSource(m_Clip);
    source->Reset();
    AnimationCurve& rolloff = source->GetCustomRolloffCurve();
    ASSERT_EQ(2, rolloff.GetKeyCount());
    EXPECT_EQ(0.0f, rolloff.GetKey(0).time);
    EXPECT_EQ(1.0f, rolloff.GetKey(0).value);
    EXPECT_EQ(1.0f, rolloff.GetKey(1).time);
    EXPECT_EQ(0.0f, rolloff.GetKey(1).value);
    ASSERT_EQ(1, source->GetCustomPanLevelCurve().GetKeyCount());
    EXPECT_EQ(1.0f, source->GetCustomPanLevelCurve().GetKey(0).value);
    EXPECT_EQ(500.0f, source->GetMaxDistance());
    EXPECT_EQ(128, source->GetPriority());

    // The setter allows equal distances, but CheckConsistency moves the maximum just above the
    // minimum. Floats near 3 lie about 0.00000024 apart, so adding 0.000001 does give a larger
    // number.
    source->SetMinDistance(3.0f);
    source->SetMaxDistance(3.0f);
    AnimationCurve::Keyframe loud(0.0f, 7.0f);
    // The end pointer is one past the key, so exactly one key is assigned; its value of 7 is then
    // cut to 1 by CheckConsistency.
    source->GetCustomSpreadCurve().Assign(&loud, &loud + 1);
    source->CheckConsistency();
    EXPECT_EQ(3.0f + 0.000001f, source->GetMaxDistance());
    EXPECT_EQ(1.0f, source->GetCustomSpreadCurve().GetKey(0).value);
}

TEST_F(SourceTest, ANegativeDelayStartsThatManySecondsLaterAtAnyOutputRate)
{
    for (int rate : {44100, 48000})
    {
        SCOPED_TRACE(rate);
        // Must come before StartedManager, which replaces the fixture's manager with one whose kit
        // starts at this rate.
        AudioKit::SetDefaultOutputRate(rate);
        StartedManager();
        AudioClip* clip = NewWavClip(ConstantSignal(20000, 0.5f), 1, rate);
        AudioSource* source = NewSource(clip);
        // Moves the clock off zero, so that a start counted from now (rate + 300) differs from one
        // counted from clock 0.
        Render(300);
        // A negative time is a delay from now in seconds, a positive one a point on the clock. At
        // 48000 Hz, -1.0 gives 48000 + 300 = 48300.
        source->Play(-1.0);
        Manager().Update();
        unsigned hi = 0, lo = 0;
        ASSERT_EQ(FMOD::OK, source->GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo));
        EXPECT_EQ(unsigned(rate) + 300u, lo);
        std::vector<float> out = Render(unsigned(rate) + 10);
        EXPECT_EQ(0.0f, out[2 * size_t(rate - 1)]);
        // This render begins at clock 300, so the frame numbered rate is the first with sound and
        // the frame before it the last silent one.
        EXPECT_EQ(Quantised16(0.5f), out[2 * size_t(rate)]);
    }
    AudioKit::SetDefaultOutputRate(0);
}

TEST_F(SourceTest, DestroyingASourceWithOneShotsPlayingStopsTheirChannels)
{
    // 3D, so that every update runs the rolloff callback over the channels' user data.
    AudioClip* clip = NewClip(AudioKit::EncodeWav16(ConstantSignal(40000, 0.5f).data(), 40000, 1, 44100),
                              AudioClip::kDecompressOnLoad, true);
    AudioSource* source = NewSource(clip);
    source->Play();
    source->PlayOneShot(*clip, 1.0f);
    source->PlayOneShot(*clip, 0.5f);
    Manager().Update();
    Render(256);
    int playing = 0;
    Manager().GetSystem()->getChannelsPlaying(&playing);
    // The main channel and two one-shots. The count must be 3 here for the 0 below to mean that
    // the destructor stopped them.
    ASSERT_EQ(3, playing);

    // Destroyed the way unloading destroys objects: no deactivation first, only the destructor.
    GameObject* gameObject = source->GetGameObject();
    // Taken out of its game object first, as TearDown later destroys that object and must not meet
    // the dead component.
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(source));
    DestroySingleObject(source);
    Manager().GetSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(0, playing);
    // The mix and the 3D update go on over whatever is left.
    Manager().Update();
    std::vector<float> out = Render(256);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.0f, out[511]);
}

TEST_F(SourceTest, FinishedOneShotsArePrunedAndTheSourceLeavesThePlayingList)
{
    AudioClip* shortClip = NewWavClip(ConstantSignal(50, 0.5f), 1);
    AudioSource* source = NewSource(shortClip);
    source->PlayOneShot(*shortClip, 1.0f);
    // 100 frames outlast the 50-sample clip; the ended one-shot leaves the list in Update.
    Render(100);
    Manager().Update();
    EXPECT_TRUE(source->GetOneShots().empty());
    source->Play();
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
}
} // namespace
