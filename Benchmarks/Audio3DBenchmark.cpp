// 1 to 64 3D voices, spread between 2 and 50 m in front of the listener, one 1024-frame block
// per iteration: through the engine's AudioSources (3D update, logarithmic rolloff answered on
// the updating thread, step-locked mix on the kit's mixer thread), the same with a managed
// "OnAudioFilterRead" on the listener (one call per block), a plain float loop doing the same
// sums with min / distance gains, and OpenAL Soft rendering the same voices with clamped
// inverse-distance attenuation on its loopback device.
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjectCreation.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Frames per block; the stereo output buffers hold twice as many floats, 2048.
const unsigned kBlock = 1024;
// One second at 44100 Hz, the length of the looped tone.
const size_t kVoiceFrames = 44100;

// A 440 Hz sine at half amplitude. One second holds exactly 440 cycles, so the loop joins without
// a jump. The engine, the plain loop and OpenAL all start from these samples.
std::vector<float> Tone()
{
    std::vector<float> out(kVoiceFrames);
    for (size_t f = 0; f < kVoiceFrames; ++f)
        out[f] = 0.5f * std::sin(float(f) * 440.0f * 6.2831853f / 44100.0f);
    return out;
}

// Spaces the voices evenly from 2 to 50: four voices stand at 2, 18, 34 and 50. The max keeps the
// divisor at 1 for a single voice, which then stands at 2.
float VoiceDistance(int voice, int voices)
{
    return 2.0f + 48.0f * float(voice) / float(std::max(1, voices - 1));
}

struct Engine
{
    MonoManager* manager = nullptr;
    AudioManager* audio = nullptr;
    AudioClip* clip = nullptr;
    MonoScript* filterScript = nullptr;
};

// The static initialiser runs once, on the first call, and later benchmarks share the result. A
// null from a failed start is kept as well, so each engine benchmark then reports itself skipped
// instead of trying again.
Engine* StartEngine()
{
    static Engine* engine = [] {
        // Both settings come before the AudioManager is created, so it starts without an output
        // driver and its mix advances through renderFrames rather than a sound card's clock.
        AudioKit::SetDriverCountOverride(0);
        AudioKit::SetStepLockedNoSound(true);
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        std::string error;
        // The scripting host's slots, as the program's wiring fills them.
        static ScopedManagedHostSlots managedHost;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_BENCH_AUDIO_DIR, {"MirelEngine.dll", "", "MirelBenchAudioScripts.dll"}, &RegisterInternalCalls}, error);
        // Image 2 is the third assembly in the list, the benchmark scripts. It is checked along
        // with the manager because the filter class is looked up in it below.
        if (!manager || !manager->GetImage(2))
            return static_cast<Engine*>(nullptr);
        Engine* created = new Engine();
        created->manager = manager;
        created->audio =
            static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        created->audio->Reset();
        // The manager is registered and awake before the clip is created, so audio is running by
        // the time the clip loads its data.
        SetGameManager(kAudioManager, created->audio);
        created->audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        std::vector<float> tone = Tone();
        std::vector<uint8_t> wav = AudioKit::EncodeWav16(tone.data(), kVoiceFrames, 1, 44100);
        created->clip =
            static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        created->clip->Reset();
        created->clip->SetAudioData(wav.data(), wav.size(), 0, 0);
        created->clip->Set3D(true);
        created->clip->AwakeFromLoad(kDefaultAwakeFromLoad);
        created->filterScript =
            CreateMonoScriptForClass(mono_class_from_name(manager->GetImage(2), "MirelBench", "BenchGainFilter"));
        return created;
    }();
    return engine;
}

// A listener at the origin (with the managed filter when asked) and the voices in front of it.
struct Scene
{
    Scene(Engine& engine, int voices, bool filter)
    {
        GameObject& ears = CreateGameObjectWithTransform("listener");
        objects.push_back(ears.GetInstanceID());
        AddComponent(ears, AudioListener::GetClassIDStatic());
        // The filter sits on the listener's own object, so it processes the finished mix once per
        // block, whatever the number of voices.
        if (filter)
            AddComponent(ears, MonoBehaviour::kClassID, engine.filterScript);
        for (int v = 0; v < voices; ++v)
        {
            GameObject& voice = CreateGameObjectWithTransform("voice");
            objects.push_back(voice.GetInstanceID());
            voice.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, VoiceDistance(v, voices)));
            AudioSource* source = static_cast<AudioSource*>(AddComponent(voice, AudioSource::GetClassIDStatic()));
            // Playback starts only at the explicit Play() below, once clip, looping and Doppler
            // level are set.
            source->SetPlayOnAwake(false);
            source->SetAudioClip(engine.clip);
            source->SetLoop(true);
            source->SetDopplerLevel(0.0f);
            source->Play();
        }
        // Takes the voices through their first update here, outside the timed loop.
        engine.audio->Update();
    }
    // Destroys the objects through their instance IDs. The clip and script belong to the shared
    // Engine and remain for the next Scene.
    ~Scene()
    {
        for (int id : objects)
            DestroyObjectHighLevel(FindObjectInIDMap(id));
    }
    std::vector<int> objects;
};

void MixEngine(benchmark::State& state, bool filter)
{
    Engine* engine = StartEngine();
    if (!engine)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    Scene scene(*engine, int(state.range(0)), filter);
    std::vector<float> out(size_t(kBlock) * 2);
    FMOD::System* system = engine->audio->GetSystem();
    for (auto _ : state)
    {
        // The update comes first, so that the block is rendered from the current 3D state; both
        // steps are timed.
        engine->audio->Update();
        system->renderFrames(kBlock, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void Mix3DEngine(benchmark::State& state)
{
    MixEngine(state, false);
}

void Mix3DEngineFilter(benchmark::State& state)
{
    MixEngine(state, true);
}

void Mix3DPlain(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<float> tone = Tone();
    std::vector<float> out(size_t(kBlock) * 2);
    // A read position for each voice, kept from block to block. A voice reaches the tone's end
    // during its 44th block, since 43 blocks cover 44032 of the 44100 frames.
    std::vector<size_t> positions(size_t(voices), 0);
    for (auto _ : state)
    {
        // The voices add into the buffer, so it must start each block silent.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < voices; ++v)
        {
            // Minimum distance 1 over distance: 0.5 at 2 m, 0.02 at 50 m.
            const float gain = 1.0f / VoiceDistance(v, voices);
            size_t& p = positions[size_t(v)];
            for (unsigned f = 0; f < kBlock; ++f)
            {
                float x = tone[p] * gain;
                out[2 * f] += x;
                out[2 * f + 1] += x;
                p = p + 1 < kVoiceFrames ? p + 1 : 0;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void Mix3DOpenAL(benchmark::State& state)
{
    const int voices = int(state.range(0));
    // Loopback rendering is an OpenAL Soft extension, so its functions are looked up by name and
    // may be null; both are checked before use.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device || !render)
    {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    // Key and value pairs ended by 0. Stereo float at 44100 Hz matches the output buffer and the
    // tone's rate, and HRTF is off so that no head filtering is added to the mix.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    // With reference distance 1 and the default rolloff of 1 the gain is 1 / distance, as in the
    // plain loop. The maximum of 500 set below lies beyond the farthest voice, so the far clamp
    // does not take effect.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    std::vector<float> tone = Tone();
    std::vector<int16_t> pcm(kVoiceFrames);
    // The tone peaks at 0.5, so the scaled samples stay near 16384 and fit 16 bits. The buffer is
    // mono because OpenAL does not position multi-channel buffers by distance.
    for (size_t i = 0; i < kVoiceFrames; ++i)
        pcm[i] = int16_t(std::lround(tone[i] * 32767.0f));
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)), 44100);
    std::vector<ALuint> sources(static_cast<size_t>(voices));
    alGenSources(voices, sources.data());
    for (int v = 0; v < voices; ++v)
    {
        ALuint source = sources[size_t(v)];
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(source, AL_MAX_DISTANCE, 500.0f);
        // Negative z because OpenAL's default listener looks down -z, while the engine scene puts
        // its voices at positive z.
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -VoiceDistance(v, voices));
        alSourcePlay(source);
    }
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        render(device, out.data(), ALCsizei(kBlock));
        benchmark::DoNotOptimize(out.data());
    }
    // Order matters: a buffer cannot be deleted while a source still uses it, the context must not
    // be current when destroyed, and the device closes after its context.
    alDeleteSources(voices, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
} // namespace

// Voice counts are 1, 4, 16 and 64.
BENCHMARK(Mix3DEngine)->Name("mix3d_block@mirel")->RangeMultiplier(4)->Range(1, 64);
BENCHMARK(Mix3DEngineFilter)->Name("mix3d_block_managed_filter@mirel")->RangeMultiplier(4)->Range(1, 64);
BENCHMARK(Mix3DPlain)->Name("mix3d_block@plain_loop")->RangeMultiplier(4)->Range(1, 64);
BENCHMARK(Mix3DOpenAL)->Name("mix3d_block@openal_soft")->RangeMultiplier(4)->Range(1, 64);
