// AudioSource: the component that plays clips at its GameObject: a main channel (at once, after
// a delay, or resumed after the listener pause), one-shot channels beside it, its parameters on
// every channel, and its pair of channel groups under the manager's mixes.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector3.h"

class AudioClip;
class AudioManager;
class AudioSource;

// A channel started by PlayOneShot; its kit user data is this entry's address with bit 0 set.
struct OneShot
{
    FMOD::Channel* channel;
    AudioClip* clip;
    float volumeScale;
    AudioSource* audioSource;
};

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Per frame and per fixed step, from the manager's playing list.
    void Update() override;
    void FixedUpdate() override;

    // Parameters: each stores the value and applies it to every channel of the source.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan; }
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void ApplyParameters();

    // Playback. delay > 0 is an absolute time on the pause-free DSP time line (seconds), < 0 a
    // start -delay seconds from now, 0 at once.
    void Play(double delay = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void StopChannel(FMOD::Channel* channel);
    bool IsPlaying() const;
    bool IsPaused() const { return m_IsPaused; }
    void PauseMainChannel();
    void PauseOneShots();
    void ResumeOneShots();
    void ShiftStartDelay(uint64_t interval);
    bool HasScheduledStart() const { return m_HasScheduledStartDelay; }

    void SetupGroups();
    void AssignChannelGroup(FMOD::Channel* channel);
    void ReleaseGroups();
    void Cleanup();

    // The source a kit channel belongs to (main channel or one-shot), or null.
    static AudioSource* SourceFromChannel(FMOD::Channel* channel);

    // 3D: prunes finished one-shots and places every channel (position, velocity, cone, pan level
    // and spread from the distance to the first listener). Main thread.
    void UpdateChannels();
    bool Update3D(FMOD::Channel* channel);
    // The distance gain, 0..1, of the rolloff mode; writes nothing (the kit asks during its update).
    float CalculateRolloffVolume(float distance) const;
    const AnimationCurve& GetRolloffCurve() const { return m_RolloffCustomCurve; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    // Filter chains: the GameObject's script-filter DSPs in component order (made on demand when
    // create); true when there is one. ApplyFilters puts them into the Wet Group.
    bool CollectFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create);
    void ApplyFilters();
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }

    FMOD::Channel* GetMainChannel() const { return m_Channel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    AnimationCurve& GetCustomRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetCustomPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetCustomSpreadCurve() { return m_SpreadCustomCurve; }
    const PPtr<AudioClip>& GetAudioClipReference() const { return m_AudioClip; }

private:
    friend class AudioManager;
    bool IsPlayable() const;
    // The running manager, with the groups set up, when the source may play; null (after the
    // warning for a disabled source) when not.
    AudioManager* PrepareToPlay();
    // Stops the main channel (or the played filter DSP) and forgets its scheduled start.
    void StopMainChannel();
    bool ListenerPausedForThis() const;
    // Takes every filter DSP out of the mix once nothing of the source plays.
    void RemoveFiltersWhenIdle();

    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_RolloffCustomCurve;
    float m_ConeInsideAngle;      // degrees; not stored
    float m_ConeOutsideAngle;     // degrees; not stored
    float m_ConeOutsideVolume;    // 0..1; not stored
    int m_Priority;               // 0..255
    float m_DopplerLevel;         // 0..5
    float m_MinDistance;          // metres, >= 0
    float m_MaxDistance;          // metres, >= min distance
    float m_Pan;                  // -1..1
    float m_Pitch;
    float m_Volume;               // 0..1
    int m_RolloffMode;            // 0 logarithmic, 1 linear, 2 custom curve
    bool m_Loop;
    bool m_Mute;
    bool m_BypassEffects;
    bool m_IgnoreListenerPause;   // not stored
    std::vector<OneShot*> m_OneShots; // owned entries
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;

    // Not serialized.
    ListNode<AudioSource> m_Node;          // playing or paused list
    FMOD::Channel* m_Channel;              // main channel, may be null (or stale: the kit dropped it)
    ListNode<AudioSource> m_ScheduledNode;
    double m_ScheduledDelay;               // seconds, as given to Play
    FMOD::ChannelGroup* m_dryGroup;        // owned
    FMOD::ChannelGroup* m_wetGroup;        // owned
    bool m_IgnoreListenerVolume;
    bool m_HasScheduledStartDelay;
    int m_VelocityUpdateMode;              // 0 automatic, 1 fixed step, 2 per frame
    Vector3f m_LastPosition;
    bool m_IsPaused;                       // true also before the first play
    FMOD::DSP* m_PlayingDSP;               // not owned
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    TransferNamedScalar(transfer, m_RolloffMode, "rolloffMode", "SInt32");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}
