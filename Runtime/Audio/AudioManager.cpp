// The audio manager: kit start-up and shut-down in the order the kit needs, the project settings,
// listener pause on the DSP clock, scheduled starts and the per-frame drive of the sources.
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioScriptBuffer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// The kit allocates through the engine, 16-byte aligned, under its own label.
void* AudioMemoryAlloc(unsigned int size, unsigned int)
{
    return AllocateMemory(size, 16, kMemFMOD, kAllocateOptionNone, "", __LINE__);
}
void* AudioMemoryRealloc(void* pointer, unsigned int size, unsigned int)
{
    return ReallocateMemory(pointer, size, 16, kMemFMOD, kAllocateOptionNone, "", __LINE__);
}
void AudioMemoryFree(void* pointer, unsigned int)
{
    FreeMemory(pointer, kMemFMOD);
}

enum { kRigidbodyClassID = 54 };

// Walks a list whose current element may leave it during the visit.
template<class T, class F>
void ForEachIn(List<ListNode<T>>& list, F visit)
{
    // The pointers are copied before the first visit, so a visit may unlink its node or move it to
    // another list. It must not delete a member that is still to be visited, since the copy would
    // keep its pointer.
    std::vector<T*> members;
    for (ListNode<T>& node : list)
        members.push_back(node.GetData());
    for (T* member : members)
        visit(*member);
}

template<class F>
void ForEachSource(List<ListNode<AudioSource>>& list, F visit)
{
    ForEachIn(list, visit);
}

// The search goes by T's class ID and includes derived classes, which is what makes the
// static_cast below valid.
template<class T>
std::vector<T*> LiveObjects()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(T::GetClassIDStatic(), objects);
    std::vector<T*> result;
    for (Object* object : objects)
        result.push_back(static_cast<T*>(object));
    return result;
}
} // namespace

const char* GetAudioErrorString(FMOD::RESULT result)
{
    return FMOD::ResultText(result);
}

AudioManager* GetAudioManagerPtr()
{
    return dynamic_pptr_cast<AudioManager>(GetAudioManagerIfExists());
}

// Dereferences without a check, so callers must know that the manager exists; the others use
// GetAudioManagerPtr and test for null.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

// No kit is made here: the system and groups stay null until AwakeFromLoad, when the serialized
// settings have been read.
AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Volume(1.0f), m_RolloffScale(1.0f), m_SpeedOfSound(347.0f),
      m_DopplerFactor(1.0f), m_DefaultSpeakerMode(FMOD::SPEAKERMODE_STEREO), m_DSPBufferSize(0),
      m_CurrentVolume(1.0f), m_IsPaused(false), m_FMODSystem(nullptr), m_ChannelGroup_FMODMain(nullptr),
      m_ChannelGroup_FMODMaster(nullptr), m_ChannelGroup_FMODIgnoreVolume(nullptr), m_ChannelGroup_Preview(nullptr),
      m_SpeakerModeInUse(FMOD::SPEAKERMODE_STEREO), m_DriverCaps(0), m_DriverSpeakerMode(FMOD::SPEAKERMODE_STEREO),
      m_LastFMODErrorResult(FMOD::OK), m_PausedDSPTime(0), m_PauseStartTicks(0), m_FilterBufferCapacity(0)
{
}

AudioManager::~AudioManager()
{
    // Closing comes before the release because sources, groups and clips still need a live system
    // to let go of their kit objects. The listener list is cleared only in this destructor.
    CloseAudioSystem();
    if (m_FMODSystem)
        m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_Sources.clear();
    m_PausedSources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
}

namespace AudioManagerCalls
{
void FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void Update()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void SetPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(paused);
}
} // namespace AudioManagerCalls

bool AudioManager::CheckAudioResult(FMOD::RESULT result, const char* message)
{
    if (result == FMOD::OK)
        return true;
    m_LastErrorString = GetAudioErrorString(result);
    m_LastFMODErrorResult = result;
    ErrorString(std::string(message) + m_LastErrorString);
    return false;
}

// Returns false at the first step that fails and keeps the system object if it was made.
// IsAudioRunning stays false until the main group exists as well.
bool AudioManager::InitializeAudioSystem()
{
    FMOD::Debug_SetLevel(0);
    // CloseAudioSystem closes the system without releasing it, so a reload finds it here and
    // reuses it. The kit takes its allocator only before its first object is made, hence
    // Memory_Initialize ahead of System_Create.
    if (!m_FMODSystem)
    {
        FMOD::Memory_Initialize(nullptr, 0, &AudioMemoryAlloc, &AudioMemoryRealloc, &AudioMemoryFree, 0xFFFFFFFFu);
        if (!CheckAudioResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
    }
    // The output, speaker mode and DSP buffer size must be set before the kit's init, so that call
    // does all of them together.
    if (!InitializeDriverAndSystem())
        return false;
    if (!CheckAudioResult(m_FMODSystem->setStreamBufferSize(64000, FMOD::TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!CheckAudioResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckAudioResult(m_FMODSystem->set3DRolloffCallback(&AudioManager::RolloffCallback),
                          "FMOD failed to setup channel callbacks ... "))
        return false;

    const char* groupsMessage = "FMOD failed to setup channel groups ... ";
    // MainMix and IgnoreMix both hang under the master group, so the listener's filters process
    // both, while SetVolume touches MainMix alone.
    if (!CheckAudioResult(m_FMODSystem->createChannelGroup("MainMix", &m_ChannelGroup_FMODMain), groupsMessage))
        return false;
    if (!CheckAudioResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), groupsMessage))
        return false;
    if (!CheckAudioResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FMODMain), groupsMessage))
        return false;
    if (!CheckAudioResult(m_FMODSystem->createChannelGroup("IgnoreMix", &m_ChannelGroup_FMODIgnoreVolume), groupsMessage))
        return false;
    if (!CheckAudioResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FMODIgnoreVolume), groupsMessage))
        return false;
    if (!CheckAudioResult(m_FMODSystem->createChannelGroup("Preview", &m_ChannelGroup_Preview), groupsMessage))
        return false;

    m_ChannelGroup_FMODIgnoreVolume->setVolume(1.0f);
    // Keeps the mode the project asked for, not the one the driver allowed. Otherwise
    // AwakeFromLoad would see a difference on a capped driver and reload the kit each time.
    m_SpeakerModeInUse = m_DefaultSpeakerMode;

    unsigned bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    int outputChannels = 0, maxInputChannels = 0;
    m_FMODSystem->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels);
    // One DSP buffer at the wider of the output and input channel counts: 1024 samples with 2
    // output and 6 input channels give 1024 * 6 = 6144 floats.
    m_FilterBufferCapacity = int(bufferLength) * std::max(outputChannels, maxInputChannels);
    // The script callbacks show their buffers at the length of each request: that needs the
    // runtime's array header to be what we expect; without it the callbacks stay off.
    AudioScriptBuffer::VerifyLengthRewrite();
    return true;
}

bool AudioManager::InitializeDriverAndSystem()
{
    int driverCount = 0;
    if (!CheckAudioResult(m_FMODSystem->getNumDrivers(&driverCount), "FMOD failed to get number of drivers ... "))
        return false;
    // With no device the kit runs on its silent output, so the rest of the start-up, the clock and
    // the sources still work.
    if (driverCount == 0 &&
        !CheckAudioResult(m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
        return false;

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    if (!CheckAudioResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                          "FMOD failed to get driver capabilities ... "))
        return false;

    // The driver's mode caps the project's, except the matrix-encoded mode 7, which is stereo output.
    int speakerMode = m_DefaultSpeakerMode;
    // A project mode of 5 on a driver with mode 2 becomes 2; a project mode of 2 on a driver with
    // mode 5 stays 2.
    if (m_DriverSpeakerMode < speakerMode && speakerMode != FMOD::SPEAKERMODE_PROLOGIC)
        speakerMode = m_DriverSpeakerMode;
    FMOD::RESULT result = m_FMODSystem->setSpeakerMode(speakerMode);
    if (result != FMOD::OK)
    {
        ErrorString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        // The fallback replaces the first result, so start-up fails only if stereo is refused too.
        result = m_FMODSystem->setSpeakerMode(FMOD::SPEAKERMODE_STEREO);
    }
    if (!CheckAudioResult(result, "FMOD failed to set speaker mode ... "))
        return false;

    PlayerSettings* settings = GetPlayerSettingsPtrIfExists();
    // Missing player settings count as not overriding, which selects category 1 and mixing with
    // other audio.
    bool overrideMusic = settings && settings->overrideIPodMusic;
    FMOD::IPHONE_EXTRADRIVERDATA extraDriverData;
    extraDriverData.sessionCategory = overrideMusic ? 2 : 1;
    extraDriverData.forceSpeakerOutput = false;
    extraDriverData.forceMixWithOthers = !overrideMusic;

    // A size of 0 skips the call and leaves the kit's own default; any other size is used with 4
    // buffers.
    if (m_DSPBufferSize != 0 &&
        !CheckAudioResult(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), 4), "FMOD failed to set DSP Buffer size ... "))
        return false;
    return CheckAudioResult(m_FMODSystem->init(100, 0, &extraDriverData), "FMOD failed to initialize ... ");
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The main group is tested too, because a start that failed midway can leave a system without
    // groups.
    if (!m_FMODSystem || !m_ChannelGroup_FMODMain)
    {
        InitializeAudioSystem();
        m_IsPaused = false;
        if (!m_FMODSystem)
            return;
    }
    // A successful start just above leaves the two modes equal, so a second start does not follow
    // it; a speaker mode changed in the settings later is what leads to a reload.
    if (m_DefaultSpeakerMode != m_SpeakerModeInUse)
    {
        ReloadAudioSystem();
        if (!m_FMODSystem)
            return;
    }
    // Goes back to the serialized volume, dropping a value set through SetVolume.
    m_CurrentVolume = m_Volume;
    if (m_ChannelGroup_FMODMain)
        m_ChannelGroup_FMODMain->setVolume(m_Volume);
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::CloseAudioSystem()
{
    if (m_FMODSystem)
    {
        // Users go before what they use: sources first, then the groups, then the clips, and the
        // system last.
        for (AudioSource* source : LiveObjects<AudioSource>())
            source->Cleanup();
        for (FMOD::ChannelGroup** group :
             {&m_ChannelGroup_Preview, &m_ChannelGroup_FMODMain, &m_ChannelGroup_FMODIgnoreVolume, &m_ChannelGroup_FMODMaster})
        {
            // The null pointers make IsAudioRunning false, so Update and FixedUpdate do nothing
            // until a new start succeeds.
            if (*group)
                (*group)->release();
            *group = nullptr;
        }
        for (AudioClip* clip : LiveObjects<AudioClip>())
            clip->Cleanup();
        m_FMODSystem->close();
    }
    // The listeners stay linked, because ReloadAudioSystem walks their list to fill the new master
    // group's chain.
    m_Sources.clear();
    m_PausedSources.clear();
    m_ScheduledSources.clear();
}

// Rebuilds in order: kit, clips, script filters, sources, and finally the listeners' chains, which
// take up the filter DSPs made before them.
void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitializeAudioSystem();
    for (AudioClip* clip : LiveObjects<AudioClip>())
    {
        // A clip that holds its data, was made by the user or has a resource path loads again from
        // what it has. Any other is read from disk again, if there is a persistent manager.
        if (!clip->GetAudioData().empty() || clip->IsUserClip() || !clip->GetResourcePath().empty())
            clip->LoadSound();
        else if (PathNamePersistentManager* persistent = GetPersistentManager())
            persistent->ReloadFromDisk(clip);
    }
    // Script filters make their DSPs again in the new kit, bypassed as their behaviours are.
    for (MonoBehaviour* behaviour : LiveObjects<MonoBehaviour>())
        if (FMOD::DSP* dsp = behaviour->GetOrCreateAudioCustomFilter())
            dsp->setBypass(!behaviour->GetEnabled());
    for (AudioSource* source : LiveObjects<AudioSource>())
        source->AwakeFromLoad(kDefaultAwakeFromLoad);
    ForEachIn(m_Listeners, [](AudioListener& listener) { listener.ApplyFilters(); });
}

int AudioManager::GetOutputRate() const
{
    int rate = 44100;
    if (m_FMODSystem)
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr);
    return rate;
}

// Leaves the serialized m_Volume alone, so the change lasts until the next AwakeFromLoad. While
// audio is not running the value is dropped, not kept for later.
void AudioManager::SetVolume(float volume)
{
    if (!IsAudioRunning())
        return;
    m_ChannelGroup_FMODMain->setVolume(volume);
    m_CurrentVolume = volume;
}

void AudioManager::SetPause(bool pause)
{
    // A repeated call must stop here: a second pause would overwrite the start tick, and a second
    // resume would count the same interval again.
    if (pause == m_IsPaused)
        return;
    // Changes even without a kit. ProcessScheduledSources reads it to decide whether a channel it
    // starts stays paused.
    m_IsPaused = pause;
    if (!m_FMODSystem)
        return;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The kit gives its clock as two 32-bit halves: hi 1 and lo 5 make 4294967301.
    uint64_t now = uint64_t(hi) << 32 | lo;
    if (pause)
    {
        m_PauseStartTicks = now;
        ForEachSource(m_Sources, [&](AudioSource& source) {
            // Only playing sources move to the paused list, so resuming does not start one that
            // was silent. One-shots are paused for every source in the list, whether or not its
            // main channel plays.
            if (source.IsPlaying())
            {
                source.PauseMainChannel();
                m_PausedSources.push_back(source.m_Node);
            }
            source.PauseOneShots();
        });
        return;
    }
    // The DSP clock runs on during a pause. Paused at tick 48000 and resumed at 144000, the
    // interval is 96000; it is added to the total paused time and pushes back the start delay of
    // each resumed source.
    uint64_t interval = now - m_PauseStartTicks;
    m_PausedDSPTime += interval;
    ForEachSource(m_PausedSources, [&](AudioSource& source) {
        source.Play(0.0);
        source.ShiftStartDelay(interval);
    });
    ForEachSource(m_Sources, [](AudioSource& source) { source.ResumeOneShots(); });
}

void AudioManager::Update()
{
    if (!IsAudioRunning())
        return;
    // Scheduled sources come first so that they join m_Sources and are updated in this same frame.
    // Listeners come before sources, which measure their distance to the listener's stored
    // position.
    ProcessScheduledSources();
    ForEachIn(m_Listeners, [](AudioListener& listener) { listener.Update(); });
    ForEachSource(m_Sources, [](AudioSource& source) { source.Update(); });
    // The kit computes every 3D channel's gain here, on this thread, through RolloffCallback.
    m_FMODSystem->update();
}

// Serves the listeners and sources in fixed-step mode. The kit itself is not updated here; what
// they set takes effect with the kit update in the next Update.
void AudioManager::FixedUpdate()
{
    if (!IsAudioRunning())
        return;
    ForEachIn(m_Listeners, [](AudioListener& listener) { listener.FixedUpdate(); });
    ForEachSource(m_Sources, [](AudioSource& source) { source.FixedUpdate(); });
}

void AudioManager::ProcessScheduledSources()
{
    if (!m_FMODSystem)
        return;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    uint64_t now = uint64_t(hi) << 32 | lo;
    const double rate = double(GetOutputRate());
    ForEachSource(m_ScheduledSources, [&](AudioSource& source) {
        double delay = source.m_ScheduledDelay;
        if (source.m_Channel && delay != 0.0)
        {
            // A positive delay is an absolute time in seconds, moved on by the ticks spent paused;
            // a negative one counts from now. At 48000 Hz with 24000 paused ticks, 2.0 gives 96000
            // + 24000 = 120000; with now at 100000, -0.5 gives 24000 + 100000 = 124000. Zero sets
            // no start time.
            uint64_t start = delay > 0.0 ? uint64_t(delay * rate) + m_PausedDSPTime : uint64_t(-delay * rate) + now;
            source.m_Channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start & 0xFFFFFFFFu));
        }
        source.m_HasScheduledStartDelay = true;
        // Comes after setDelay, so a channel created paused cannot sound before its start time is
        // set. A listener pause holds it back unless the source ignores that pause.
        if (source.m_Channel)
            source.m_Channel->setPaused(source.m_IsPaused || (m_IsPaused && !source.m_IgnoreListenerPause));
        // This links the source's other node, so the source is in both lists until the loop below
        // empties the scheduled one. Without that loop it would be started again on the next
        // frame.
        m_Sources.push_back(source.m_Node);
    });
    while (!m_ScheduledSources.empty())
        m_ScheduledSources.begin()->RemoveFromList();
}

int AudioManager::GetVelocityUpdateMode(GameObject& gameObject) const
{
    // Starts at the object's own Transform and climbs to the root, since a Rigidbody on an
    // ancestor moves its children in the fixed step too.
    for (Transform* transform = gameObject.QueryComponent<Transform>(); transform; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner && owner->QueryComponentDerivedFrom(kRigidbodyClassID))
            return 1;
    }
    return 2;
}

bool AudioManager::UsesVelocityUpdateMode(int& mode, GameObject* gameObject, int wanted)
{
    // The answer is kept, so a Rigidbody added later does not change it. Without a GameObject or
    // manager the mode stays 0, which matches neither step, and the next call tries again.
    if (mode == 0 && gameObject)
        if (AudioManager* manager = GetAudioManagerPtr())
            mode = manager->GetVelocityUpdateMode(*gameObject);
    return mode == wanted;
}

// Returns null on failure. The mode flags say whether nameOrData is a path or something else, and
// info may be changed, so a caller should not count on its sound type afterwards.
FMOD::Sound* AudioManager::CreateSoundFromInfo(const char* nameOrData, uint32_t mode, FMOD::CREATESOUNDEXINFO* info,
                                               bool useHardware)
{
    if (!m_FMODSystem)
        return nullptr;
    std::vector<uint16_t> wideName;
    // Any of these flags means the pointer is not a plain UTF-8 path: it is memory, already
    // UTF-16, or unused by a user-created sound.
    if (!(mode & (FMOD::OPENMEMORY_POINT | FMOD::UNICODE | FMOD::OPENMEMORY | FMOD::OPENUSER)) && nameOrData)
    {
        // Paths go to the kit as UTF-16, ended by two zero units.
        const std::string path = nameOrData;
        for (size_t i = 0; i < path.size();)
        {
            uint8_t c = uint8_t(path[i]);
            uint32_t code = c;
            // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For
            // C3 A9, one byte follows: C3 & 1F is 3, and 3 << 6 | 29 gives E9.
            size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (extra)
                code = c & (0x3F >> extra);
            // The bound on i + k stops a sequence cut off at the end of the path from reading past
            // the string.
            for (size_t k = 1; k <= extra && i + k < path.size(); ++k)
                code = code << 6 | (uint8_t(path[i + k]) & 0x3F);
            i += extra + 1;
            if (code >= 0x10000)
            {
                // Codes above the 16-bit range become a surrogate pair: 1F600 less 10000 is F600,
                // which splits into D83D and DE00.
                code -= 0x10000;
                wideName.push_back(uint16_t(0xD800 + (code >> 10)));
                wideName.push_back(uint16_t(0xDC00 + (code & 0x3FF)));
            }
            else
                wideName.push_back(uint16_t(code));
        }
        wideName.push_back(0);
        wideName.push_back(0);
        // The kit now reads from wideName, which is declared outside this block so that it
        // outlives both createSound calls below.
        nameOrData = reinterpret_cast<const char*>(wideName.data());
        mode |= FMOD::UNICODE;
    }
    if ((mode & FMOD::CREATESTREAM) && info)
    {
        // MPEG streams go to the platform's audio queue decoder, and useHardware picks its policy.
        if (info->suggestedsoundtype == FMOD::SOUND_TYPE_MPEG)
            info->suggestedsoundtype = FMOD::SOUND_TYPE_AUDIOQUEUE;
        info->audioqueuepolicy = useHardware ? 0 : 1;
    }
    FMOD::Sound* sound = nullptr;
    FMOD::RESULT result = m_FMODSystem->createSound(nameOrData, mode, info, &sound);
    // A format error gets one more try as plain MPEG, which also undoes the switch to the audio
    // queue above.
    if (result == FMOD::ERR_FORMAT && info)
    {
        info->suggestedsoundtype = FMOD::SOUND_TYPE_MPEG;
        result = m_FMODSystem->createSound(nameOrData, mode, info, &sound);
    }
    // Unlike CheckAudioResult this stores the error without logging it, so the caller must report
    // it from GetLastErrorString.
    if (result != FMOD::OK)
    {
        m_LastErrorString = GetAudioErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    sound->setMode(FMOD::LOOP_OFF);
    return sound;
}

// Starting with paused set lets the caller finish setting up the channel before it sounds. Null
// means no kit, no sound or a kit error, and only the last of these is stored as the last error.
FMOD::Channel* AudioManager::PlaySound(FMOD::Sound* sound, bool paused)
{
    if (!m_FMODSystem || !sound)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD::RESULT result = m_FMODSystem->playSound(FMOD::CHANNEL_FREE, sound, paused, &channel);
    if (result != FMOD::OK)
    {
        m_LastErrorString = GetAudioErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return channel;
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                         const Vector3f& up)
{
    if (!m_FMODSystem)
        return;
    FMOD::VECTOR p = {position.x, position.y, position.z}, v = {velocity.x, velocity.y, velocity.z};
    FMOD::VECTOR f = {forward.x, forward.y, forward.z}, u = {up.x, up.y, up.z};
    m_FMODSystem->set3DListenerAttributes(0, &p, &v, &f, &u);
}

// The first listener is the one that has been linked longest, since AddListener appends; null when
// there is none.
AudioListener* AudioManager::GetFirstListener() const
{
    List<ListNode<AudioListener>>& listeners = const_cast<List<ListNode<AudioListener>>&>(m_Listeners);
    return listeners.empty() ? nullptr : listeners.begin()->GetData();
}

void AudioManager::AddPlayingSource(ListNode<AudioSource>& node)
{
    m_Sources.push_back(node);
}

// The delay follows the sign rule in ProcessScheduledSources, which starts the source on the next
// Update.
void AudioManager::ScheduleSource(AudioSource& source, double delay)
{
    source.m_ScheduledDelay = delay;
    m_ScheduledSources.push_back(source.m_ScheduledNode);
}

// A source has one node for the scheduled list and one shared by the playing and paused lists, so
// unlinking both takes it out of all three.
void AudioManager::RemoveSource(AudioSource& source)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_Node.RemoveFromList();
}

// When the device list changes, output moves to driver 0. With no driver left nothing is switched,
// and the result of the count is returned.
FMOD::RESULT AudioManager::SystemCallback(FMOD::System* system, int type, void*, void*)
{
    if (type != FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD::OK;
    int drivers = 0;
    FMOD::RESULT result = system->getNumDrivers(&drivers);
    if (result != FMOD::OK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != FMOD::OK)
        ErrorString(std::string("FMOD failed to initialize default device...(") + GetAudioErrorString(result) + ")");
    return result;
}

float AudioManager::RolloffCallback(FMOD::Channel* channel, float distance)
{
    // A channel that maps to no source gets a gain of 0 and is silent.
    AudioSource* source = AudioSource::SourceFromChannel(channel);
    return source ? source->CalculateRolloffVolume(distance) : 0.0f;
}
