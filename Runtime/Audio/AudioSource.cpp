// The audio source's parameters, playback (main channel, delayed start, one-shots, stop), the
// listener pause and its two channel groups.
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Null unless both the manager and its FMOD system exist, so callers can use GetSystem() after a
// single check.
AudioManager* Manager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetSystem() ? manager : nullptr;
}

// Kit errors of group calls are reported and the operation goes on.
void CheckGroupResult(FMOD::RESULT result)
{
    if (result != FMOD::OK)
        ErrorString(GetAudioErrorString(result));
}

template<class F>
void ForEachChannel(FMOD::Channel* main, const std::vector<OneShot*>& oneShots, F apply)
{
    if (main)
        apply(main, 1.0f, true);
    for (OneShot* shot : oneShots)
        apply(shot->channel, shot->volumeScale, false);
}

void LogKitError(FMOD::RESULT result)
{
    if (result != FMOD::OK)
        ErrorString(GetAudioErrorString(result));
}

// A distance curve's value at r: its only key's value, or the curve at r clamped into its range.
float DistanceCurveValue(const AnimationCurve& curve, float r)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(std::min(range.second, std::max(range.first, r)));
}

// NaN and both infinities become 0, so a broken curve value cannot reach the kit.
float Clamp01(float v)
{
    return std::isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f;
}

// A newly added component may be a script with a filter, so the wet group's chain is rebuilt to
// take it in.
void HandleDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

// The filter behind a DSP the source played stops naming the source as its player.
void ForgetPlayer(FMOD::DSP* dsp, AudioSource* source)
{
    // The player is compared first because another source may have taken over the filter, and that
    // link must stay.
    void* userData = nullptr;
    dsp->getUserData(&userData);
    if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData))
        if (filter->GetPlayer() == source)
            filter->SetPlayer(nullptr);
}

// The kit takes a frequency, not a ratio, so pitch scales the sound's default rate: 0.5 on a 44100
// Hz sound sets 22050. The current frequency is not used, so repeated calls do not compound. A
// channel without a sound is left as it is.
void ApplyPitchTo(FMOD::Channel* channel, float pitch)
{
    FMOD::Sound* sound = nullptr;
    float frequency = 0.0f;
    if (channel->getCurrentSound(&sound) != FMOD::OK || !sound ||
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr) != FMOD::OK)
        return;
    channel->setFrequency(pitch * frequency);
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_ConeInsideAngle(360.0f), m_ConeOutsideAngle(360.0f), m_ConeOutsideVolume(1.0f),
      m_Priority(128), m_DopplerLevel(1.0f), m_MinDistance(1.0f), m_MaxDistance(500.0f), m_Pan(0.0f), m_Pitch(1.0f),
      m_Volume(1.0f), m_RolloffMode(0), m_Loop(false), m_Mute(false), m_BypassEffects(false),
      m_IgnoreListenerPause(false), m_PlayOnAwake(true), m_Node(this), m_Channel(nullptr), m_ScheduledNode(this),
      m_ScheduledDelay(0.0), m_dryGroup(nullptr), m_wetGroup(nullptr), m_IgnoreListenerVolume(false),
      m_HasScheduledStartDelay(false), m_VelocityUpdateMode(0), m_LastPosition(0.0f, 0.0f, 0.0f), m_IsPaused(true),
      m_PlayingDSP(nullptr)
{
    // One key makes a curve constant: full 3D panning and no spread at any distance.
    m_PanLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 0.0f));
    ApplyParameters();
}

AudioSource::~AudioSource()
{
    // A filter must not stop a source that is gone.
    if (m_PlayingDSP)
        ForgetPlayer(m_PlayingDSP, this);
    // The channels carry this source (or its one-shot records) as their user data, which the
    // rolloff callback reads at the next update: they stop before the records go.
    if (m_Channel)
        m_Channel->stop();
    m_Channel = nullptr;
    for (OneShot* shot : m_OneShots)
    {
        shot->channel->stop();
        delete shot;
    }
    m_OneShots.clear();
    // The nodes are members of this object, so a list that still held them would point into freed
    // memory.
    m_Node.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

// The callback is registered for this class's ID, which is what makes the static cast in
// HandleDidAddComponent valid.
void AudioSource::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidAddComponent, &HandleDidAddComponent, 0);
}

bool AudioSource::IsPlayable() const
{
    GameObject* gameObject = GetGameObject();
    return GetEnabled() && gameObject && gameObject->IsActive();
}

// Evaluated at each start or resume, so a sound begun during a listener pause starts held unless
// the source ignores that pause.
bool AudioSource::ListenerPausedForThis() const
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetPause() && !m_IgnoreListenerPause;
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip.Get();
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::min(1.0f, std::max(0.0f, volume));
    ForEachChannel(m_Channel, m_OneShots,
                   [&](FMOD::Channel* channel, float scale, bool) { channel->setVolume(m_Volume * scale); });
}

// Infinite and NaN values are refused and the previous pitch stays. Finite values are not limited
// here; CheckConsistency holds the stored field to -3..3.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ErrorStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    m_Pitch = pitch;
    // Without a clip the main channel plays a filter's DSP, which has no sound rate to scale.
    if (m_Channel && GetAudioClip())
        ApplyPitchTo(m_Channel, m_Pitch);
    for (OneShot* shot : m_OneShots)
        ApplyPitchTo(shot->channel, m_Pitch);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Channel)
        m_Channel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF);
    // Looping belongs to the main channel alone. A looping one-shot would never finish, so
    // UpdateChannels would never drop its record.
    for (OneShot* shot : m_OneShots)
        shot->channel->setMode(FMOD::LOOP_OFF);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel(m_Channel, m_OneShots, [&](FMOD::Channel* channel, float, bool) { channel->setMute(mute); });
}

void AudioSource::SetPriority(int priority)
{
    // FMOD ranks 0 as the most important and 255 as the least.
    m_Priority = std::min(255, std::max(0, priority));
    ForEachChannel(m_Channel, m_OneShots, [&](FMOD::Channel* channel, float, bool) { channel->setPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::min(5.0f, std::max(0.0f, level));
    ForEachChannel(m_Channel, m_OneShots,
                   [&](FMOD::Channel* channel, float, bool) { channel->set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(0.0f, distance);
    ForEachChannel(m_Channel, m_OneShots,
                   [&](FMOD::Channel* channel, float, bool) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // Never stored below the minimum: with a minimum of 10, a request for 3 stores 10.
    m_MaxDistance = std::max(m_MinDistance, distance);
    ForEachChannel(m_Channel, m_OneShots,
                   [&](FMOD::Channel* channel, float, bool) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    m_Pan = std::min(1.0f, std::max(-1.0f, pan));
    ForEachChannel(m_Channel, m_OneShots, [&](FMOD::Channel* channel, float, bool) { channel->setPan(m_Pan); });
}

// The kit takes the three cone values in one call, so this sends all of them, and the other two
// cone setters store their value and come through here.
void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    ForEachChannel(m_Channel, m_OneShots, [&](FMOD::Channel* channel, float, bool) {
        channel->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
}

void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    SetConeInsideAngle(m_ConeInsideAngle);
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = std::min(1.0f, std::max(0.0f, volume));
    SetConeInsideAngle(m_ConeInsideAngle);
}

// Moves live channels at once: bypassed ones to the dry group, the others to the wet group, which
// carries the script filters.
void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    ForEachChannel(m_Channel, m_OneShots, [&](FMOD::Channel* channel, float, bool) { AssignChannelGroup(channel); });
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    int id = clip ? clip->GetInstanceID() : 0;
    // Setting the same clip again is a no-op, so playback continues. Another clip, or null, first
    // stops the main channel and the one-shots.
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = clip;
}

// Sends each stored value through its setter, so clamping happens again and live channels receive
// it. The minimum distance goes before the maximum, which is clamped against it. With no channels
// this only normalises the fields.
void AudioSource::ApplyParameters()
{
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetBypassEffects(m_BypassEffects);
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    // The mode follows the clip; a channel playing a filter's DSP keeps the 3D mode that Play gave
    // it.
    if (m_Channel)
        if (AudioClip* clip = GetAudioClip())
            m_Channel->setMode(clip->Is3D() ? FMOD::MODE_3D : FMOD::MODE_2D);
}

// The groups are set up on every start because Deactivate and Cleanup release them, and because
// the parent mix may have to change. Null means that nothing may be played.
AudioManager* AudioSource::PrepareToPlay()
{
    if (!IsPlayable())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return nullptr;
    }
    AudioManager* manager = Manager();
    if (manager)
        SetupGroups();
    return manager;
}

// Resumes a paused main channel, or else builds a new one from the clip or from the first script
// filter. The new channel is fully set up before the manager schedules it, and one-shots keep
// sounding throughout.
void AudioSource::Play(double delay)
{
    AudioManager* manager = PrepareToPlay();
    if (!manager)
        return;
    AudioClip* clip = GetAudioClip();
    if (m_Channel)
    {
        bool paused = false;
        // A paused channel carries on from its current position and the delay is not used.
        // Parameters are sent again, and the listener pause may still hold the channel.
        if (m_Channel->getPaused(&paused) == FMOD::OK && paused)
        {
            ApplyParameters();
            m_Channel->setPaused(ListenerPausedForThis());
            manager->AddPlayingSource(m_Node);
            return;
        }
        // Restarting replaces the main channel only; one-shots play on.
        Stop(false);
    }
    if (clip)
        m_Channel = clip->CreateChannel();
    else
    {
        // Without a clip the source plays its first script filter as a generator.
        std::vector<FMOD::DSP*> dsps;
        if (CollectFilterDSPs(dsps, true))
        {
            FMOD::DSP* dsp = dsps.front();
            void* userData = nullptr;
            dsp->getUserData(&userData);
            if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData))
                filter->SetPlayer(this);
            // Recorded before ApplyFilters runs below, which skips this DSP; otherwise the
            // generator would also be inserted into the wet group as an effect.
            m_PlayingDSP = dsp;
            // The DSP may still sit in the wet group's chain from an earlier ApplyFilters, so it
            // is taken out before being played as a source.
            dsp->remove();
            // Starts paused, so nothing is heard before the group, volume and position are set.
            FMOD::RESULT result = manager->GetSystem()->playDSP(FMOD::CHANNEL_FREE, dsp, true, &m_Channel);
            LogKitError(result);
            if (result != FMOD::OK)
                m_Channel = nullptr;
            if (m_Channel)
                LogKitError(m_Channel->setMode(FMOD::MODE_3D));
        }
    }
    if (!m_Channel)
        return;
    ApplyFilters();
    // An untagged pointer marks the main channel; SourceFromChannel tells it from a one-shot by
    // the low bit.
    m_Channel->setUserData(this);
    AssignChannelGroup(m_Channel);
    ApplyParameters();
    Update3D(m_Channel);
    m_Channel->setPosition(0, FMOD::TIMEUNIT_PCM);
    manager->ScheduleSource(*this, delay);
    m_IsPaused = false;
}

// Each call gets its own channel and heap record, so several shots can overlap with one another
// and with the main channel. The record belongs to m_OneShots once it is pushed, and whoever
// erases it there must also delete it.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = PrepareToPlay();
    if (!manager)
        return;
    OneShot* shot = new OneShot{nullptr, nullptr, 0.0f, nullptr};
    shot->channel = clip.CreateChannel();
    if (!shot->channel)
    {
        delete shot;
        return;
    }
    ApplyFilters();
    // The record's alignment leaves the lowest address bit free, so it serves as the one-shot tag:
    // a record at 0x1000 is stored as 0x1001. SourceFromChannel clears the bit before using the
    // pointer.
    shot->channel->setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1u));
    shot->clip = &clip;
    shot->volumeScale = volumeScale;
    shot->audioSource = this;
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = QueryComponent<Transform>())
        position = transform->GetPosition();
    FMOD::VECTOR p = {position.x, position.y, position.z};
    shot->channel->set3DAttributes(&p, nullptr);
    // Pushed before ApplyParameters, which reaches one-shots through this list; in the other order
    // the new channel would miss its volume scale, mute and pitch.
    m_OneShots.push_back(shot);
    ApplyParameters();
    AssignChannelGroup(shot->channel);
    // Comes after the parameters and the group, so the shot is not released with defaults.
    shot->channel->setPaused(ListenerPausedForThis());
    manager->AddPlayingSource(m_Node);
}

void AudioSource::StopMainChannel()
{
    m_HasScheduledStartDelay = false;
    if (m_Channel)
        m_Channel->stop();
    m_Channel = nullptr;
    if (m_PlayingDSP)
    {
        // The DSP goes back to its filter, which may chain it again.
        m_PlayingDSP->remove();
        ForgetPlayer(m_PlayingDSP, this);
        m_PlayingDSP = nullptr;
    }
}

// Asks for existing DSPs only, since creating one just to detach it would be pointless. They are
// detached, not released, so ApplyFilters can chain them again at the next start.
void AudioSource::RemoveFiltersWhenIdle()
{
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
        LogKitError(dsp->remove());
}

// Stops the main channel, and the one-shots too on request. While a one-shot remains, the filters
// stay chained and the source stays registered, because that shot still plays through them and
// still needs updates.
void AudioSource::Stop(bool stopOneShots)
{
    StopMainChannel();
    if (stopOneShots)
    {
        for (OneShot* shot : m_OneShots)
        {
            shot->channel->stop();
            delete shot;
        }
        m_OneShots.clear();
    }
    if (m_OneShots.empty())
    {
        RemoveFiltersWhenIdle();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
        else
        {
            // With no manager to do it, the source unlinks its own nodes.
            m_Node.RemoveFromList();
            m_ScheduledNode.RemoveFromList();
        }
    }
}

// Ends a single channel, whether main or one-shot. Like Stop, it detaches the filters and leaves
// the manager's lists once nothing is left. A channel that is not this source's stops nothing.
void AudioSource::StopChannel(FMOD::Channel* channel)
{
    if (channel == m_Channel)
        StopMainChannel();
    else
    {
        auto found = std::find_if(m_OneShots.begin(), m_OneShots.end(), [&](OneShot* s) { return s->channel == channel; });
        if (found != m_OneShots.end())
        {
            OneShot* shot = *found;
            m_OneShots.erase(found);
            shot->channel->stop();
            delete shot;
        }
    }
    if (!m_Channel && m_OneShots.empty())
    {
        RemoveFiltersWhenIdle();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
    }
}

// A handle the kit no longer accepts counts as not playing. After Play has cleared m_IsPaused, a
// valid channel counts as playing even if it is held, for example while it waits for its start;
// otherwise the channel's own state decides.
bool AudioSource::IsPlaying() const
{
    if (!m_Channel)
        return false;
    bool paused = false;
    if (m_Channel->getPaused(&paused) != FMOD::OK)
        return false;
    if (!m_IsPaused)
        return true;
    bool playing = false;
    m_Channel->isPlaying(&playing);
    return playing && !paused;
}

void AudioSource::PauseMainChannel()
{
    // Set even without a channel, and it makes IsPlaying consult the channel's real state.
    m_IsPaused = true;
    if (m_Channel)
        m_Channel->setPaused(true);
}

void AudioSource::PauseOneShots()
{
    for (OneShot* shot : m_OneShots)
        shot->channel->setPaused(true);
}

// One-shots stay held if the listener pause still applies to this source.
void AudioSource::ResumeOneShots()
{
    bool paused = ListenerPausedForThis();
    for (OneShot* shot : m_OneShots)
        shot->channel->setPaused(paused);
}

// Moves a pending start later by interval, in DSP clock units. Without a scheduled start there is
// nothing to move.
void AudioSource::ShiftStartDelay(uint64_t interval)
{
    if (!m_HasScheduledStartDelay || !m_Channel)
        return;
    unsigned hi = 0, lo = 0;
    if (m_Channel->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo) != FMOD::OK)
        return;
    // The kit splits the 64-bit clock into two halves, which are joined so that the carry is kept:
    // hi 0 and lo 0xFFFFFF00 plus 0x200 give 0x100000100, written back as hi 1 and lo 0x100.
    uint64_t start = (uint64_t(hi) << 32 | lo) + interval;
    m_Channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start & 0xFFFFFFFFu));
}

// Can be called repeatedly: groups are created only when absent and moved only when their parent
// is wrong. It needs the main mix and does nothing without it.
void AudioSource::SetupGroups()
{
    AudioManager* manager = Manager();
    if (!manager || !manager->GetMainMix())
        return;
    FMOD::System* system = manager->GetSystem();
    if (!m_dryGroup)
        CheckGroupResult(system->createChannelGroup("Dry Group", &m_dryGroup));
    if (!m_wetGroup)
        CheckGroupResult(system->createChannelGroup("Wet Group", &m_wetGroup));
    if (!m_dryGroup || !m_wetGroup)
        return;
    FMOD::ChannelGroup* parent = nullptr;
    m_dryGroup->getParentGroup(&parent);
    // The choice of mix is read on each call, so a changed m_IgnoreListenerVolume takes effect at
    // the next start or load.
    FMOD::ChannelGroup* target = m_IgnoreListenerVolume ? manager->GetIgnoreMix() : manager->GetMainMix();
    // Checking the dry group is enough, because both groups are attached together below.
    if (parent == target)
        return;
    CheckGroupResult(target->addGroup(m_dryGroup));
    CheckGroupResult(target->addGroup(m_wetGroup));
}

// Without a group the channel stays where the kit put it. One already in the right group is not
// reassigned.
void AudioSource::AssignChannelGroup(FMOD::Channel* channel)
{
    FMOD::ChannelGroup* target = m_BypassEffects ? m_dryGroup : m_wetGroup;
    if (!channel || !target)
        return;
    FMOD::ChannelGroup* current = nullptr;
    if (channel->getChannelGroup(&current) != FMOD::OK || current == target)
        return;
    CheckGroupResult(channel->setChannelGroup(target));
}

void AudioSource::ReleaseGroups()
{
    if (m_dryGroup)
        CheckGroupResult(m_dryGroup->release());
    if (m_wetGroup)
        CheckGroupResult(m_wetGroup->release());
    // Cleared even if a release reported an error, so SetupGroups creates new groups instead of
    // using old handles.
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// Playback stops first, so that no filter DSP is playing or chained when it is released; the
// groups go last, once nothing uses them.
void AudioSource::Cleanup()
{
    Stop(true);
    if (GameObject* gameObject = GetGameObject())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i)))
                if (AudioCustomFilter* filter = behaviour->GetAudioCustomFilter())
                    filter->ReleaseDSP();
    ReleaseGroups();
}

// Appends the script filters' DSPs in component order, which also decides the generator: Play
// takes the first. With create set, filters that lack a DSP get one; without it they are skipped.
bool AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create)
{
    if (GameObject* gameObject = GetGameObject())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i)))
                if (FMOD::DSP* dsp = create ? behaviour->GetOrCreateAudioCustomFilter() : behaviour->GetAudioCustomFilterDSP())
                    dsps.push_back(dsp);
    return !dsps.empty();
}

// Does nothing until SetupGroups has made the wet group, where the filters act on all channels
// routed there.
void AudioSource::ApplyFilters()
{
    if (!m_wetGroup)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        if (dsp == m_PlayingDSP)
            continue;
        // Each DSP is detached before it is added, so repeated calls cannot chain it twice and the
        // chain is rebuilt in component order.
        LogKitError(dsp->remove());
        LogKitError(m_wetGroup->addDSP(dsp));
    }
}

// Reverses the tagging of PlayOneShot: 0x1001 leads to the record at 0x1000 and its audioSource,
// while an even value is the source itself. Null means the channel carries no user data.
AudioSource* AudioSource::SourceFromChannel(FMOD::Channel* channel)
{
    void* userData = nullptr;
    if (!channel || channel->getUserData(&userData) != FMOD::OK || !userData)
        return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(userData);
    if (value & 1u)
        return reinterpret_cast<OneShot*>(value & ~uintptr_t(1))->audioSource;
    return static_cast<AudioSource*>(userData);
}

void AudioSource::Update()
{
    // The channels are refreshed either here or in FixedUpdate, depending on the velocity mode;
    // the test asks for 2 here and 1 there. The idle check below runs whatever the answer.
    if (AudioManager::UsesVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject(), 2))
        UpdateChannels();
    // A source with nothing left playing leaves the playing list.
    if (!m_Channel && m_OneShots.empty())
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
}

void AudioSource::FixedUpdate()
{
    if (AudioManager::UsesVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject(), 1))
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!IsPlayable())
        return;
    // The index moves on only when a record is kept. Erasing at i shifts the next one into its
    // place: if the second of three shots has ended, the third is examined next at the same index.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* shot = m_OneShots[i];
        bool playing = false;
        // A shot is dropped when it has finished or when the kit no longer accepts its handle.
        if (shot->channel->isPlaying(&playing) == FMOD::OK && playing && Update3D(shot->channel))
        {
            ++i;
            continue;
        }
        shot->channel->stop();
        delete shot;
        m_OneShots.erase(m_OneShots.begin() + long(i));
    }
    if (!m_Channel)
        return;
    bool paused = false;
    FMOD::RESULT result = m_Channel->getPaused(&paused);
    if (result == FMOD::ERR_INVALID_HANDLE)
    {
        // The kit has ended or reused the channel.
        m_Channel = nullptr;
        m_HasScheduledStartDelay = false;
    }
    else if (!paused)
        Update3D(m_Channel);
}

// False means only that the handle is null or invalid. A missing transform or manager still gives
// true, since UpdateChannels would otherwise delete a one-shot that is still playing.
bool AudioSource::Update3D(FMOD::Channel* channel)
{
    bool playing = false;
    if (!channel || channel->isPlaying(&playing) == FMOD::ERR_INVALID_HANDLE)
        return false;
    Transform* transform = QueryComponent<Transform>();
    AudioManager* manager = GetAudioManagerPtr();
    if (!transform || !manager)
        return true;
    const Vector3f position = transform->GetPosition();
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    // Only the source's own GameObject is asked for a body: an ancestor's moves it through the
    // hierarchy, and its position change says how fast.
    if (Rigidbody* body = QueryComponent<Rigidbody>())
        velocity = body->GetVelocity();
    else if (TimeManager* time = GetTimeManagerPtrIfExists())
        velocity = (position - m_LastPosition) * time->GetInvDeltaTime();

    Vector3f cone = QuaternionToEuler(transform->GetRotation());
    float coneLength = std::sqrt(cone.x * cone.x + cone.y * cone.y + cone.z * cone.z);
    cone = coneLength > 0.00001f ? Vector3f(cone.x / coneLength, cone.y / coneLength, cone.z / coneLength)
                                 : Vector3f(0.0f, 0.0f, 0.0f);
    FMOD::VECTOR orientation = {cone.x, cone.y, cone.z};
    channel->set3DConeOrientation(&orientation);
    FMOD::VECTOR p = {position.x, position.y, position.z}, v = {velocity.x, velocity.y, velocity.z};
    channel->set3DAttributes(&p, &v);

    if (AudioListener* listener = manager->GetFirstListener())
    {
        Vector3f offset = position - listener->GetPosition();
        float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        // Pan and spread curves run over distance as a fraction of the maximum: 250 with a maximum
        // of 500 reads them at 0.5. A maximum of 0 reads them at 0.
        float r = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
        channel->set3DPanLevel(Clamp01(DistanceCurveValue(m_PanLevelCustomCurve, r)));
        // The spread curve gives a fraction of a full circle, so 0.25 becomes 90 degrees.
        if (GetAudioClip())
            channel->set3DSpread(Clamp01(DistanceCurveValue(m_SpreadCustomCurve, r)) * 360.0f);
    }
    m_LastPosition = position;
    return true;
}

// Returns the attenuation for a distance as 0..1. It changes no state, and the final clamp covers
// distances inside the minimum or beyond the maximum.
float AudioSource::CalculateRolloffVolume(float distance) const
{
    const float minDistance = m_MinDistance, maxDistance = m_MaxDistance;
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager ? manager->m_RolloffScale : 1.0f;
    float volume = 1.0f;
    switch (m_RolloffMode)
    {
    case 0:
    {
        // Inverse falloff in which the manager's scale stretches only the part beyond the minimum:
        // with minimum 1, distance 3 and scale 2, the scaled distance is 5 and the volume 0.2,
        // against about 0.33 at scale 1. The small floor below avoids dividing by zero at distance
        // 0.
        float scaled = distance > minDistance && scale != 1.0f ? minDistance + scale * (distance - minDistance) : distance;
        volume = minDistance / std::max(scaled, 0.000001f);
        break;
    }
    case 1:
        // Straight-line falloff: with minimum 10 and maximum 110, distance 60 gives 50 / 100 =
        // 0.5. An empty range gives full volume instead of a division by zero.
        volume = maxDistance - minDistance > 0.0f ? (maxDistance - distance) / (maxDistance - minDistance) : 1.0f;
        break;
    case 2:
        // Cache-free: the curve's caches belong to whoever edits and evaluates it on the main thread.
        volume = maxDistance > 0.0f ? m_RolloffCustomCurve.EvaluateWithoutCache(distance / maxDistance) : 1.0f;
        break;
    // An unknown mode keeps volume 1, meaning no attenuation.
    default:
        break;
    }
    return Clamp01(volume);
}

// Brings stored fields back into range without touching live channels; ApplyParameters sends them
// on.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::min(1.0f, std::max(0.0f, m_Volume));
    m_Priority = std::min(255, std::max(0, m_Priority));
    m_Pitch = std::min(3.0f, std::max(-3.0f, m_Pitch));
    m_DopplerLevel = std::min(5.0f, std::max(0.0f, m_DopplerLevel));
    m_MinDistance = std::max(0.0f, m_MinDistance);
    m_MaxDistance = std::max(m_MinDistance + 0.000001f, m_MaxDistance);

    // A single key acts as a constant, so its value is held to 0..1 here. Curves with more keys
    // are left alone, as their results are clamped when evaluated.
    auto clampSingleKey = [](AnimationCurve& curve) {
        if (curve.GetKeyCount() == 1)
        {
            AnimationCurve::Keyframe key = curve.GetKey(0);
            key.value = std::min(1.0f, std::max(0.0f, key.value));
            curve.Assign(&key, &key + 1);
        }
    };
    // An empty rolloff curve becomes a fall from 1 at the source to 0 at the maximum distance.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(AnimationCurve::Keyframe(1.0f, 0.0f));
    }
    else
        clampSingleKey(m_RolloffCustomCurve);
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
    {
        AnimationCurve::Keyframe key(0.0f, 1.0f);
        m_PanLevelCustomCurve.Assign(&key, &key + 1);
    }
    else
        clampSingleKey(m_PanLevelCustomCurve);
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
    {
        AnimationCurve::Keyframe key(0.0f, 0.0f);
        m_SpreadCustomCurve.Assign(&key, &key + 1);
    }
    else
        clampSingleKey(m_SpreadCustomCurve);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_Pan = 0.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Mute = false;
    m_RolloffMode = 0;
    m_BypassEffects = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // The curves are emptied on purpose: CheckConsistency, called last, fills empty ones with
    // their defaults, so those defaults live in one place.
    m_RolloffCustomCurve.Assign(nullptr, nullptr);
    m_PanLevelCustomCurve.Assign(nullptr, nullptr);
    m_SpreadCustomCurve.Assign(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObject();
    bool active = gameObject && gameObject->IsActive();
    // Inactive objects get no groups yet; PrepareToPlay makes them at the first start.
    if (active)
        SetupGroups();
    ApplyParameters();
    // Starts the position history at the current place, so the first velocity estimate does not
    // measure a jump from an old position.
    if (active && (mode & (1 | 4 | 8)))
        if (Transform* transform = QueryComponent<Transform>())
            m_LastPosition = transform->GetPosition();
    Super::AwakeFromLoad(mode);
}

void AudioSource::AddToManager()
{
    GameObject* gameObject = GetGameObject();
    // The enabled and active tests repeat those of PrepareToPlay, so a source that may not play is
    // passed over without its warning. A source already playing is not restarted.
    if (m_PlayOnAwake && IsWorldPlaying() && !IsPlaying() && gameObject && gameObject->IsActive() && GetEnabled())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    // Stopping one-shots too leaves the source idle, which also takes it off the manager's lists.
    Stop(true);
}

void AudioSource::Deactivate(DeactivateOperation mode)
{
    // For this mode channels and groups are left alone, so playback is not interrupted here.
    if (mode == kDeprecatedDeactivateToggleForLevelLoad)
        return;
    Super::Deactivate(mode);
    ReleaseGroups();
}
