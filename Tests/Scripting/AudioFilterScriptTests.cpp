// Script audio filters with the managed runtime on the kit's real mixer thread: chains in
// component order on sources and the listener, bypass while disabled, run-time additions, a
// clipless source playing its filter, exceptions, and chains rebuilt after a kit restart.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include <atomic>
#include <thread>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/TestSupport/AudioManagerSlots.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Gives each test its own audio manager on a soundless output that is stepped by hand. A test
// builds sources and filter scripts, calls Play and the manager's Update, then pulls frames with
// Render and compares samples. The clip is a constant 0.5, so expected values are plain arithmetic
// and do not depend on the playing position.
class AudioFilterScriptTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        // Both settings have to be in place before AwakeFromLoad below, which starts the audio
        // system.
        AudioKit::SetDriverCountOverride(0);
        AudioKit::SetStepLockedNoSound(true);
        m_Previous = GetAudioManagerIfExists();
        m_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        m_Manager->Reset();
        SetGameManager(kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(m_Manager->IsAudioRunning());
        m_Clip = NewClip();
        // The counters are static fields of the script classes and outlive a test, while the tests
        // compare them with absolute numbers.
        for (const char* name : {"HalvingFilter", "LiftingFilter", "ThrowingFilter"})
            WriteStaticInt(TestScriptClass(name), "Calls", 0);
    }
    // A sample of 0.5 (its bytes go once the kit has its sound).
    AudioClip* NewClip()
    {
        // At 44100 Hz this is about 4.5 seconds of mono sound, far longer than the few blocks most
        // tests render.
        std::vector<float> samples(200000, 0.5f);
        std::vector<uint8_t> bytes = AudioKit::EncodeWav16(samples.data(), samples.size(), 1, 44100);
        AudioClip* clip =
            static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetAudioData(bytes.data(), bytes.size(), 0, 0);
        clip->AwakeFromLoad(kDefaultAwakeFromLoad);
        // Kept for TearDown, which destroys every clip made here, including those a test asks for
        // itself.
        m_Clips.push_back(clip);
        return clip;
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: the scene first, then the clips, then the manager.
        ScriptSceneFixture::TearDown();
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        // The earlier manager goes back into its slot before this one is destroyed, so the slot
        // never points at a dead object.
        SetGameManager(kAudioManager, m_Previous);
        DestroySingleObject(m_Manager);
        // The overrides belong to the kit and not to the manager, so they must be undone here or
        // they would carry over into later tests.
        AudioKit::SetStepLockedNoSound(false);
        AudioKit::SetDriverCountOverride(-1);
    }
    AudioSource* NewSource(GameObject& gameObject, AudioClip* clip)
    {
        AudioSource* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::GetClassIDStatic()));
        // Playing starts only at the test's own Play call, once the filters it wants are in place.
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->SetLoop(true);
        return source;
    }
    // A listener whose GameObject carries the filter script.
    void NewListenerWith(const char* filterClass)
    {
        GameObject& ears = NewGameObject("listener");
        AddComponent(ears, AudioListener::GetClassIDStatic());
        AddScript(ears, filterClass);
    }
    std::vector<float> Render(unsigned frames)
    {
        // Two interleaved samples a frame, so frame n starts at out[2 * n].
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD::OK, m_Manager->GetSystem()->renderFrames(frames, out.data()));
        return out;
    }
    int Calls(const char* className) { return ReadStaticInt(TestScriptClass(className), "Calls"); }

    AudioManager* m_Manager = nullptr;
    // Script components get their filters through the audio module's services, as in the program.
    ScopedAudioManagerSlots m_AudioSlots;
    // The manager found in the slot by SetUp, possibly null, to be put back by TearDown.
    Object* m_Previous = nullptr;
    AudioClip* m_Clip = nullptr;
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioFilterScriptTest, TwoFiltersRunInComponentOrderAndADisabledOneIsBypassed)
{
    GameObject& gameObject = NewGameObject("source");
    AudioSource* source = NewSource(gameObject, m_Clip);
    MonoBehaviour* halving = AddScript(gameObject, "HalvingFilter");
    AddScript(gameObject, "LiftingFilter");
    source->Play();
    m_Manager->Update();
    std::vector<float> out = Render(2048);
    EXPECT_FLOAT_EQ(0.5f * 0.5f + 0.25f, out[0]) << "x 0.5 then + 0.25 (the other order gives 0.375)";
    EXPECT_FLOAT_EQ(0.5f, out[2 * 2047]);
    // The two filters together give 0.5, the same as the untouched clip, so the samples alone
    // could not show that they ran. The count does.
    EXPECT_EQ(2, Calls("HalvingFilter")) << "one call per 1024-frame block";

    halving->SetEnabled(false);
    out = Render(1024);
    EXPECT_FLOAT_EQ(0.5f + 0.25f, out[0]);
    EXPECT_EQ(2, Calls("HalvingFilter")) << "a disabled filter's script is not called";
    halving->SetEnabled(true);
    // Halved and lifted again: enabling puts the filter back in its old place, since after the
    // lifting one it would give 0.375.
    EXPECT_FLOAT_EQ(0.5f, Render(1024)[0]);
}

TEST_F(AudioFilterScriptTest, AFilterAddedAtRunTimeWorksAtOnce)
{
    GameObject& gameObject = NewGameObject("source");
    AudioSource* source = NewSource(gameObject, m_Clip);
    source->Play();
    m_Manager->Update();
    EXPECT_FLOAT_EQ(0.5f, Render(1024)[0]);
    AddScript(gameObject, "HalvingFilter");
    // Neither Play nor Update is called again, so the filter must join the chain of a source that
    // is already playing.
    EXPECT_FLOAT_EQ(0.25f, Render(1024)[0]);
}

TEST_F(AudioFilterScriptTest, AListenerFilterProcessesSourcesThatIgnoreTheListenerVolume)
{
    NewListenerWith("HalvingFilter");
    GameObject& gameObject = NewGameObject("source");
    AudioSource* source = NewSource(gameObject, m_Clip);
    source->SetIgnoreListenerVolume(true);
    m_Manager->SetVolume(0.0f);
    source->Play();
    m_Manager->Update();
    // The volume of 0 does not silence this source, and 0.25 is its 0.5 halved once: the
    // listener's filter still receives it.
    EXPECT_FLOAT_EQ(0.25f, Render(1024)[0]);
    EXPECT_GT(Calls("HalvingFilter"), 0);
}

TEST_F(AudioFilterScriptTest, AClipLessSourcePlaysItsFirstFilterAndStopGivesTheDSPBack)
{
    GameObject& gameObject = NewGameObject("generator");
    AudioSource* source = NewSource(gameObject, nullptr);
    MonoBehaviour* tone = AddScript(gameObject, "ToneFilter");
    source->Play();
    m_Manager->Update();
    ASSERT_NE(nullptr, source->GetPlayingDSP());
    EXPECT_EQ(tone->GetAudioCustomFilterDSP(), source->GetPlayingDSP());
    EXPECT_EQ(source, tone->GetAudioCustomFilter()->GetPlayer());
    // There is no clip, so the 0.5 comes from the script alone.
    EXPECT_FLOAT_EQ(0.5f, Render(1024)[0]);
    EXPECT_EQ(2, ReadStaticInt(TestScriptClass("ToneFilter"), "Channels"));

    source->Stop(true);
    EXPECT_EQ(nullptr, source->GetPlayingDSP());
    // Stopping has to clear the link on both sides: the source forgets the DSP and the filter
    // forgets its player.
    EXPECT_EQ(nullptr, tone->GetAudioCustomFilter()->GetPlayer());
    EXPECT_NE(nullptr, tone->GetAudioCustomFilterDSP()) << "the filter keeps its DSP";
    EXPECT_EQ(0.0f, Render(1024)[0]);
}

TEST_F(AudioFilterScriptTest, AThrowingFilterLogsOncePerBlockAndPassesItsInput)
{
    GameObject& gameObject = NewGameObject("source");
    AudioSource* source = NewSource(gameObject, m_Clip);
    AddScript(gameObject, "ThrowingFilter");
    source->Play();
    m_Manager->Update();
    // Created just before the render, so that only messages of these two blocks are counted.
    LogCapture capture;
    std::vector<float> out = Render(2048);
    EXPECT_EQ(2, Calls("ThrowingFilter"));
    size_t logged = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        logged += entry.message.find("the filter failed on purpose") != std::string::npos ? 1 : 0;
    EXPECT_EQ(2u, logged);
    EXPECT_FLOAT_EQ(0.5f, out[0]) << "the input, not the script's scribble";
    EXPECT_FLOAT_EQ(0.5f, out[2 * 2047]);
}

TEST_F(AudioFilterScriptTest, FiltersAreRebuiltAfterASpeakerModeReload)
{
    NewListenerWith("HalvingFilter");
    GameObject& gameObject = NewGameObject("source");
    AudioSource* source = NewSource(gameObject, m_Clip);
    AddScript(gameObject, "LiftingFilter");
    source->Play();
    m_Manager->Update();
    // The source's filter runs before the listener's: 0.75 halved is 0.375, where the other order
    // would give 0.5.
    EXPECT_FLOAT_EQ((0.5f + 0.25f) * 0.5f, Render(1024)[0]);

    m_Manager->m_DefaultSpeakerMode = FMOD::SPEAKERMODE_MONO;
    // Waking the manager again applies the changed speaker mode by restarting the kit, so the
    // filters need new DSPs.
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(FMOD::SPEAKERMODE_MONO, m_Manager->GetSpeakerModeInUse());
    int chain = -1;
    m_Manager->GetMasterGroup()->getNumDSPs(&chain);
    EXPECT_EQ(1, chain) << "the listener's filter is back on the master";
    // A clip made from bytes at run time has no file to be read again from: give the source a new one.
    source->SetAudioClip(NewClip());
    source->Play();
    m_Manager->Update();
    EXPECT_FLOAT_EQ((0.5f + 0.25f) * 0.5f, Render(1024)[0]);
}

TEST_F(AudioFilterScriptTest, DestroyingAFilterWhileTheMixerRunsIsSafe)
{
    GameObject& gameObject = NewGameObject("source");
    AudioSource* source = NewSource(gameObject, m_Clip);
    source->Play();
    m_Manager->Update();
    std::atomic<bool> stop{false};
    FMOD::System* system = m_Manager->GetSystem();
    // Renders without pause on a second thread, so that filters are added and destroyed below
    // while blocks are being mixed.
    std::thread renderer([&] {
        std::vector<float> block(2 * 512);
        while (!stop.load())
            system->renderFrames(512, block.data());
    });
    for (int i = 0; i < 200; ++i)
    {
        MonoBehaviour* filter = AddScript(gameObject, "HalvingFilter");
        ASSERT_NE(nullptr, filter);
        DestroyObjectHighLevel(filter);
    }
    // Must come before the join, which would otherwise wait for a loop that never ends.
    stop.store(true);
    renderer.join();
    // With every filter destroyed, the clip's own 0.5 comes through; a halving filter left in the
    // chain would give 0.25.
    EXPECT_FLOAT_EQ(0.5f, Render(1024)[0]);
}
} // namespace
