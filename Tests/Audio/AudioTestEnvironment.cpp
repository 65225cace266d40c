/*
 * Sets up the engine and the kit for the audio tests and supplies the objects they work on. A
 * global environment starts the object model once, with no driver and a step-locked output, so the
 * clock moves by the frames a test renders. Around each test the fixture resets kit overrides and
 * faults, which would otherwise carry over to the next. Managers live in one global slot and
 * replace each other; clips and game objects are noted by instance id and destroyed in TearDown.
 */
#include "Tests/Audio/AudioTestEnvironment.h"

#include <cmath>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class AudioEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        AudioKit::SetDriverCountOverride(0);
        AudioKit::SetStepLockedNoSound(true);
        LogCapture capture;
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
};

// Runs during static initialisation, before the tests start; the test library owns the environment
// and deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AudioEnvironment);
} // namespace

std::vector<float> ConstantSignal(size_t samples, float value)
{
    return std::vector<float>(samples, value);
}

float Quantised16(float x)
{
    // Scaled up by 32767 but down by 32768, so 1.0 comes back as 32767 / 32768, while 0.5 rounds
    // from 16383.5 to 16384 and comes back exact.
    return float(int16_t(std::lround(std::min(1.0f, std::max(-1.0f, x)) * 32767.0f))) / 32768.0f;
}

void AudioTest::SetUp()
{
    AudioKit::ClearFaults();
    AudioKit::SetDriverCountOverride(0);
    AudioKit::SetDriverSpeakerModeOverride(-1);
    AudioKit::SetDefaultOutputRate(0);
}

void AudioTest::TearDown()
{
    // Ids, not pointers: an object already gone is simply not found.
    for (int id : m_Created)
        if (Object* object = FindObjectInIDMap(id))
            DestroyObjectHighLevel(object, true);
    m_Created.clear();
    AudioKit::ClearFaults();
    AudioKit::RecordCalls(false);
    AudioKit::SetDefaultOutputRate(0);
}

AudioManager& AudioTest::NewManager()
{
    if (Object* old = GetAudioManagerIfExists())
    {
        // The slot is emptied first, so it does not point at a destroyed manager. References from
        // an earlier NewManager are dead after this.
        SetGameManager(kAudioManager, nullptr);
        DestroySingleObject(old);
    }
    Object* manager = Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    manager->Reset();
    SetGameManager(kAudioManager, manager);
    // Not awakened here, so that a test can set fields or arm faults before start-up.
    return *static_cast<AudioManager*>(manager);
}

AudioManager& AudioTest::StartedManager()
{
    AudioManager& manager = NewManager();
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(manager.IsAudioRunning());
    return manager;
}

AudioClip* AudioTest::NewClip(const std::vector<uint8_t>& bytes, int stream, bool is3D)
{
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName("clip");
    clip->SetAudioData(bytes.data(), bytes.size(), 0, 0);
    clip->SetLoadType(stream);
    clip->Set3D(is3D);
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Created.push_back(clip->GetInstanceID());
    return clip;
}

AudioClip* AudioTest::NewWavClip(const std::vector<float>& interleaved, int channels, int rate)
{
    return NewClip(AudioKit::EncodeWav16(interleaved.data(), interleaved.size() / size_t(channels), channels, rate));
}

GameObject* AudioTest::NewObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    AddComponent(*gameObject, Transform::GetClassIDStatic());
    gameObject->Activate();
    m_Created.push_back(gameObject->GetInstanceID());
    return gameObject;
}

AudioSource* AudioTest::NewSource(AudioClip* clip)
{
    GameObject* gameObject = NewObject("source");
    AudioSource* source = static_cast<AudioSource*>(AddComponent(*gameObject, AudioSource::GetClassIDStatic()));
    source->SetPlayOnAwake(false);
    if (clip)
        source->SetAudioClip(clip);
    return source;
}

std::vector<float> AudioTest::Render(unsigned frames)
{
    // Two floats a frame, left then right: frame k is at 2k and 2k + 1.
    std::vector<float> out(size_t(frames) * 2);
    EXPECT_EQ(FMOD::OK, Manager().GetSystem()->renderFrames(frames, out.data()));
    return out;
}
