// AudioManager: the global manager (slot 3) that owns the audio kit's system and channel groups,
// starts and restarts the kit from the project's audio settings, keeps the lists of playing,
// paused and scheduled sources and of listeners, and drives them from the player loop.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector3.h"

class AudioSource;
class AudioListener;
class GameObject;

// The kit's text for a result code ("Unknown error." outside 0-95).
const char* GetAudioErrorString(FMOD::RESULT result);

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    // Closes the kit, releases the system and unlinks every list node still held.
    ~AudioManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    bool InitializeAudioSystem();
    bool InitializeDriverAndSystem();
    void CloseAudioSystem();
    void ReloadAudioSystem();
    // True for OK; otherwise stores the kit's text and code as the last error and logs message + text.
    bool CheckAudioResult(FMOD::RESULT result, const char* message);

    void SetVolume(float volume);
    float GetVolume() const { return m_CurrentVolume; }
    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }

    void Update();
    void FixedUpdate();
    void ProcessScheduledSources();

    // 1 (fixed step) when the object or an ancestor has a Rigidbody, else 2 (per frame).
    int GetVelocityUpdateMode(GameObject& gameObject) const;
    // Decides an automatic (0) mode of a listener or source once and keeps it in `mode`; true when
    // `wanted` is the mode in use.
    static bool UsesVelocityUpdateMode(int& mode, GameObject* gameObject, int wanted);

    FMOD::Sound* CreateSoundFromInfo(const char* nameOrData, uint32_t mode, FMOD::CREATESOUNDEXINFO* info,
                                     bool useHardware);
    FMOD::Channel* PlaySound(FMOD::Sound* sound, bool paused);
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                               const Vector3f& up);

    void AddListener(ListNode<AudioListener>& node) { m_Listeners.push_back(node); }
    void RemoveListener(ListNode<AudioListener>& node) { node.RemoveFromList(); }
    AudioListener* GetFirstListener() const;
    void AddPlayingSource(ListNode<AudioSource>& node);
    void ScheduleSource(AudioSource& source, double delay);
    void RemoveSource(AudioSource& source);

    // Kit callbacks.
    static FMOD::RESULT SystemCallback(FMOD::System* system, int type, void* data1, void* data2);
    static float RolloffCallback(FMOD::Channel* channel, float distance);

    FMOD::System* GetSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetMainMix() const { return m_ChannelGroup_FMODMain; }
    FMOD::ChannelGroup* GetIgnoreMix() const { return m_ChannelGroup_FMODIgnoreVolume; }
    FMOD::ChannelGroup* GetMasterGroup() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetPreviewGroup() const { return m_ChannelGroup_Preview; }
    bool IsAudioRunning() const { return m_FMODSystem != nullptr && m_ChannelGroup_FMODMain != nullptr; }
    // The kit's output rate (44100 while the kit is not running).
    int GetOutputRate() const;

    // Floats a script filter's array holds: a DSP buffer of the widest channel count.
    int GetFilterBufferCapacity() const { return m_FilterBufferCapacity; }

    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    FMOD::RESULT GetLastFMODErrorResult() const { return m_LastFMODErrorResult; }
    int GetSpeakerModeInUse() const { return m_SpeakerModeInUse; }
    uint64_t GetPausedDSPTime() const { return m_PausedDSPTime; }

    float m_Volume;                 // serialized master volume
    float m_RolloffScale;           // "Rolloff Scale"
    float m_SpeedOfSound;           // stored only
    float m_DopplerFactor;          // "Doppler Factor"
    int m_DefaultSpeakerMode;       // "Default Speaker Mode", a kit speaker mode (2 stereo)
    int m_DSPBufferSize;            // samples; 0 keeps the kit's default

private:
    friend class AudioSource;

    // Not serialized.
    float m_CurrentVolume;
    bool m_IsPaused;
    List<ListNode<AudioSource>> m_Sources;          // playing
    List<ListNode<AudioSource>> m_PausedSources;
    List<ListNode<AudioListener>> m_Listeners;
    List<ListNode<AudioSource>> m_ScheduledSources;
    FMOD::System* m_FMODSystem;                     // owned; null while no kit exists
    FMOD::ChannelGroup* m_ChannelGroup_FMODMain;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster;  // the kit's, never created here
    FMOD::ChannelGroup* m_ChannelGroup_FMODIgnoreVolume;
    FMOD::ChannelGroup* m_ChannelGroup_Preview;
    int m_SpeakerModeInUse;
    unsigned m_DriverCaps;
    int m_DriverSpeakerMode;
    std::string m_LastErrorString;
    FMOD::RESULT m_LastFMODErrorResult;
    uint64_t m_PausedDSPTime;
    uint64_t m_PauseStartTicks;
    int m_FilterBufferCapacity;                     // floats of a script filter's buffer
};

// The manager in slot 3, or null.
AudioManager* GetAudioManagerPtr();

// The player loop's audio steps and the player's pause, for the program's wiring: each reaches
// the manager when it exists and does nothing otherwise.
namespace AudioManagerCalls
{
void FixedUpdate();
void Update();
void SetPause(bool paused);
} // namespace AudioManagerCalls
AudioManager& GetAudioManager();

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kDebugPropertyMask);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    TransferNamedScalar(transfer, m_DefaultSpeakerMode, "Default Speaker Mode", "SInt32");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}
