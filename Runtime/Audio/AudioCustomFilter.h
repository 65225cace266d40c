// AudioCustomFilter: a script component's audio filter. It owns one kit DSP unit whose read
// callback hands each mixed block to the script ("OnAudioFilterRead") on the kit's mixer thread
// and passes the result on. Owned by its MonoBehaviour, which holds at most one.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

class AudioSource;
class MonoBehaviour;
struct AudioFilterServices;

// What runs a filter's script over one piece of a block. Mixer thread only.
class AudioFilterScript
{
public:
    enum Result
    {
        kProcessed,    // out holds the script's result
        kFailed,       // the script threw (logged); out is not written
        kNotAttached,  // the thread could not attach to the runtime; out is not written
    };
    virtual ~AudioFilterScript() {}
    // The most floats one Process call takes (a larger block goes in pieces).
    virtual int GetCapacity() const = 0;
    virtual Result Process(const float* in, float* out, int count, int channels) = 0;
};

class AudioCustomFilter
{
public:
    // behaviour may be null (a filter made by native code); takes the script.
    AudioCustomFilter(MonoBehaviour* behaviour, std::unique_ptr<AudioFilterScript> script);
    // Releases the DSP, which waits for a read in progress to leave first.
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the DSP (bypassed) when there is none and the kit runs.
    void CreateDSP();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Stops a source that plays the DSP, then releases it: no read of it runs afterwards.
    void ReleaseDSP();

    // Enabled: the script runs; disabled: the DSP is bypassed (and a read still under way passes
    // its input through).
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_Enabled.load(); }

    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    AudioSource* GetPlayer() const { return m_Player; }
    void SetPlayer(AudioSource* source) { m_Player = source; }
    bool IsInCallback() const { return m_InCallback.load(); }

    static FMOD::RESULT ReadCallback(FMOD::DSP* dsp, float* in, float* out, unsigned int length, int inChannels,
                                     int outChannels);

private:
    MonoBehaviour* m_Behaviour;                 // the owner; may be null
    FMOD::DSP* m_DSP;                           // owned; null until made
    std::atomic<bool> m_InCallback;
    AudioSource* m_Player;                      // the source playing the DSP as its main channel, or null

    // Not part of the record the scripts see.
    std::unique_ptr<AudioFilterScript> m_Script;
    std::atomic<bool> m_Enabled;
    std::atomic<bool> m_AttachFailureLogged;
};

// The filter of a behaviour whose script has "OnAudioFilterRead" and whose GameObject is active,
// with its DSP; null otherwise. Main thread.
AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour& behaviour);
// The filter services of MonoBehaviour (creation, DSP access, enable and disable), which the
// program's wiring installs.
AudioFilterServices AudioFilterScriptServices();
