// The audio kit: system, sounds, channels, channel groups and DSP units over our own float mixer.
// Supports: result codes 0-95 with their texts; 100 channels; a group tree with volumes; a 64-bit
// DSP clock with delayed starts (delay type 1); samples and streams (memory, file range, user PCM
// callbacks on the stream thread); WAV/AIFF, Ogg Vorbis, MPEG and tracker decoding; 3D attributes
// with a rolloff callback; DSP units with a read callback, chained on groups and the master or
// played on a channel; output to SDL2 audio, the no-sound output (2), or step-locked capture
// (MIREL_AUDIO_CAPTURE=<file>: every System::update renders exactly one 1/60 s tick into the file, or
// one fixed frame time when the shell set one from MIREL_FRAME_TIME, GetFixedFrameTime).
// Threads: the mix runs on SDL's callback thread when live, and on the kit's own mixer thread on
// the no-sound and capture outputs (step-locked or not); DSP reads run there, outside the kit's
// lock, so a read may call the kit and a kit call never waits for a read (release and remove of
// the unit being read excepted).
// 3D: System::update (main thread) computes each 3D channel's gain (the rolloff callback, or
// min / clamp(distance, min, max) without one, times its cone), its pan (the listener-relative
// direction on the listener's right axis, narrowed by cos(spread / 2), blended with the 2D pan
// by the pan level) and its Doppler factor ((c + v_listener) / (c + v_source) along the line
// between them, c = 340, velocities scaled by the Doppler scale and level); the mixer reads
// those values only. A 3D channel also gets them when it is unpaused before its first update.
// Panning law: constant power with unity at the centre: left = sqrt2 cos a, right = sqrt2 sin a,
// a = (pan + 1) pi / 4; a stereo sound's sides get the same two gains.
// Test hooks at the bottom: a fault switch, a call log and the driver count.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace FMOD
{
typedef int RESULT;

// The result codes this kit returns; texts for all 96 come from ResultText.
enum
{
    OK = 0,
    ERR_FILE_BAD = 15,
    ERR_FILE_COULDNOTSEEK = 20,
    ERR_FILE_EOF = 22,
    ERR_FILE_NOTFOUND = 23,
    ERR_FORMAT = 25,
    ERR_INITIALIZATION = 32,
    ERR_INITIALIZED = 33,
    ERR_INTERNAL = 34,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_MEMORY = 43,
    ERR_NEEDS3D = 46,
    ERR_NOTREADY = 54,
    ERR_OUTPUT_INIT = 63,
    ERR_UNINITIALIZED = 79,
    ERR_UNSUPPORTED = 80,
    ERR_MUSIC_NOCALLBACK = 95,
    kResultCount = 96,
};
// The kit's English text of a result code; "Unknown error." outside 0-95.
const char* ResultText(RESULT result);

// Mode flags of sounds and channels.
enum : uint32_t
{
    LOOP_OFF = 0x1,
    LOOP_NORMAL = 0x2,
    MODE_2D = 0x8,
    MODE_3D = 0x10,
    SOFTWARE = 0x40,
    CREATESTREAM = 0x80,
    CREATESAMPLE = 0x100,
    CREATECOMPRESSEDSAMPLE = 0x200,
    OPENUSER = 0x400,
    OPENMEMORY = 0x800,
    ACCURATETIME = 0x4000,
    MPEGSEARCH = 0x8000,
    UNICODE = 0x1000000,
    _3D_CUSTOMROLLOFF = 0x4000000,
    OPENMEMORY_POINT = 0x10000000,
};

enum SoundType
{
    SOUND_TYPE_UNKNOWN = 0,
    SOUND_TYPE_AIFF = 2,
    SOUND_TYPE_GCADPCM = 9,
    SOUND_TYPE_IT = 10,
    SOUND_TYPE_MOD = 12,
    SOUND_TYPE_MPEG = 13,
    SOUND_TYPE_OGGVORBIS = 14,
    SOUND_TYPE_RAW = 16,
    SOUND_TYPE_S3M = 17,
    SOUND_TYPE_USER = 19,
    SOUND_TYPE_WAV = 20,
    SOUND_TYPE_XM = 21,
    SOUND_TYPE_XMA = 22,
    SOUND_TYPE_AUDIOQUEUE = 24,
};

enum SoundFormat
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5,
};

enum TimeUnit
{
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
    TIMEUNIT_PCMBYTES = 4,
    TIMEUNIT_RAWBYTES = 8,
};

enum { DELAYTYPE_DSPCLOCK_START = 1 };
enum { OUTPUTTYPE_AUTODETECT = 0, OUTPUTTYPE_NOSOUND = 2, OUTPUTTYPE_CAPTURE = 3, OUTPUTTYPE_SDL = 4 };
enum { SPEAKERMODE_RAW = 0, SPEAKERMODE_MONO = 1, SPEAKERMODE_STEREO = 2, SPEAKERMODE_PROLOGIC = 7, SPEAKERMODE_MAX = 8 };
enum { CHANNEL_FREE = -1 };
enum { SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0 };

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;

typedef RESULT (*SOUND_PCMREADCALLBACK)(Sound* sound, void* data, unsigned int byteCount);
typedef RESULT (*SOUND_PCMSETPOSCALLBACK)(Sound* sound, int subsound, unsigned int position, unsigned int unit);
typedef RESULT (*SYSTEM_CALLBACK)(System* system, int type, void* data1, void* data2);
typedef float (*CB_3D_ROLLOFFCALLBACK)(Channel* channel, float distance);
typedef void* (*MEMORY_ALLOCCALLBACK)(unsigned int size, unsigned int type);
typedef void* (*MEMORY_REALLOCCALLBACK)(void* pointer, unsigned int size, unsigned int type);
typedef void (*MEMORY_FREECALLBACK)(void* pointer, unsigned int type);
// A DSP unit's read: in and out hold length frames of inChannels / outChannels floats.
typedef RESULT (*DSP_READCALLBACK)(DSP* dsp, float* in, float* out, unsigned int length, int inChannels,
                                   int outChannels);

// Extra creation data of a sound. A zero field means "find out" (type, format, rate, channels).
struct CREATESOUNDEXINFO
{
    int cbsize;                      // sizeof(CREATESOUNDEXINFO)
    unsigned int length;             // bytes of memory data, of the file range, or of user PCM
    unsigned int fileoffset;         // first byte of the file range
    int numchannels;
    int defaultfrequency;
    int format;                      // SoundFormat
    SOUND_PCMREADCALLBACK pcmreadcallback;
    SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    int suggestedsoundtype;          // SoundType
    void* userdata;
    int audioqueuepolicy;            // 0 hardware codec allowed, 1 software only (kept, unused)
};

struct VECTOR
{
    float x, y, z;
};

// Extra data of System::init for the iOS output: kept, unused here.
struct IPHONE_EXTRADRIVERDATA
{
    int sessionCategory;
    bool forceSpeakerOutput;
    bool forceMixWithOthers;
};

RESULT Memory_Initialize(void* pool, int poolLength, MEMORY_ALLOCCALLBACK alloc, MEMORY_REALLOCCALLBACK realloc,
                         MEMORY_FREECALLBACK free, unsigned int typeMask);
RESULT Debug_SetLevel(unsigned int level);
RESULT System_Create(System** system);

class System
{
public:
    RESULT getNumDrivers(int* count);
    RESULT getDriver(int* id);
    RESULT setDriver(int id);
    RESULT getDriverCaps(int id, unsigned int* caps, int* outputRate, int* speakerMode);
    RESULT setOutput(int output);
    RESULT getOutput(int* output);
    RESULT setSpeakerMode(int mode);
    RESULT getSpeakerMode(int* mode);
    RESULT setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels);
    RESULT getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels);
    RESULT setDSPBufferSize(unsigned int length, int count);
    RESULT getDSPBufferSize(unsigned int* length, int* count);
    RESULT setStreamBufferSize(unsigned int size, unsigned int unit);
    RESULT getStreamBufferSize(unsigned int* size, unsigned int* unit);
    RESULT init(int maxChannels, unsigned int flags, void* extraDriverData);
    RESULT close();
    RESULT release();
    RESULT update();
    RESULT setCallback(SYSTEM_CALLBACK callback);
    RESULT set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback);
    RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    RESULT set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                   const VECTOR* forward, const VECTOR* up);
    RESULT get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward, VECTOR* up);
    RESULT createChannelGroup(const char* name, ChannelGroup** group);
    RESULT getMasterChannelGroup(ChannelGroup** group);
    // name: a UTF-8 path, a UTF-16 path with UNICODE, or the data with OPENMEMORY; ignored with OPENUSER.
    RESULT createSound(const char* name, uint32_t mode, CREATESOUNDEXINFO* info, Sound** sound);
    RESULT createDSP(DSP_READCALLBACK read, void* userData, DSP** dsp);
    RESULT playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    RESULT playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    RESULT getChannelsPlaying(int* count);

    // Step-locked no-sound output only (after setStepLocked(true)): the mixer thread renders
    // frames into dest (interleaved stereo, may be null) in DSP-buffer blocks while the caller waits.
    RESULT renderFrames(unsigned int frames, float* dest);
    // Makes the no-sound output step-locked (nothing renders until renderFrames); before init.
    RESULT setStepLocked(bool stepLocked);
};

class Sound
{
public:
    RESULT release();
    RESULT getFormat(int* type, int* format, int* channels, int* bits);
    RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    RESULT getLength(unsigned int* length, unsigned int unit);
    RESULT getMode(uint32_t* mode);
    RESULT setMode(uint32_t mode);
    // Locks a byte range of a sample; a range past the end continues at the start (second part).
    RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                unsigned int* len2);
    RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    RESULT getUserData(void** userData);
    RESULT setUserData(void* userData);
    RESULT getMemoryInfo(unsigned int mask, unsigned int eventMask, unsigned int* used, void* details);
};

// A channel handle stays valid until the channel is stopped or ends; afterwards every call gives
// ERR_INVALID_HANDLE (36).
class Channel
{
public:
    RESULT stop();
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT isPlaying(bool* playing);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setFrequency(float frequency);
    RESULT getFrequency(float* frequency);
    RESULT setPan(float pan);
    RESULT setMute(bool mute);
    RESULT setPriority(int priority);
    RESULT setMode(uint32_t mode);
    RESULT getMode(uint32_t* mode);
    RESULT setDelay(int type, unsigned int hi, unsigned int lo);
    RESULT getDelay(int type, unsigned int* hi, unsigned int* lo);
    RESULT setPosition(unsigned int position, unsigned int unit);
    RESULT getPosition(unsigned int* position, unsigned int unit);
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group);
    RESULT getCurrentSound(Sound** sound);
    RESULT setUserData(void* userData);
    RESULT getUserData(void** userData);
    RESULT set3DAttributes(const VECTOR* position, const VECTOR* velocity);
    RESULT get3DAttributes(VECTOR* position, VECTOR* velocity);
    // 0 plays the channel's 2D pan, 1 the pan from where the listener hears it.
    RESULT set3DPanLevel(float level);
    RESULT get3DPanLevel(float* level);
    // Degrees, 0..360: how wide the channel's image spreads between the speakers.
    RESULT set3DSpread(float angle);
    RESULT get3DSpread(float* angle);
    RESULT set3DConeOrientation(const VECTOR* orientation);
    // The frequency factor the last 3D update gave the channel (1 without motion).
    RESULT get3DDopplerFactor(float* factor);
    RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    RESULT set3DDopplerLevel(float level);
    RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
};

class ChannelGroup
{
public:
    RESULT release();
    RESULT addGroup(ChannelGroup* child);
    RESULT getParentGroup(ChannelGroup** parent);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT getName(char* name, int length);
    // Appends the unit to the group's chain (taking it out of any other first); the chain runs
    // its units in the order they were added, over the group's mixed block.
    RESULT addDSP(DSP* dsp);
    RESULT getNumDSPs(int* count);
};

// A DSP unit sits in at most one place: a group's chain or a channel that plays it. remove and
// release return only once no read of the unit runs on the mixer thread, so the caller may free
// what the read uses right afterwards.
class DSP
{
public:
    RESULT release();
    // Takes the unit out of the chain it sits in (a unit in none: OK).
    RESULT remove();
    RESULT setBypass(bool bypass);
    RESULT getBypass(bool* bypass);
    RESULT getUserData(void** userData);
    RESULT setUserData(void* userData);
};
} // namespace FMOD

// Test and tooling hooks of the kit layer.
namespace AudioKit
{
// The next `count` calls of the named operation ("System::init", "Channel::setDelay", ...) fail
// with `result`, after `skip` calls that succeed. MIREL_AUDIO_FAULT="System::init:37" sets one
// at start.
void FailCall(const char* operation, FMOD::RESULT result, int count = 1, int skip = 0);
void ClearFaults();
// While on, every kit call appends its operation name.
void RecordCalls(bool on);
std::vector<std::string> TakeCallLog();
// The number of drivers System::getNumDrivers reports; -1 asks the output library.
void SetDriverCountOverride(int count);
// The speaker mode System::getDriverCaps reports for the driver; -1 gives stereo.
void SetDriverSpeakerModeOverride(int mode);
// Systems initialised afterwards with the no-sound output render only through renderFrames.
void SetStepLockedNoSound(bool on);
// The output rate systems created afterwards start with (0: 44100).
void SetDefaultOutputRate(int rate);
// Samples of a kit format (PCM8/16/24/32 signed little-endian, float) as floats; other formats
// give false and write nothing.
bool ConvertSamplesToFloat(const void* source, int format, size_t samples, float* dest);
// Frames of one capture tick at the rate: rate / 60.
inline unsigned int FramesPerTick(int rate) { return unsigned(rate / 60); }
// Frames of capture tick `tick` (0-based) when every tick lasts `seconds` (MIREL_FRAME_TIME): tick
// k ends at frame round((k + 1) * seconds * rate), so that the capture after n ticks holds the
// sound of n * seconds however the ticks' lengths round.
inline unsigned int FramesOfTick(int rate, double seconds, uint64_t tick)
{
    const double framesPerTick = seconds * double(rate);
    return unsigned(std::llround(double(tick + 1) * framesPerTick) - std::llround(double(tick) * framesPerTick));
}
} // namespace AudioKit
