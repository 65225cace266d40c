// The kit's inner records: one process-wide state behind one recursive lock, the sound, group and
// DSP records behind the public handles, and the channel slots. The mixer thread takes the lock
// only to copy a block's parameters out and to hand the block back; DSP reads (script filters
// among them) run without it, so a main-thread kit call never waits for a read.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitDecoders.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AudioKitDetail
{
struct DspImpl;

struct GroupImpl : FMOD::ChannelGroup
{
    std::string name;
    GroupImpl* parent = nullptr;     // null only for the master
    float volume = 1.0f;
    std::vector<DspImpl*> dsps;      // the group's chain, run in the order added
    // Mixer scratch of the block being planned (lock held): depth below the master and the
    // group's place in the block's node list.
    int depth = 0;
    size_t mixIndex = 0;
};

struct DspImpl : FMOD::DSP
{
    FMOD::DSP_READCALLBACK read = nullptr;
    void* userData = nullptr;
    bool bypass = false;
    GroupImpl* group = nullptr;      // the chain it sits in, or null
    // Blocks whose plan holds the unit and that have not handed it back yet (lock held to
    // change). While above zero the mixer may be reading it, so it is not freed.
    int pendingReads = 0;
    // Released from its own read on the mixer thread: the mixer frees it when the block ends.
    bool releasePending = false;
};

// One node of a block's group tree as the mixer thread reads it without the lock: a copy of
// what the group's record said when the block was planned.
struct MixNode
{
    std::vector<float> buffer;       // the node's sum, interleaved stereo
    std::vector<DspImpl*> chain;     // units not bypassed, each counted in pendingReads
    size_t parent = 0;               // index of the node it mixes into (the master: itself)
    float volume = 1.0f;
    bool active = false;             // something reached it in this block
};

// A channel that plays a DSP unit, planned for a block: the unit's output goes into the node
// from `begin` on, at these gains.
struct MixDspVoice
{
    DspImpl* dsp;
    size_t node;
    unsigned begin;
    float left, right;
};

struct SoundImpl : FMOD::Sound
{
    int type = 0;
    int format = 0;
    int channels = 0;
    int bits = 0;
    float frequency = 44100.0f;
    uint32_t mode = 0;
    uint64_t frames = 0;
    void* userData = nullptr;

    // Samples: the native bytes (what lock hands out) and their float copy that the mixer reads.
    std::vector<uint8_t> native;
    std::vector<float> pcm;

    // Streams: one decoder (or the user's callbacks) filling a ring of float frames ahead of the
    // channel on the stream thread.
    bool stream = false;
    std::unique_ptr<Decoder> decoder;
    FMOD::SOUND_PCMREADCALLBACK pcmRead = nullptr;
    FMOD::SOUND_PCMSETPOSCALLBACK pcmSetPosition = nullptr;
    std::vector<float> ring;          // capacity × channels floats
    size_t ringCapacity = 0;          // frames
    size_t ringStart = 0;             // frame index of the oldest buffered frame in the ring
    size_t ringCount = 0;             // buffered frames
    uint64_t sourcePosition = 0;      // next frame the decoder gives (within one pass)
    uint64_t consumedFrames = 0;      // frames the channel has passed since the last seek
    uint64_t pendingSeek = 0;         // frame the stream thread seeks to before its next read
    bool hasPendingSeek = false;
    bool sourceEnded = false;
    bool looping = false;             // the playing channel loops: the stream wraps at its end
    uint32_t epoch = 0;               // bumped by a seek; a fill of an older epoch is dropped
    bool busy = false;                // the stream thread is decoding for it outside the lock
    bool released = false;            // released while busy: the stream thread deletes it
    bool playing = false;             // a channel plays it
};

struct ChannelSlot
{
    uint32_t generation = 1;
    bool inUse = false;
    SoundImpl* sound = nullptr;
    DspImpl* dsp = nullptr;
    GroupImpl* group = nullptr;
    bool paused = true;
    bool mute = false;
    float volume = 1.0f;
    float frequency = 44100.0f;
    float pan = 0.0f;
    int priority = 128;
    uint32_t mode = FMOD::LOOP_OFF | FMOD::MODE_2D;
    uint64_t startClock = 0;
    bool hasDelay = false;
    double position = 0.0;            // frames into the sound (streams: from the ring's first frame)
    void* userData = nullptr;
    FMOD::VECTOR position3D = {0, 0, 0};
    FMOD::VECTOR velocity3D = {0, 0, 0};
    FMOD::VECTOR coneOrientation = {0, 0, 0};
    float minDistance = 1.0f, maxDistance = 10000.0f, dopplerLevel = 1.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    float panLevel = 1.0f;            // 0 plays the 2D pan, 1 the listener-relative pan
    float spread = 0.0f;              // degrees
    // What the last 3D update computed for a 3D channel (plain values the mixer only reads).
    bool has3DResult = false;
    float gain3D = 1.0f;              // rolloff x cone
    float pan3D = 0.0f;               // -1 left .. 1 right, pan level and spread applied
    float doppler = 1.0f;             // frequency factor
};

struct SystemImpl : FMOD::System
{
    std::recursive_mutex mutex;
    bool initialised = false;
    int output = FMOD::OUTPUTTYPE_AUTODETECT;
    int activeOutput = FMOD::OUTPUTTYPE_NOSOUND;
    bool stepLocked = false;
    int speakerMode = FMOD::SPEAKERMODE_STEREO;
    int rate = 44100;
    int maxInputChannels = 6;
    unsigned dspLength = 1024;
    int dspCount = 4;
    unsigned streamBufferSize = 16384;
    unsigned streamBufferUnit = FMOD::TIMEUNIT_RAWBYTES;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD::VECTOR listenerPosition = {0, 0, 0};
    FMOD::VECTOR listenerVelocity = {0, 0, 0};
    FMOD::VECTOR listenerForward = {0, 0, 1};
    FMOD::VECTOR listenerUp = {0, 1, 0};
    FMOD::SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD::CB_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;

    uint64_t clock = 0;                      // frames mixed since init
    std::vector<ChannelSlot> channels;
    // Each slot's generation, in-use and paused switches packed into one word, written with the
    // slot under the lock and read without it, so that asking whether a channel still plays
    // does not take the lock. Room for every slot a handle can name; never moves.
    enum { kSlotStateCapacity = 256 };
    std::atomic<uint64_t> slotStates[kSlotStateCapacity] = {};
    std::atomic<size_t> slotStateCount{0};
    GroupImpl* master = nullptr;
    std::vector<GroupImpl*> groups;          // every live group but the master
    std::vector<SoundImpl*> sounds;          // every live sound
    // The block plan (lock held to build, mixer thread only to read) and its work buffers.
    std::vector<float> scratch;              // mixer work buffer
    std::vector<float> chainScratch;         // output of a DSP in a group's chain
    std::vector<GroupImpl*> mixOrder;        // groups, deepest first, of the current block
    std::vector<MixNode> mixNodes;           // mixOrder's nodes, then the master's last
    std::vector<MixDspVoice> mixVoices;
    std::vector<DspImpl*> mixHeld;           // every unit the plan counted, to hand back
    std::thread::id mixingThread;            // the thread inside a block's unlocked part
    std::condition_variable_any dspIdle;     // a block handed its units back

    // Output.
    unsigned sdlDevice = 0;
    std::thread mixerThread;
    std::atomic<bool> stopMixer{false};
    std::condition_variable_any mixerWake;
    bool tickRequested = false;
    bool tickDone = false;
    float* renderDest = nullptr;             // step-locked request: where the mixer thread writes
    unsigned renderFrameCount = 0;
    FILE* captureFile = nullptr;
    uint64_t capturedFrames = 0;
    std::vector<float> tickBuffer;           // one capture tick, interleaved stereo
    double captureTickSeconds = 0.0;         // a fixed frame time (MIREL_FRAME_TIME); 0: 1/60 s
    uint64_t captureTicks = 0;               // ticks captured so far

    // Streams.
    std::thread streamThread;
    std::atomic<bool> stopStreams{false};
    std::condition_variable_any streamWake;
    std::condition_variable_any streamProgress;

    // Mixes frames into dest (interleaved stereo, overwritten) and advances the clock. Called
    // with the lock held once by `lock`; it lets the lock go while the DSP units read.
    void Mix(std::unique_lock<std::recursive_mutex>& lock, float* dest, unsigned frames);
    // Waits (lock held once by `lock`) until no block reads the unit; false when the caller is
    // itself the mixer inside such a block, which cannot wait for itself.
    bool WaitForDspReads(std::unique_lock<std::recursive_mutex>& lock, DspImpl& dsp);
    // The 3D results of one channel, or of every 3D channel, from the listener and the rolloff
    // callback. Main thread (System::update, or where a channel starts), lock held.
    void Update3DChannel(size_t index);
    void Update3DChannels();
    void DetachDsp(DspImpl& dsp);
    void FreeSlot(ChannelSlot& slot);
    ChannelSlot* Resolve(const FMOD::Channel* handle);
    // Publishes the slot's switches after a change. Lock held.
    void PublishSlot(size_t index);
    // Without the lock: false for a handle that names no playing slot, else its paused switch.
    bool ReadSlotState(const FMOD::Channel* handle, bool& paused) const;
    FMOD::Channel* HandleOf(size_t index);
    // Capture: waits (lock held by `lock`) until every playing stream has frames for the tick.
    void WaitForStreams(std::unique_lock<std::recursive_mutex>& lock, unsigned frames);
    // Whether a block would read a DSP unit (a script filter among them). Lock held.
    bool BlockReadsUnits() const;
    // One step-locked block into dest (null: the capture tick buffer), mixed on the mixer thread
    // when units read, else here. Lock held once by `lock`.
    void MixStepLockedBlock(std::unique_lock<std::recursive_mutex>& lock, float* dest, unsigned frames);
    void StartThreads();
    void StopThreads();
    void StreamThreadMain();
    void MixerThreadMain();
    void WriteCapture(const float* samples, unsigned frames);
    void FinishCapture();
};

// The one system of the process (null before System_Create and after release).
SystemImpl* CurrentSystem();
void SetCurrentSystem(SystemImpl* system);

// Returns a result to hand back instead of running the call (the fault switch), else OK; also
// records the call when the call log is on.
FMOD::RESULT EnterCall(const char* operation);

// Kit memory through the callbacks of Memory_Initialize (malloc without them).
void* KitAlloc(size_t size);
void KitFree(void* pointer);

// Builds a sound from its description; the caller registers it. Lock held.
FMOD::RESULT CreateSoundImpl(SystemImpl& system, const char* name, uint32_t mode, FMOD::CREATESOUNDEXINFO* info,
                             SoundImpl** out);
// Empties a stream's ring and has the stream thread continue reading at the frame. Lock held.
void ResetStream(SoundImpl& sound, uint64_t frame);
void DeleteSound(SystemImpl& system, SoundImpl* sound);
} // namespace AudioKitDetail

#define KIT_ENTER(name)                                                                            \
    if (FMOD::RESULT faultResult = AudioKitDetail::EnterCall(name))                                \
        return faultResult;
