// The system object: start-up and shut-down, the three outputs, the fault switch and call log,
// channel groups, DSP units, and playing sounds and DSPs on channels.
#include "Platform/AudioKit/KitInternal.h"
#include "Runtime/Utilities/FrameTimeSetting.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace AudioKitDetail
{
namespace
{
// The single live system: System_Create sets it and System::release clears it. Group and DSP
// methods take no system argument, so they reach the mutex and the channel list through this
// pointer.
SystemImpl* gSystem = nullptr;

// One armed fault. Matching calls first use up skip and pass, then count of them return result,
// after which EnterCall erases the entry. With skip 2 and count 1, the third call fails and the
// fourth passes again.
struct Fault
{
    FMOD::RESULT result;
    int count;
    int skip;
};
// Guards the fault table, the recording flag and the call log. It is separate from the system's
// mutex because calls are checked even when no system exists.
std::mutex gHookMutex;
std::map<std::string, Fault> gFaults;
bool gRecordCalls = false;
std::vector<std::string> gCallLog;
// Whether a fault is set or calls are recorded; every kit call looks here first and takes the
// hook lock (and looks its name up) only when there is something to do.
std::atomic<bool> gHooksActive{false};
// A negative value means no override. Zero is a real override for the driver count and makes the
// host look as if it had no outputs.
int gDriverCountOverride = -1;
int gDriverSpeakerModeOverride = -1;
bool gStepLockedNoSound = false;
int gDefaultOutputRate = 0;
bool gEnvironmentFaultRead = false;

// Both are set or both are null, which Memory_Initialize enforces. While they are null, KitAlloc
// and KitFree use malloc and free.
FMOD::MEMORY_ALLOCCALLBACK gAlloc = nullptr;
FMOD::MEMORY_FREECALLBACK gFree = nullptr;

// Arms one fault from text of the form operation:result, once per process. The caller must hold
// the hook lock, since the fault table is written here.
void ReadEnvironmentFault()
{
    if (gEnvironmentFaultRead)
        return;
    gEnvironmentFaultRead = true;
    const char* text = std::getenv("MIREL_AUDIO_FAULT");
    if (!text)
        return;
    std::string request = text;
    // The last colon is the separator because operation names contain colons themselves:
    // "System::init:33" splits into "System::init" and 33.
    size_t colon = request.rfind(':');
    if (colon == std::string::npos)
        return;
    // Count 1 and skip 0 make the very next call of that operation fail and let the later ones
    // through.
    gFaults[request.substr(0, colon)] = Fault{std::atoi(request.c_str() + colon + 1), 1, 0};
    gHooksActive = true;
}

// Called with the hook lock held, after the faults or the recording changed.
void UpdateHooksActive() { gHooksActive = gRecordCalls || !gFaults.empty(); }

// A host without a sound card: ALSA's own library would print its failed probes on the standard
// error (SDL tries it among the first), while the sound servers fail quietly and SDL's dummy
// driver takes the blocks. An SDL_AUDIODRIVER the user set is left as it is.
bool HostHasSoundCard()
{
    // With an error code passed in, a directory that is missing or cannot be opened yields an
    // empty range instead of an exception, and the answer is then false.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error))
        if (entry.path().filename().string().compare(0, 3, "pcm") == 0)
            return true;
    return false;
}

// Both the driver count and init come through here, so whichever runs first starts SDL's audio and
// the other finds it running.
bool InitialiseSdlAudio()
{
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    // A variable that is set but empty counts as unset. The hint must be in place before
    // SDL_InitSubSystem, because SDL picks its driver during that call.
    if ((!chosen || !*chosen) && !HostHasSoundCard())
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio,dummy");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// SDL calls this on its own audio thread, with the length in bytes. A stereo float frame takes 8
// bytes, so a request for 4096 bytes mixes 512 frames. The lock object itself goes to Mix because
// the mixer lets the lock go inside a block.
void SDLCALL PullCallback(void* user, Uint8* stream, int length)
{
    SystemImpl& system = *static_cast<SystemImpl*>(user);
    std::unique_lock<std::recursive_mutex> lock(system.mutex);
    system.Mix(lock, reinterpret_cast<float*>(stream), unsigned(length / int(2 * sizeof(float))));
}

// Writes byte by byte so that the file comes out the same on a host of either byte order:
// 0x01020304 is stored as 04 03 02 01.
void WriteLE32(FILE* file, uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

void WriteLE16(FILE* file, uint16_t value)
{
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

// The capture is a float WAV; its sizes are rewritten after every tick so that a run that ends
// abruptly still leaves a readable file.
void WriteCaptureHeader(FILE* file, int rate, uint64_t frames)
{
    // A frame is two 4-byte floats, so 48000 frames make 384000 data bytes.
    uint32_t dataBytes = uint32_t(std::min<uint64_t>(frames * 8, 0xFFFFFFF0u));
    // The header is rewritten in place. This leaves the file position just after the header, which
    // is why WriteCapture seeks before it adds samples.
    std::fseek(file, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own field and the tag before it: of the 44 header bytes, 36
    // follow this point.
    WriteLE32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    WriteLE32(file, 16);
    // Format tag 3 is IEEE float. The fields after it must agree with each other: 2 channels of 32
    // bits give 8 bytes a frame, and the rate times 8 gives the bytes per second.
    WriteLE16(file, 3);
    WriteLE16(file, 2);
    WriteLE32(file, uint32_t(rate));
    WriteLE32(file, uint32_t(rate) * 8);
    WriteLE16(file, 8);
    WriteLE16(file, 32);
    std::fwrite("data", 1, 4, file);
    WriteLE32(file, dataBytes);
}
} // namespace

SystemImpl* CurrentSystem() { return gSystem; }
void SetCurrentSystem(SystemImpl* system) { gSystem = system; }

// Looks the named call up in the hooks and returns the result it must fail with, or OK when it may
// go ahead.
FMOD::RESULT EnterCall(const char* operation)
{
    if (!gHooksActive.load(std::memory_order_acquire))
        return FMOD::OK;
    std::lock_guard<std::mutex> guard(gHookMutex);
    // The log entry comes before the fault check, so a call that is made to fail is recorded as
    // well.
    if (gRecordCalls)
        gCallLog.push_back(operation);
    auto found = gFaults.find(operation);
    if (found == gFaults.end())
        return FMOD::OK;
    Fault& fault = found->second;
    if (fault.skip > 0)
    {
        --fault.skip;
        return FMOD::OK;
    }
    // The result is copied out first because erasing the entry below destroys the object that
    // fault refers to.
    FMOD::RESULT result = fault.result;
    // A count of 3 gives three failures. A count of zero or less still gives one, since the test
    // comes after the decrement.
    if (--fault.count <= 0)
    {
        gFaults.erase(found);
        // Once the last fault is spent and nothing is recorded, later calls return at the atomic
        // check again without taking the lock.
        UpdateHooksActive();
    }
    return result;
}

// A block from here must go back through KitFree, which picks the matching half of the same
// allocator pair.
void* KitAlloc(size_t size)
{
    return gAlloc ? gAlloc(unsigned(size), 0) : std::malloc(size);
}

void KitFree(void* pointer)
{
    if (gFree)
        gFree(pointer, 0);
    else
        std::free(pointer);
}

// The low four bits hold the marker 8, the next eight the slot index, and the generation sits
// above them. Slot 3 at generation 5 becomes 0x5038. The marker keeps a handle from ever being
// null.
FMOD::Channel* SystemImpl::HandleOf(size_t index)
{
    // Slot index and generation packed into the handle, so that a stale handle is told apart
    // from the channel now playing in its slot.
    uintptr_t value = ((uintptr_t(channels[index].generation) << 8 | uintptr_t(index)) << 4) | 8u;
    return reinterpret_cast<FMOD::Channel*>(value);
}

// Unpacks what HandleOf packed: 0x5038 gives index 3 and generation 5. A slot that is free or has
// been reused since yields null. The slots change under the system's mutex, so the caller needs
// that lock and must not keep the pointer after letting it go.
ChannelSlot* SystemImpl::Resolve(const FMOD::Channel* handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // A null handle fails this test too, as its low bits are zero.
    if ((value & 0xF) != 8)
        return nullptr;
    size_t index = (value >> 4) & 0xFF;
    uint32_t generation = uint32_t(value >> 12);
    if (index >= channels.size() || !channels[index].inUse || channels[index].generation != generation)
        return nullptr;
    return &channels[index];
}

// Packs the slot's state into one word: paused in bit 0, in use in bit 1, the generation above.
// Generation 5, in use and paused, gives 23. It must follow each change to one of these three
// fields, or ReadSlotState goes on answering from the old state.
void SystemImpl::PublishSlot(size_t index)
{
    const ChannelSlot& slot = channels[index];
    slotStates[index].store(uint64_t(slot.generation) << 2 | (slot.inUse ? 2u : 0u) | (slot.paused ? 1u : 0u),
                            std::memory_order_release);
}

// Answers without the mutex, so a caller need not wait for a block being mixed. One atomic load
// brings all three facts from the same moment. On false, paused is left as it was.
bool SystemImpl::ReadSlotState(const FMOD::Channel* handle, bool& paused) const
{
    // The same handle checks as Resolve, against the published word.
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if ((value & 0xF) != 8)
        return false;
    size_t index = (value >> 4) & 0xFF;
    uint32_t generation = uint32_t(value >> 12);
    if (index >= slotStateCount.load(std::memory_order_acquire))
        return false;
    const uint64_t word = slotStates[index].load(std::memory_order_acquire);
    if (!(word & 2u) || uint32_t(word >> 2) != generation)
        return false;
    paused = (word & 1u) != 0;
    return true;
}

// Ends whatever plays in the slot and makes outstanding handles to it stale by moving the
// generation on. The stream's flags are cleared first, while the slot still names its sound.
// Neither the sound nor the unit is freed here.
void SystemImpl::FreeSlot(ChannelSlot& slot)
{
    if (slot.sound && slot.sound->stream)
    {
        slot.sound->playing = false;
        slot.sound->looping = false;
    }
    // Taken before the reset on the next line, which would wipe it.
    uint32_t generation = slot.generation + 1;
    slot = ChannelSlot();
    // When the counter wraps from 0xFFFFFFFF to 0 it goes on to 1, so a freed slot never carries
    // generation 0.
    slot.generation = generation ? generation : 1;
    // The index comes from the slot's address, so the argument must be an element of channels and
    // not a copy.
    PublishSlot(size_t(&slot - channels.data()));
}

// The stream thread runs for every output. The mixer thread runs only for the capture and no-sound
// outputs, because with SDL the device's callback thread does the mixing. The stop flags are reset
// first so that a system can be started again after close.
void SystemImpl::StartThreads()
{
    stopStreams = false;
    streamThread = std::thread(&SystemImpl::StreamThreadMain, this);
    if (activeOutput == FMOD::OUTPUTTYPE_CAPTURE || activeOutput == FMOD::OUTPUTTYPE_NOSOUND)
    {
        stopMixer = false;
        mixerThread = std::thread(&SystemImpl::MixerThreadMain, this);
    }
}

// The caller must not hold the mutex: both threads need it to wake up and leave, so joining them
// with it held would hang.
void SystemImpl::StopThreads()
{
    {
        // The flags change under the lock so that a thread which has just tested its wait
        // condition, but is not asleep yet, cannot miss the wake-up.
        std::lock_guard<std::recursive_mutex> guard(mutex);
        stopMixer = true;
        stopStreams = true;
    }
    mixerWake.notify_all();
    streamWake.notify_all();
    // With the SDL output no mixer thread was started, so there may be nothing to join.
    if (mixerThread.joinable())
        mixerThread.join();
    if (streamThread.joinable())
        streamThread.join();
}

// Holds the lock for its whole life, except while it waits or where Mix lets it go. It either
// serves blocks on request or paces itself by the clock, depending on the output and the step
// lock.
void SystemImpl::MixerThreadMain()
{
    std::unique_lock<std::recursive_mutex> lock(mutex);
    std::vector<float> block;
    auto next = std::chrono::steady_clock::now();
    while (!stopMixer)
    {
        if (activeOutput == FMOD::OUTPUTTYPE_CAPTURE || stepLocked)
        {
            // Step-locked: the caller of System::update or renderFrames names the frames and
            // waits; the mix itself runs here, on the mixer thread, as it does live.
            mixerWake.wait(lock, [&] { return stopMixer || tickRequested; });
            if (stopMixer)
                break;
            // Without a destination the block goes to the tick buffer, whose size sets its length:
            // two samples make one frame.
            if (renderDest)
                Mix(lock, renderDest, renderFrameCount);
            else
                Mix(lock, tickBuffer.data(), unsigned(tickBuffer.size() / 2));
            // Clearing the request lets another thread place its own, and tickDone releases the
            // one that asked. Both kinds of waiter share one condition variable, hence notify_all.
            tickRequested = false;
            tickDone = true;
            mixerWake.notify_all();
            continue;
        }
        // The no-sound output keeps time: one block per block length of real time.
        block.resize(size_t(dspLength) * 2);
        Mix(lock, block.data(), dspLength);
        // The deadline moves on from the previous deadline, not from the present time, so a late
        // wake-up does not add up over the blocks. At 48000 Hz a block of 512 frames advances it
        // by 10666 microseconds.
        next += std::chrono::microseconds(int64_t(dspLength) * 1000000 / rate);
        // A timed wait on the condition variable, unlike a plain sleep, lets StopThreads end the
        // pause early.
        mixerWake.wait_until(lock, next, [&] { return bool(stopMixer); });
    }
}

// Tells whether the next block might run a read callback. It leans towards yes: a group's units
// count even if nothing plays in the group. Call it with the lock held.
bool SystemImpl::BlockReadsUnits() const
{
    auto chainReads = [](const GroupImpl& group) {
        for (const DspImpl* dsp : group.dsps)
            if (!dsp->bypass && dsp->read)
                return true;
        return false;
    };
    // There is no master group before init and after close.
    if (master && chainReads(*master))
        return true;
    for (const GroupImpl* group : groups)
        if (chainReads(*group))
            return true;
    // A unit playing on a channel counts even when it is paused or bypassed, which costs at most a
    // needless thread switch.
    for (const ChannelSlot& slot : channels)
        if (slot.inUse && slot.dsp)
            return true;
    return false;
}

// Mixes one block before returning, with the lock held on entry and on return. With a null dest
// the output goes to the tick buffer and frames is not used, so the caller must have sized that
// buffer first.
void SystemImpl::MixStepLockedBlock(std::unique_lock<std::recursive_mutex>& lock, float* dest, unsigned frames)
{
    // The mixer lets the lock go inside a block: a block asked for by another thread finishes first.
    mixerWake.wait(lock, [&] { return !tickRequested || stopMixer; });
    if (stopMixer)
        return;
    // Asked only after the wait above, because that wait lets the lock go and units may be added
    // or removed meanwhile.
    if (!BlockReadsUnits())
    {
        // No unit reads in this block, so no callback can tell which thread mixes it: the block
        // is mixed here, under the lock, rather than paying two thread switches for it.
        Mix(lock, dest ? dest : tickBuffer.data(), dest ? frames : unsigned(tickBuffer.size() / 2));
        return;
    }
    renderDest = dest;
    renderFrameCount = frames;
    // This is still true from the previous block and would end the wait below at once.
    tickDone = false;
    tickRequested = true;
    mixerWake.notify_all();
    // A stop ends this wait as well, in which case the block may not have been mixed.
    mixerWake.wait(lock, [&] { return tickDone || stopMixer; });
    // The buffer belongs to the caller, so its address is not kept past the call.
    renderDest = nullptr;
}

// Appends one block and brings the header up to date. In a fixed-frame-time run with no capture
// file it does nothing.
void SystemImpl::WriteCapture(const float* samples, unsigned frames)
{
    if (!captureFile)
        return;
    // Samples start after the 44 header bytes, so frame 800 lies at 44 + 6400 = 6444. The seek is
    // needed because the last header write left the position near the start of the file.
    std::fseek(captureFile, long(44 + capturedFrames * 8), SEEK_SET);
    std::fwrite(samples, sizeof(float), size_t(frames) * 2, captureFile);
    capturedFrames += frames;
    WriteCaptureHeader(captureFile, rate, capturedFrames);
    // Hands the buffered bytes to the system now, since a run that ends abruptly would lose what
    // the C library still holds.
    std::fflush(captureFile);
}

void SystemImpl::FinishCapture()
{
    if (captureFile)
    {
        WriteCaptureHeader(captureFile, rate, capturedFrames);
        std::fclose(captureFile);
        captureFile = nullptr;
    }
}
} // namespace AudioKitDetail

using namespace AudioKitDetail;

namespace AudioKit
{
// Replaces a fault already set for the same operation; the two do not add up. With count 2 and
// skip 1, the first call passes, the next two return result, and the fourth passes.
void FailCall(const char* operation, FMOD::RESULT result, int count, int skip)
{
    std::lock_guard<std::mutex> guard(gHookMutex);
    gFaults[operation] = Fault{result, count, skip};
    UpdateHooksActive();
}

void ClearFaults()
{
    std::lock_guard<std::mutex> guard(gHookMutex);
    gFaults.clear();
    UpdateHooksActive();
}

// Switching either way empties the log, so take the log before turning recording off.
void RecordCalls(bool on)
{
    std::lock_guard<std::mutex> guard(gHookMutex);
    gRecordCalls = on;
    gCallLog.clear();
    UpdateHooksActive();
}

std::vector<std::string> TakeCallLog()
{
    std::lock_guard<std::mutex> guard(gHookMutex);
    std::vector<std::string> log;
    // The swap leaves the shared log empty while recording goes on, so the next take returns only
    // calls made after this one.
    log.swap(gCallLog);
    return log;
}

// These four settings act when they are next read: the driver overrides at each query, the step
// lock at System::init, and the output rate at System_Create. Changing the last two later has no
// effect on a system already past that point.
void SetDriverCountOverride(int count) { gDriverCountOverride = count; }
void SetDriverSpeakerModeOverride(int mode) { gDriverSpeakerModeOverride = mode; }
void SetStepLockedNoSound(bool on) { gStepLockedNoSound = on; }
void SetDefaultOutputRate(int rate) { gDefaultOutputRate = rate; }
} // namespace AudioKit

namespace FMOD
{
namespace
{
// The downcasts hold because each object handed out through the public types was created here as
// the matching Impl type.
SystemImpl* Impl(System* system) { return static_cast<SystemImpl*>(system); }
GroupImpl* Impl(ChannelGroup* group) { return static_cast<GroupImpl*>(group); }
DspImpl* Impl(DSP* dsp) { return static_cast<DspImpl*>(dsp); }
} // namespace

// Only the allocate and free callbacks are used; the pool, its length, the reallocate callback and
// the flags are ignored. Passing null for both goes back to malloc and free.
RESULT Memory_Initialize(void*, int, MEMORY_ALLOCCALLBACK alloc, MEMORY_REALLOCCALLBACK, MEMORY_FREECALLBACK free,
                         unsigned int)
{
    KIT_ENTER("Memory_Initialize");
    // Changing allocators under a live system could hand a block from one allocator to the other's
    // free function.
    if (CurrentSystem())
        return ERR_INITIALIZED;
    if ((alloc == nullptr) != (free == nullptr))
        return ERR_INVALID_PARAM;
    gAlloc = alloc;
    gFree = free;
    return OK;
}

RESULT Debug_SetLevel(unsigned int)
{
    KIT_ENTER("Debug_SetLevel");
    // This kit has no logging of its own.
    return ERR_UNSUPPORTED;
}

RESULT System_Create(System** system)
{
    {
        // Reading the environment before KIT_ENTER lets a fault named there hit System_Create
        // itself. The scope drops the lock first, because EnterCall takes the same non-recursive
        // mutex.
        std::lock_guard<std::mutex> guard(gHookMutex);
        ReadEnvironmentFault();
    }
    KIT_ENTER("System_Create");
    if (!system)
        return ERR_INVALID_PARAM;
    if (CurrentSystem())
        return ERR_INITIALIZED;
    SystemImpl* impl = new SystemImpl();
    // Only a starting value: setSoftwareFormat can still change the rate until init.
    if (gDefaultOutputRate > 0)
        impl->rate = gDefaultOutputRate;
    SetCurrentSystem(impl);
    *system = impl;
    return OK;
}

RESULT System::getNumDrivers(int* count)
{
    KIT_ENTER("System::getNumDrivers");
    if (!count)
        return ERR_INVALID_PARAM;
    // An override, zero included, answers without starting SDL's audio.
    if (gDriverCountOverride >= 0)
    {
        *count = gDriverCountOverride;
        return OK;
    }
    // SDL may report no named devices and still open its default one (the dummy driver does).
    if (!InitialiseSdlAudio())
    {
        *count = 0;
        // Audio that cannot start is reported as zero drivers with an OK result, not as an error.
        return OK;
    }
    *count = std::max(1, SDL_GetNumAudioDevices(0));
    // SDL returns -1 when it cannot list the devices, and that is raised to 1 like an empty list.
    return OK;
}

RESULT System::getDriver(int* id)
{
    KIT_ENTER("System::getDriver");
    if (id)
        *id = 0;
    return OK;
}

// The id is checked but not kept, and init opens SDL's default device whatever was chosen here.
RESULT System::setDriver(int id)
{
    KIT_ENTER("System::setDriver");
    return id < 0 ? ERR_INVALID_PARAM : OK;
}

RESULT System::getDriverCaps(int id, unsigned int* caps, int* outputRate, int* speakerMode)
{
    KIT_ENTER("System::getDriverCaps");
    if (id < 0)
        return ERR_INVALID_PARAM;
    if (caps)
        *caps = 0;
    // This is the rate the system is configured for, not one asked of the device.
    if (outputRate)
        *outputRate = Impl(this)->rate;
    if (speakerMode)
        *speakerMode = gDriverSpeakerModeOverride >= 0 ? gDriverSpeakerModeOverride : SPEAKERMODE_STEREO;
    return OK;
}

RESULT System::setOutput(int output)
{
    KIT_ENTER("System::setOutput");
    SystemImpl& s = *Impl(this);
    if (s.initialised)
        return ERR_INITIALIZED;
    // The capture output cannot be asked for: init selects it by itself from the environment or a
    // fixed frame time.
    if (output != OUTPUTTYPE_AUTODETECT && output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_SDL)
        return ERR_INVALID_PARAM;
    s.output = output;
    return OK;
}

RESULT System::getOutput(int* output)
{
    KIT_ENTER("System::getOutput");
    // Before init this is the output asked for, afterwards the one in use. They can differ: a
    // request for SDL ends as no-sound when the device does not open.
    if (output)
        *output = Impl(this)->initialised ? Impl(this)->activeOutput : Impl(this)->output;
    return OK;
}

RESULT System::setSpeakerMode(int mode)
{
    KIT_ENTER("System::setSpeakerMode");
    SystemImpl& s = *Impl(this);
    if (s.initialised)
        return ERR_INITIALIZED;
    if (mode < 0 || mode >= SPEAKERMODE_MAX)
        return ERR_INVALID_PARAM;
    s.speakerMode = mode;
    return OK;
}

RESULT System::getSpeakerMode(int* mode)
{
    KIT_ENTER("System::getSpeakerMode");
    if (mode)
        *mode = Impl(this)->speakerMode;
    return OK;
}

RESULT System::setSoftwareFormat(int rate, int, int, int maxInputChannels)
{
    KIT_ENTER("System::setSoftwareFormat");
    SystemImpl& s = *Impl(this);
    if (s.initialised)
        return ERR_INITIALIZED;
    if (rate < 8000 || rate > 192000 || maxInputChannels < 0 || maxInputChannels > 16)
        return ERR_INVALID_PARAM;
    s.rate = rate;
    // Zero means keep the present limit, while the rate is replaced on every accepted call.
    if (maxInputChannels)
        s.maxInputChannels = maxInputChannels;
    return OK;
}

RESULT System::getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels)
{
    KIT_ENTER("System::getSoftwareFormat");
    SystemImpl& s = *Impl(this);
    if (rate)
        *rate = s.rate;
    if (format)
        *format = SOUND_FORMAT_PCMFLOAT;
    // The mix is stereo whatever the speaker mode.
    if (outputChannels)
        *outputChannels = 2;
    if (maxInputChannels)
        *maxInputChannels = s.maxInputChannels;
    return OK;
}

RESULT System::setDSPBufferSize(unsigned int length, int count)
{
    KIT_ENTER("System::setDSPBufferSize");
    SystemImpl& s = *Impl(this);
    if (s.initialised)
        return ERR_INITIALIZED;
    // The upper limit also keeps the length within the 16-bit sample count that init passes to
    // SDL.
    if (length < 64 || length > 16384 || count < 2 || count > 16)
        return ERR_INVALID_PARAM;
    s.dspLength = length;
    s.dspCount = count;
    return OK;
}

RESULT System::getDSPBufferSize(unsigned int* length, int* count)
{
    KIT_ENTER("System::getDSPBufferSize");
    if (length)
        *length = Impl(this)->dspLength;
    if (count)
        *count = Impl(this)->dspCount;
    return OK;
}

// Unlike the format and buffer setters above, this one is accepted after init as well. The size
// means nothing without its unit, so the two are stored together.
RESULT System::setStreamBufferSize(unsigned int size, unsigned int unit)
{
    KIT_ENTER("System::setStreamBufferSize");
    if (size == 0 || (unit != TIMEUNIT_RAWBYTES && unit != TIMEUNIT_PCMBYTES && unit != TIMEUNIT_PCM && unit != TIMEUNIT_MS))
        return ERR_INVALID_PARAM;
    Impl(this)->streamBufferSize = size;
    Impl(this)->streamBufferUnit = unit;
    return OK;
}

RESULT System::getStreamBufferSize(unsigned int* size, unsigned int* unit)
{
    KIT_ENTER("System::getStreamBufferSize");
    if (size)
        *size = Impl(this)->streamBufferSize;
    if (unit)
        *unit = Impl(this)->streamBufferUnit;
    return OK;
}

// Builds the slots and the master group, picks the output, then starts the threads and last the
// device. A capture path in the environment wins over a fixed frame time, which wins over the
// output asked for.
RESULT System::init(int maxChannels, unsigned int, void*)
{
    KIT_ENTER("System::init");
    SystemImpl& s = *Impl(this);
    if (s.initialised)
        return ERR_INITIALIZED;
    // A handle has eight bits for the slot index, which bounds the number of channels.
    if (maxChannels <= 0 || maxChannels > 255)
        return ERR_INVALID_PARAM;
    s.channels.assign(size_t(maxChannels), ChannelSlot());
    for (size_t i = 0; i < s.channels.size(); ++i)
        s.PublishSlot(i);
    // The count is released only after the slot words are written, so a reader in ReadSlotState
    // that sees the count also sees valid words.
    s.slotStateCount.store(s.channels.size(), std::memory_order_release);
    // The global switch can only turn step-locking on; a system that asked for it keeps it.
    s.stepLocked = s.stepLocked || gStepLockedNoSound;
    s.master = new GroupImpl();
    s.master->name = "master";
    s.clock = 0;

    const char* capturePath = std::getenv("MIREL_AUDIO_CAPTURE");
    if (capturePath && *capturePath)
    {
        s.captureFile = std::fopen(capturePath, "wb");
        if (!s.captureFile)
        {
            // Undoing the group leaves the system uninitialised, so that getMasterChannelGroup
            // says so and another init does not leak this one.
            delete s.master;
            s.master = nullptr;
            return ERR_OUTPUT_INIT;
        }
        s.capturedFrames = 0;
        WriteCaptureHeader(s.captureFile, s.rate, 0);
        // May be zero when only a capture was asked for; update then uses the default number of
        // frames per tick.
        s.captureTickSeconds = GetFixedFrameTime();
        s.captureTicks = 0;
        s.tickBuffer.assign(size_t(AudioKit::FramesPerTick(s.rate)) * 2, 0.0f);
        s.activeOutput = OUTPUTTYPE_CAPTURE;
    }
    else if (GetFixedFrameTime() > 0.0)
    {
        // A reproducible run mixes as the capture does, one frame's sound per update, and sends it
        // nowhere: a sound ends, as isPlaying sees it, at a frame fixed by the inputs, never by how
        // fast a device pulled or a thread woke.
        s.captureTickSeconds = GetFixedFrameTime();
        s.captureTicks = 0;
        s.tickBuffer.assign(size_t(AudioKit::FramesPerTick(s.rate)) * 2, 0.0f);
        s.activeOutput = OUTPUTTYPE_CAPTURE;
    }
    else if (s.output == OUTPUTTYPE_NOSOUND)
        s.activeOutput = OUTPUTTYPE_NOSOUND;
    else
    {
        // Set before SDL is tried, so a failure to start the audio or to open the device leaves a
        // system that runs silently, and init still succeeds.
        s.activeOutput = OUTPUTTYPE_NOSOUND;
        if (InitialiseSdlAudio())
        {
            SDL_AudioSpec want, have;
            SDL_zero(want);
            want.freq = s.rate;
            want.format = AUDIO_F32SYS;
            want.channels = 2;
            want.samples = Uint16(s.dspLength);
            want.callback = &PullCallback;
            want.userdata = &s;
            // The final 0 allows no change of format: SDL converts where the hardware differs, so
            // the callback can count on stereo floats at the system's rate. The device opens
            // paused, and no callback comes until the end of init.
            s.sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (s.sdlDevice != 0)
                s.activeOutput = OUTPUTTYPE_SDL;
        }
    }
    s.initialised = true;
    // Must come after the output is settled, since activeOutput decides whether a mixer thread is
    // started.
    s.StartThreads();
    if (s.sdlDevice)
        SDL_PauseAudioDevice(s.sdlDevice, 0);
    return OK;
}

// Stops everything that mixes before taking anything apart. Sounds are kept; System::release
// deletes those. Closing a system that was never started returns OK.
RESULT System::close()
{
    KIT_ENTER("System::close");
    SystemImpl& s = *Impl(this);
    if (!s.initialised)
        return OK;
    if (s.sdlDevice)
    {
        // Done without the mutex, because SDL waits for a running callback to finish and
        // PullCallback needs that mutex.
        SDL_CloseAudioDevice(s.sdlDevice);
        s.sdlDevice = 0;
    }
    s.StopThreads();
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    for (ChannelSlot& slot : s.channels)
        if (slot.inUse)
            s.FreeSlot(slot);
    // Units outlive the groups: they are the owner's to release.
    for (GroupImpl* group : s.groups)
    {
        // Clears each unit's link so that none is left pointing at a deleted group.
        for (DspImpl* dsp : group->dsps)
            dsp->group = nullptr;
        delete group;
    }
    for (DspImpl* dsp : s.master->dsps)
        dsp->group = nullptr;
    s.groups.clear();
    delete s.master;
    s.master = nullptr;
    s.FinishCapture();
    s.initialised = false;
    return OK;
}

RESULT System::release()
{
    KIT_ENTER("System::release");
    SystemImpl* s = Impl(this);
    // Closing first ends the mixer and stream threads, so nothing is playing or filling a sound
    // when the sounds are deleted.
    close();
    {
        // The scope matters: the guard must let go of the mutex before the system that contains it
        // is deleted.
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        for (SoundImpl* sound : s->sounds)
            DeleteSound(*s, sound);
        s->sounds.clear();
    }
    if (CurrentSystem() == s)
        SetCurrentSystem(nullptr);
    delete s;
    return OK;
}

// To be called once per frame. It refreshes the 3D channels for every output, but only under the
// capture output does it also mix one frame's worth of sound.
RESULT System::update()
{
    KIT_ENTER("System::update");
    SystemImpl& s = *Impl(this);
    if (!s.initialised)
        return ERR_UNINITIALIZED;
    std::unique_lock<std::recursive_mutex> lock(s.mutex);
    // The rolloff callback runs here, on the caller's thread: the mixer gets plain values.
    s.Update3DChannels();
    if (s.activeOutput != OUTPUTTYPE_CAPTURE)
        return OK;
    // With a fixed frame time the length is worked out from the tick number as well, so it need
    // not be the same for every update.
    const unsigned frames = s.captureTickSeconds > 0.0
                                ? AudioKit::FramesOfTick(s.rate, s.captureTickSeconds, s.captureTicks)
                                : AudioKit::FramesPerTick(s.rate);
    ++s.captureTicks;
    // MixStepLockedBlock takes the length of the block from this buffer, so it is sized before the
    // mix.
    s.tickBuffer.resize(size_t(frames) * 2);
    s.WaitForStreams(lock, frames);
    s.MixStepLockedBlock(lock, nullptr, frames);
    s.WriteCapture(s.tickBuffer.data(), frames);
    return OK;
}

// Mixes on demand for a step-locked system on the no-sound output and refuses any other. With a
// null dest the frames are mixed all the same and then dropped.
RESULT System::renderFrames(unsigned int frames, float* dest)
{
    KIT_ENTER("System::renderFrames");
    SystemImpl& s = *Impl(this);
    if (!s.initialised || !(s.stepLocked && s.activeOutput == OUTPUTTYPE_NOSOUND))
        return ERR_UNSUPPORTED;
    std::unique_lock<std::recursive_mutex> lock(s.mutex);
    std::vector<float> sink;
    if (!dest)
    {
        sink.resize(size_t(frames) * 2);
        dest = sink.data();
    }
    // In blocks of the DSP buffer length, as the live output pulls them.
    for (unsigned done = 0; done < frames;)
    {
        // With a buffer length of 512, a request for 1000 frames is mixed as 512 and then 488. The
        // destination moves by two samples per frame.
        unsigned n = std::min(s.dspLength, frames - done);
        s.WaitForStreams(lock, n);
        s.MixStepLockedBlock(lock, dest + size_t(done) * 2, n);
        done += n;
    }
    return OK;
}

RESULT System::setStepLocked(bool stepLocked)
{
    KIT_ENTER("System::setStepLocked");
    // The mixer thread chooses its way of working from this flag, so it is fixed once init has
    // run.
    if (Impl(this)->initialised)
        return ERR_INITIALIZED;
    Impl(this)->stepLocked = stepLocked;
    return OK;
}

RESULT System::setCallback(SYSTEM_CALLBACK callback)
{
    KIT_ENTER("System::setCallback");
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->mutex);
    Impl(this)->systemCallback = callback;
    return OK;
}

RESULT System::set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback)
{
    KIT_ENTER("System::set3DRolloffCallback");
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->mutex);
    Impl(this)->rolloffCallback = callback;
    return OK;
}

RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    KIT_ENTER("System::set3DSettings");
    // All three values are checked before one is stored, so a refused call leaves the old settings
    // whole. Only the distance factor must be above zero.
    if (distanceFactor <= 0.0f || dopplerScale < 0.0f || rolloffScale < 0.0f)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->mutex);
    Impl(this)->dopplerScale = dopplerScale;
    Impl(this)->distanceFactor = distanceFactor;
    Impl(this)->rolloffScale = rolloffScale;
    return OK;
}

// There is one listener, index 0. A null pointer leaves that vector as it was, and the vectors
// given change together under one lock.
RESULT System::set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                       const VECTOR* forward, const VECTOR* up)
{
    KIT_ENTER("System::set3DListenerAttributes");
    if (listener != 0)
        return ERR_INVALID_PARAM;
    SystemImpl& s = *Impl(this);
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    if (position)
        s.listenerPosition = *position;
    if (velocity)
        s.listenerVelocity = *velocity;
    if (forward)
        s.listenerForward = *forward;
    if (up)
        s.listenerUp = *up;
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward, VECTOR* up)
{
    KIT_ENTER("System::get3DListenerAttributes");
    if (listener != 0)
        return ERR_INVALID_PARAM;
    SystemImpl& s = *Impl(this);
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    if (position)
        *position = s.listenerPosition;
    if (velocity)
        *velocity = s.listenerVelocity;
    if (forward)
        *forward = s.listenerForward;
    if (up)
        *up = s.listenerUp;
    return OK;
}

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    KIT_ENTER("System::createChannelGroup");
    SystemImpl& s = *Impl(this);
    if (!group)
        return ERR_INVALID_PARAM;
    if (!s.initialised)
        return ERR_UNINITIALIZED;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    GroupImpl* created = new GroupImpl();
    created->name = name ? name : "";
    // New groups start directly under the master; addGroup moves them. The system's list owns the
    // group until its release or System::close.
    created->parent = s.master;
    s.groups.push_back(created);
    *group = created;
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    KIT_ENTER("System::getMasterChannelGroup");
    if (!group)
        return ERR_INVALID_PARAM;
    if (!Impl(this)->master)
        return ERR_UNINITIALIZED;
    *group = Impl(this)->master;
    return OK;
}

RESULT System::createSound(const char* name, uint32_t mode, CREATESOUNDEXINFO* info, Sound** sound)
{
    KIT_ENTER("System::createSound");
    SystemImpl& s = *Impl(this);
    if (!sound)
        return ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!s.initialised)
        return ERR_UNINITIALIZED;
    SoundImpl* created = nullptr;
    // Decoding runs without the lock: the mixer must not wait for a whole file.
    RESULT result = CreateSoundImpl(s, name, mode, info, &created);
    if (result != OK)
        return result;
    // The lock covers only the registration. Being in this list is what lets System::release
    // delete sounds that are still left.
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    s.sounds.push_back(created);
    *sound = created;
    if (created->stream)
        s.streamWake.notify_all();
    return OK;
}

// Touches no system state, so it works before init. The unit is heard only after addDSP or
// playDSP, and it stays the caller's to release, even past the end of the system.
RESULT System::createDSP(DSP_READCALLBACK read, void* userData, DSP** dsp)
{
    KIT_ENTER("System::createDSP");
    if (!dsp || !read)
        return ERR_INVALID_PARAM;
    DspImpl* created = new DspImpl();
    created->read = read;
    created->userData = userData;
    *dsp = created;
    return OK;
}

// CHANNEL_FREE takes the lowest free slot, while a definite index takes over that slot and ends
// what plays there. On failure the channel is left null.
RESULT System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    KIT_ENTER("System::playSound");
    SystemImpl& s = *Impl(this);
    if (channel)
        *channel = nullptr;
    if (!sound || !channel)
        return ERR_INVALID_PARAM;
    if (!s.initialised)
        return ERR_UNINITIALIZED;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    SoundImpl& impl = *static_cast<SoundImpl*>(sound);
    // Done before the slot search, so the slot freed here can be picked again, under a new
    // generation.
    if (impl.stream && impl.playing)
    {
        // A stream instance plays on one channel at a time: the old one makes room.
        for (ChannelSlot& slot : s.channels)
            if (slot.inUse && slot.sound == &impl)
                s.FreeSlot(slot);
    }
    // The size stands for no slot found. An index out of range leaves it so too and gets the same
    // result as a full system.
    size_t index = s.channels.size();
    if (channelIndex == CHANNEL_FREE)
    {
        for (size_t i = 0; i < s.channels.size(); ++i)
            if (!s.channels[i].inUse)
            {
                index = i;
                break;
            }
    }
    else if (channelIndex >= 0 && size_t(channelIndex) < s.channels.size())
    {
        index = size_t(channelIndex);
        if (s.channels[index].inUse)
            s.FreeSlot(s.channels[index]);
    }
    if (index >= s.channels.size())
        return 3; // no free channel
    ChannelSlot& slot = s.channels[index];
    slot.inUse = true;
    slot.sound = &impl;
    slot.group = s.master;
    slot.paused = paused;
    slot.frequency = impl.frequency;
    slot.mode = impl.mode & (LOOP_OFF | LOOP_NORMAL | MODE_2D | MODE_3D);
    // Published after the fields are set and before the handle goes out, so the new handle is
    // already valid for ReadSlotState.
    s.PublishSlot(index);
    if (impl.stream)
    {
        impl.playing = true;
        impl.looping = (slot.mode & LOOP_NORMAL) != 0;
        s.streamWake.notify_all();
    }
    *channel = s.HandleOf(index);
    // Works out the channel's 3D values at once instead of leaving them to the next update. The
    // lock is held until return, so no block can start on the slot before this is done.
    if (!paused)
        s.Update3DChannel(index);
    return OK;
}

RESULT System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    KIT_ENTER("System::playDSP");
    SystemImpl& s = *Impl(this);
    if (channel)
        *channel = nullptr;
    if (!dsp || !channel || channelIndex != CHANNEL_FREE)
        return ERR_INVALID_PARAM;
    if (!s.initialised)
        return ERR_UNINITIALIZED;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    for (size_t i = 0; i < s.channels.size(); ++i)
        if (!s.channels[i].inUse)
        {
            // The unit is detached only once a slot is found, so a call that fails for want of a
            // channel leaves it where it was.
            ChannelSlot& slot = s.channels[i];
            // A unit plays in one place only.
            s.DetachDsp(*Impl(dsp));
            slot.inUse = true;
            slot.dsp = Impl(dsp);
            slot.group = s.master;
            slot.paused = paused;
            // A unit has no rate of its own, so its channel runs at the rate of the mix.
            slot.frequency = float(s.rate);
            s.PublishSlot(i);
            *channel = s.HandleOf(i);
            return OK;
        }
    return 3;
}

RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KIT_ENTER("System::getDSPClock");
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->mutex);
    // Copied once under the lock so that both halves come from the same moment. A clock of
    // 0x100000002 gives hi 1 and lo 2.
    uint64_t clock = Impl(this)->clock;
    if (hi)
        *hi = unsigned(clock >> 32);
    if (lo)
        *lo = unsigned(clock & 0xFFFFFFFFu);
    return OK;
}

RESULT System::getChannelsPlaying(int* count)
{
    KIT_ENTER("System::getChannelsPlaying");
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->mutex);
    int n = 0;
    for (const ChannelSlot& slot : Impl(this)->channels)
        n += slot.inUse && !slot.paused ? 1 : 0;
    if (count)
        *count = n;
    return OK;
}

// Moves everything that refers to the group over to the master before deleting it. Child groups
// and playing channels carry on there, while the units are unlinked and remain their owner's.
RESULT ChannelGroup::release()
{
    KIT_ENTER("ChannelGroup::release");
    SystemImpl* s = CurrentSystem();
    if (!s)
        return ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(s->mutex);
    GroupImpl* self = Impl(this);
    // The master group lives as long as the system.
    if (self == s->master)
        return OK;
    // The search compares addresses without reading the group, so a pointer that is not in the
    // list is refused.
    auto found = std::find(s->groups.begin(), s->groups.end(), self);
    if (found == s->groups.end())
        return ERR_INVALID_HANDLE;
    for (GroupImpl* group : s->groups)
        if (group->parent == self)
            group->parent = s->master;
    for (DspImpl* dsp : self->dsps)
        dsp->group = nullptr;
    for (ChannelSlot& slot : s->channels)
        if (slot.inUse && slot.group == self)
            slot.group = s->master;
    s->groups.erase(found);
    delete self;
    return OK;
}

// Moves a group under this one. If A sits below B, adding B to A is refused because the walk up
// from A meets B. Adding a group to itself is refused too, as the walk starts at the parent.
RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    KIT_ENTER("ChannelGroup::addGroup");
    SystemImpl* s = CurrentSystem();
    if (!s || !child)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(s->mutex);
    GroupImpl* parent = Impl(this);
    GroupImpl* group = Impl(child);
    // The master is the root to which groups fall back, so it cannot be placed under another.
    if (group == s->master)
        return ERR_INVALID_PARAM;
    // No cycles: the parent must not sit below the child.
    for (GroupImpl* walk = parent; walk; walk = walk->parent)
        if (walk == group)
            return ERR_INVALID_PARAM;
    group->parent = parent;
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    KIT_ENTER("ChannelGroup::getParentGroup");
    if (!parent)
        return ERR_INVALID_PARAM;
    *parent = Impl(this)->parent;
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    KIT_ENTER("ChannelGroup::setVolume");
    SystemImpl* s = CurrentSystem();
    if (!s)
        return ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(s->mutex);
    Impl(this)->volume = volume;
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    KIT_ENTER("ChannelGroup::getVolume");
    if (volume)
        *volume = Impl(this)->volume;
    return OK;
}

RESULT ChannelGroup::addDSP(DSP* dsp)
{
    KIT_ENTER("ChannelGroup::addDSP");
    SystemImpl* s = CurrentSystem();
    if (!s || !dsp)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(s->mutex);
    DspImpl* unit = Impl(dsp);
    GroupImpl* group = Impl(this);
    // Unlinking first keeps a unit out of two chains at once. Adding it again to its own group
    // moves it to the end.
    s->DetachDsp(*unit);
    group->dsps.push_back(unit);
    unit->group = group;
    return OK;
}

RESULT ChannelGroup::getNumDSPs(int* count)
{
    KIT_ENTER("ChannelGroup::getNumDSPs");
    SystemImpl* s = CurrentSystem();
    if (!s || !count)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(s->mutex);
    *count = int(Impl(this)->dsps.size());
    return OK;
}

RESULT ChannelGroup::getName(char* name, int length)
{
    KIT_ENTER("ChannelGroup::getName");
    if (!name || length <= 0)
        return ERR_INVALID_PARAM;
    std::strncpy(name, Impl(this)->name.c_str(), size_t(length - 1));
    // strncpy writes no terminator when the name fills the space, so one is always put at the end.
    // With length 4, "master" comes back as "mas".
    name[length - 1] = '\0';
    return OK;
}

// After the unlink no later block plans the unit; a block planned before it still reads it
// without the lock, so both calls wait until that block hands the unit back. Called from the
// unit's own read (the mixer thread), release leaves the freeing to the end of the block.
RESULT DSP::release()
{
    KIT_ENTER("DSP::release");
    if (SystemImpl* s = CurrentSystem())
    {
        std::unique_lock<std::recursive_mutex> lock(s->mutex);
        DspImpl& self = *Impl(this);
        s->DetachDsp(self);
        // Channels that play this unit end here, since their slots would otherwise keep a pointer
        // to freed memory.
        for (ChannelSlot& slot : s->channels)
            if (slot.inUse && slot.dsp == &self)
                s->FreeSlot(slot);
        if (!s->WaitForDspReads(lock, self))
        {
            // Here the caller is inside the unit's own read, and waiting for that read would never
            // end. The flag leaves the deletion for later, and the caller must still treat the
            // unit as gone.
            self.releasePending = true;
            return OK;
        }
        delete &self;
        return OK;
    }
    // Without a system nothing can be mixing the unit. This is the path for units that outlive
    // System::release.
    delete Impl(this);
    return OK;
}

// Takes the unit out of use without freeing it, so it can be added again. The result of the wait
// does not matter here, because nothing is deleted.
RESULT DSP::remove()
{
    KIT_ENTER("DSP::remove");
    if (SystemImpl* s = CurrentSystem())
    {
        std::unique_lock<std::recursive_mutex> lock(s->mutex);
        s->DetachDsp(*Impl(this));
        s->WaitForDspReads(lock, *Impl(this));
    }
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    KIT_ENTER("DSP::setBypass");
    if (SystemImpl* s = CurrentSystem())
    {
        // BlockReadsUnits looks at the flag under this lock. Without a system there is no mutex to
        // take, so the flag is written directly.
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        Impl(this)->bypass = bypass;
        return OK;
    }
    Impl(this)->bypass = bypass;
    return OK;
}

RESULT DSP::getBypass(bool* bypass)
{
    KIT_ENTER("DSP::getBypass");
    if (!bypass)
        return ERR_INVALID_PARAM;
    if (SystemImpl* s = CurrentSystem())
    {
        std::lock_guard<std::recursive_mutex> guard(s->mutex);
        *bypass = Impl(this)->bypass;
        return OK;
    }
    *bypass = Impl(this)->bypass;
    return OK;
}

RESULT DSP::getUserData(void** userData)
{
    KIT_ENTER("DSP::getUserData");
    if (!userData)
        return ERR_INVALID_PARAM;
    *userData = Impl(this)->userData;
    return OK;
}

RESULT DSP::setUserData(void* userData)
{
    KIT_ENTER("DSP::setUserData");
    Impl(this)->userData = userData;
    return OK;
}
} // namespace FMOD
