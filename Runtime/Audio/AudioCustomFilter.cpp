// Script audio filters: the DSP's life, the read callback on the mixer thread, and the services
// through which MonoBehaviour makes, enables and frees its filter.
#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptBuffer.h"
#include "Runtime/Audio/AudioScriptThreadAttach.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Room for a whole DSP buffer of the widest channel count when the kit does not say.
const int kDefaultFilterCapacity = 1024 * 8;

// Calls the behaviour's "OnAudioFilterRead" (float[] data, int channels) through the filter's own
// pinned array, so no managed allocation happens per block and no two filters share one.
class ManagedFilterScript : public AudioFilterScript
{
public:
    ManagedFilterScript(MonoDomain* domain, MonoObject* instance, MonoMethod* method, int capacity, int instanceID)
        : m_Domain(domain), m_Instance(ScriptingGCHandleNew(instance, false)), m_Method(method), m_Buffer(capacity),
          m_InstanceID(instanceID)
    {
    }
    ~ManagedFilterScript() override { ScriptingGCHandleRelease(m_Instance); }

    int GetCapacity() const override { return m_Buffer.GetCapacity(); }

    Result Process(const float* in, float* out, int count, int channels) override
    {
        // Attaches the calling thread before managed code runs. Failure has its own result because
        // ReadCallback then bypasses the whole unit, whereas kFailed costs only the current piece.
        AudioScriptThreadAttach attach(m_Domain);
        if (!attach)
            return kNotAttached;
        MonoObject* target = ScriptingGCHandleGetTarget(m_Instance);
        MonoArray* array = target ? m_Buffer.Acquire(count) : nullptr;
        if (!array)
            return kFailed;
        // The script edits the samples in place: the array starts with the input, so a script that
        // changes nothing yields its input again.
        std::copy_n(in, count, m_Buffer.GetData());
        void* arguments[2] = {array, &channels};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_Method, target, arguments, &exception);
        if (exception)
        {
            // Nothing has been written to out yet, so the caller can still pass this piece through
            // from in.
            m_Buffer.Release();
            LogScriptingException(exception, m_InstanceID, "");
            return kFailed;
        }
        std::copy_n(m_Buffer.GetData(), count, out);
        m_Buffer.Release();
        return kProcessed;
    }

private:
    MonoDomain* m_Domain;          // current on the main thread when the filter was made
    ScriptingGCHandle m_Instance;  // the script instance; the filter goes before the instance does
    MonoMethod* m_Method;
    AudioScriptBuffer m_Buffer;
    int m_InstanceID;
};

// Gives the audio manager only once its kit system exists, so callers need a single null check
// before using GetSystem().
AudioManager* RunningManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetSystem() ? manager : nullptr;
}

AudioCustomFilter* CreateFilterService(MonoBehaviour& behaviour)
{
    return CreateAudioCustomFilter(behaviour);
}

void DestroyFilterService(AudioCustomFilter* filter)
{
    delete filter;
}

FMOD::DSP* GetDSPService(AudioCustomFilter& filter, bool create)
{
    return create ? filter.GetOrCreateDSP() : filter.GetDSP();
}

// Sets the switch first, then rebuilds the chains only for a filter that was just made and is
// enabled. In other cases the bypass flag alone is changed and the chains stay as they are.
void SetEnabledService(MonoBehaviour& behaviour, AudioCustomFilter& filter, bool enabled, bool created)
{
    filter.SetEnabled(enabled);
    if (!enabled || !created)
        return;
    // A filter made after its GameObject's chains were built joins them now.
    if (GameObject* gameObject = behaviour.GetGameObject())
    {
        if (AudioSource* source = gameObject->QueryComponent<AudioSource>())
            source->ApplyFilters();
        if (AudioListener* listener = gameObject->QueryComponent<AudioListener>())
            listener->ApplyFilters();
    }
}
} // namespace

// The unit is made last because the kit receives this as the callback's user data. m_Enabled
// starts false, so the unit begins bypassed until SetEnabled is called.
AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour, std::unique_ptr<AudioFilterScript> script)
    : m_Behaviour(behaviour), m_DSP(nullptr), m_InCallback(false), m_Player(nullptr), m_Script(std::move(script)),
      m_Enabled(false), m_AttachFailureLogged(false)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // Runs before the members are destroyed, so the callback can no longer reach m_Script when the
    // script goes.
    ReleaseDSP();
}

// Does nothing when a unit exists or no audio system is running. In the second case m_DSP stays
// null, and a later GetOrCreateDSP tries again.
void AudioCustomFilter::CreateDSP()
{
    if (m_DSP)
        return;
    AudioManager* manager = RunningManager();
    if (!manager)
        return;
    FMOD::RESULT result = manager->GetSystem()->createDSP(&AudioCustomFilter::ReadCallback, this, &m_DSP);
    if (result != FMOD::OK)
    {
        ErrorString(GetAudioErrorString(result));
        m_DSP = nullptr;
        return;
    }
    // Carries over an enabled state that was set while there was no unit, since SetEnabled could
    // then only store the flag.
    m_DSP->setBypass(!m_Enabled.load());
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (!m_DSP)
        return;
    // The player is stopped while the unit still exists, and only then are the pointers cleared
    // and the unit released.
    if (AudioSource* player = m_Player)
        player->Stop(true);
    m_Player = nullptr;
    FMOD::DSP* dsp = m_DSP;
    m_DSP = nullptr;
    // The kit unlinks the unit and waits for a block that reads it before it returns.
    FMOD::RESULT result = dsp->release();
    if (result != FMOD::OK)
        ErrorString(GetAudioErrorString(result));
}

// The state is kept twice: the atomic flag is read by the callback and outlives the unit, while
// the bypass flag belongs to the current unit. Enabling again also lifts a bypass that the
// callback set after a failed attach.
void AudioCustomFilter::SetEnabled(bool enabled)
{
    m_Enabled.store(enabled);
    if (m_DSP)
        m_DSP->setBypass(!enabled);
}

// Runs a block through the script in pieces that fit its array. A piece that fails is copied from
// input to output and the loop goes on with the next one; a failed attach ends the script's work
// on the block and bypasses the unit.
FMOD::RESULT AudioCustomFilter::ReadCallback(FMOD::DSP* dsp, float* in, float* out, unsigned int length, int inChannels,
                                             int outChannels)
{
    void* userData = nullptr;
    dsp->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    // A negative channel count is raised to 0 before the cast, which would otherwise turn it into
    // a huge size.
    const size_t samples = size_t(length) * size_t(std::max(inChannels, 0));
    // Whatever the script does not process passes through: the mix never gets stale samples.
    auto passThrough = [&](size_t from, size_t to) {
        if (in != out)
            std::copy(in + from, in + to, out + from);
    };
    if (!filter || !filter->m_Script || !filter->m_Enabled.load() || inChannels <= 0 || inChannels != outChannels)
    {
        passThrough(0, samples);
        return FMOD::OK;
    }
    filter->m_InCallback.store(true);
    // The script's array holds `capacity` floats: a longer block goes in pieces of whole frames.
    const size_t framesPerPiece = size_t(std::max(filter->m_Script->GetCapacity(), 0)) / size_t(inChannels);
    // An array too small for even one frame leaves the block unprocessed; the loop below tests the
    // same value, because a step of 0 would never end.
    if (framesPerPiece == 0)
        passThrough(0, samples);
    for (size_t frame = 0; framesPerPiece && frame < length; frame += framesPerPiece)
    {
        const size_t begin = frame * size_t(inChannels);
        const size_t count = std::min(framesPerPiece, size_t(length) - frame) * size_t(inChannels);
        AudioFilterScript::Result result = filter->m_Script->Process(in + begin, out + begin, int(count), inChannels);
        if (result == AudioFilterScript::kProcessed)
            continue;
        passThrough(begin, begin + count);
        if (result == AudioFilterScript::kNotAttached)
        {
            // The exchange returns the old value, so the message appears once per filter and not
            // for every block.
            if (!filter->m_AttachFailureLogged.exchange(true))
                ErrorString("AudioCustomFilter::ReadCallback: the mixer thread could not attach to the scripting "
                            "runtime; the filter is bypassed");
            dsp->setBypass(true);
            // The failed piece was copied above, so only the samples after it remain. Further
            // pieces would run on the same unattached thread, hence the break.
            passThrough(begin + count, samples);
            break;
        }
    }
    filter->m_InCallback.store(false);
    return FMOD::OK;
}

// Returns null unless the behaviour has an active GameObject, a script instance and a filter
// method. The caller owns the result and frees it through the destroy service or with delete.
AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObject();
    ScriptingMethod* method = behaviour.GetMethod(kAudioFilterRead);
    MonoObject* instance = behaviour.GetInstance();
    if (!gameObject || !gameObject->IsActive() || !method || !method->method || !instance)
        return nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    int capacity = manager ? manager->GetFilterBufferCapacity() : 0;
    if (capacity <= 0)
        capacity = kDefaultFilterCapacity;
    // The domain is the one current on the calling thread; it is stored here because the mixer
    // thread has to attach to it later.
    std::unique_ptr<AudioFilterScript> script(
        new ManagedFilterScript(mono_domain_get(), instance, method->method, capacity, behaviour.GetInstanceID()));
    AudioCustomFilter* filter = new AudioCustomFilter(&behaviour, std::move(script));
    // The filter takes the behaviour's present state, so one made for a behaviour that is not
    // added to its manager stays bypassed until the setEnabled service turns it on.
    filter->SetEnabled(behaviour.IsAddedToManager());
    return filter;
}

// Hands out the filter operations as plain function pointers, so the caller can make, switch and
// free filters without calling this code by name.
AudioFilterServices AudioFilterScriptServices()
{
    AudioFilterServices services;
    services.create = &CreateFilterService;
    services.destroy = &DestroyFilterService;
    services.getDSP = &GetDSPService;
    services.setEnabled = &SetEnabledService;
    return services;
}
