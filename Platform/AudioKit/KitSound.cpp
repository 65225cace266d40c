// Sounds: creation from memory, a file range or user callbacks, as a whole decoded sample or as a
// stream, and the sample calls (format, length, lock/unlock).
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <new>

namespace AudioKitDetail
{
namespace
{
// No single sample may take more than this (the whole clip is decoded at creation).
const uint64_t kMaxSampleBytes = uint64_t(512) << 20;
// Counted in frames, so InitStreamRing allocates this many times the channel count: 32768 floats
// for a stereo stream.
const size_t kStreamRingFrames = 16384;
// The most frames asked of a user callback in one call while a whole sample is filled; a
// 10000-frame sound is read as 4096, 4096 and 1808.
const size_t kUserFillFrames = 4096;

// The path of a UNICODE name: UTF-16 code units up to a zero unit, as UTF-8.
std::string Utf16ToUtf8(const char* name)
{
    std::string out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
    for (size_t i = 0;; i += 2)
    {
        // Units are put together from single bytes, low byte first, so the name needs no two-byte
        // alignment and the host byte order does not matter. There is no length limit: the name
        // must end in a zero unit.
        uint32_t unit = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8;
        if (unit == 0)
            break;
        uint32_t code = unit;
        if (unit >= 0xD800 && unit < 0xDC00)
        {
            uint32_t low = uint32_t(p[i + 2]) | uint32_t(p[i + 3]) << 8;
            // A high surrogate with no low one after it ends the conversion, and the text so far
            // is returned. A terminator right after the high surrogate lands here too, so nothing
            // past it is read.
            if (low < 0xDC00 || low >= 0xE000)
                break;
            // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0
            // 9F 98 80. The extra step of i skips the low unit already used.
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (code < 0x80)
            out += char(code);
        else if (code < 0x800)
        {
            // The shift binds tighter than the OR: 0xE9 becomes 0xC0 | 3 = C3, then 0x80 | 0x29 =
            // A9.
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        else
        {
            out += char(0xF0 | code >> 18);
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The object is built in place in KitAlloc memory, so it must end with an explicit destructor call
// and KitFree, as in DeleteSound, never with delete. Returns null when the allocation fails.
SoundImpl* NewSound()
{
    void* memory = KitAlloc(sizeof(SoundImpl));
    return memory ? new (memory) SoundImpl() : nullptr;
}

// Brings the float copy in pcm up to date with a byte range of native. It counts single channel
// values, not frames: with 2-byte samples, 40 bytes from byte 100 convert values 50 to 69. The end
// is clamped to pcm's size, so pcm must be sized before the first call or nothing is converted.
void RefreshFloats(SoundImpl& sound, size_t firstByte, size_t byteCount)
{
    size_t width = size_t(BytesPerSample(sound.format));
    if (width == 0)
        return;
    size_t first = firstByte / width;
    size_t last = std::min((firstByte + byteCount) / width, sound.pcm.size());
    if (last > first)
        ConvertToFloat(sound.native.data() + first * width, sound.format, last - first, sound.pcm.data() + first);
}

// The channel count must be set before this call, since it sizes the ring.
void InitStreamRing(SoundImpl& sound)
{
    sound.stream = true;
    sound.ringCapacity = kStreamRingFrames;
    sound.ring.assign(kStreamRingFrames * size_t(sound.channels), 0.0f);
}

FMOD::RESULT CreateUserSound(uint32_t mode, const FMOD::CREATESOUNDEXINFO& info, SoundImpl& sound)
{
    // A zero width is refused below because the frame count is found by dividing by it. The
    // channel range is checked before the count is cast to unsigned for the same division.
    int width = BytesPerSample(info.format);
    if (info.numchannels < 1 || info.numchannels > 16 || info.defaultfrequency <= 0 || width == 0 ||
        !info.pcmreadcallback)
        return FMOD::ERR_INVALID_PARAM;
    sound.type = FMOD::SOUND_TYPE_USER;
    sound.format = info.format;
    sound.channels = info.numchannels;
    sound.bits = width * 8;
    sound.frequency = float(info.defaultfrequency);
    // The length is in bytes and a trailing part of a frame is dropped: 1003 bytes of 2-byte
    // stereo make 250 frames. The buffer is sized from this count, so the callback is never asked
    // for the odd bytes.
    sound.frames = info.length / (unsigned(width) * unsigned(info.numchannels));
    sound.pcmRead = info.pcmreadcallback;
    sound.pcmSetPosition = info.pcmsetposcallback;
    if (sound.frames == 0)
        return FMOD::ERR_INVALID_PARAM;
    if (mode & FMOD::CREATESTREAM)
    {
        // The ring holds floats: user streams are read as float.
        if (info.format != FMOD::SOUND_FORMAT_PCMFLOAT)
            return FMOD::ERR_FORMAT;
        InitStreamRing(sound);
        return FMOD::OK;
    }
    // Computed in 64 bits and checked before anything is allocated. Streams returned earlier, so
    // the limit does not apply to them.
    uint64_t bytes = sound.frames * uint64_t(width) * uint64_t(sound.channels);
    if (bytes > kMaxSampleBytes)
        return FMOD::ERR_MEMORY;
    sound.native.assign(size_t(bytes), 0);
    // A sample is filled once, at creation, in pieces.
    size_t frameBytes = size_t(width) * size_t(sound.channels);
    for (uint64_t frame = 0; frame < sound.frames; frame += kUserFillFrames)
    {
        size_t n = size_t(std::min<uint64_t>(kUserFillFrames, sound.frames - frame));
        // The callback gets the sound before the creating call has returned it. Its format fields
        // and user data are already set, so it can query them.
        sound.pcmRead(&sound, sound.native.data() + frame * frameBytes, unsigned(n * frameBytes));
    }
    sound.pcm.assign(size_t(sound.frames) * size_t(sound.channels), 0.0f);
    RefreshFloats(sound, 0, sound.native.size());
    return FMOD::OK;
}

FMOD::RESULT CreateDecodedSound(uint32_t mode, const char* name, const FMOD::CREATESOUNDEXINFO* info, SoundImpl& sound)
{
    int suggested = info ? info->suggestedsoundtype : 0;
    if (suggested == FMOD::SOUND_TYPE_GCADPCM || suggested == FMOD::SOUND_TYPE_XMA ||
        suggested == FMOD::SOUND_TYPE_AUDIOQUEUE)
        return FMOD::ERR_FORMAT;
    std::unique_ptr<ByteSource> source;
    if (mode & (FMOD::OPENMEMORY | FMOD::OPENMEMORY_POINT))
    {
        // In the memory modes name points at the data itself, not at a path, so the size can only
        // come from info.
        if (!info || info->length == 0 || !name)
            return FMOD::ERR_INVALID_PARAM;
        source = MakeMemorySource(reinterpret_cast<const uint8_t*>(name), info->length);
    }
    else
    {
        if (!name)
            return FMOD::ERR_INVALID_PARAM;
        std::string path = (mode & FMOD::UNICODE) ? Utf16ToUtf8(name) : std::string(name);
        // Without info, both the offset and the length are passed as 0.
        source = MakeFileSource(path, info ? info->fileoffset : 0, info ? info->length : 0);
        if (!source)
            return FMOD::ERR_FILE_NOTFOUND;
    }
    std::unique_ptr<Decoder> decoder;
    FMOD::RESULT result = OpenDecoder(std::move(source), suggested, decoder);
    if (result != FMOD::OK)
        return result;
    // The format is copied out before the decoder is moved into a stream; InitStreamRing also
    // needs the channel count.
    sound.type = decoder->type;
    sound.format = decoder->format;
    sound.channels = decoder->channels;
    sound.bits = BytesPerSample(decoder->format) * 8;
    sound.frequency = float(decoder->rate);
    sound.frames = decoder->frames;
    if (sound.frames == 0)
        return FMOD::ERR_FILE_BAD;
    if (mode & FMOD::CREATESTREAM)
    {
        // A stream keeps its decoder for later reads and leaves native and pcm empty. For a
        // sample, the decoder is destroyed when this function returns.
        sound.decoder = std::move(decoder);
        InitStreamRing(sound);
        return FMOD::OK;
    }
    uint64_t frameBytes = uint64_t(BytesPerSample(sound.format)) * uint64_t(sound.channels);
    // The frame count is what the decoder reports, before any data is read, so the limit is
    // applied ahead of the allocation. At 4 bytes a frame it allows 134217728 frames.
    if (sound.frames * frameBytes > kMaxSampleBytes)
        return FMOD::ERR_MEMORY;
    sound.native.assign(size_t(sound.frames * frameBytes), 0);
    size_t got = decoder->Read(sound.native.data(), size_t(sound.frames));
    // A file shorter than its header says keeps what it holds.
    if (got == 0)
        return FMOD::ERR_FILE_BAD;
    // The count and the buffer shrink together, so getLength, lock and the float copy agree on the
    // decoded part alone.
    sound.frames = got;
    sound.native.resize(size_t(got * frameBytes));
    sound.pcm.assign(size_t(got) * size_t(sound.channels), 0.0f);
    RefreshFloats(sound, 0, sound.native.size());
    return FMOD::OK;
}
} // namespace

FMOD::RESULT CreateSoundImpl(SystemImpl&, const char* name, uint32_t mode, FMOD::CREATESOUNDEXINFO* info,
                             SoundImpl** out)
{
    *out = nullptr;
    // A caller built with a different layout of the structure is turned away before any other
    // field is read.
    if (info && info->cbsize != int(sizeof(FMOD::CREATESOUNDEXINFO)))
        return FMOD::ERR_INVALID_PARAM;
    SoundImpl* sound = NewSound();
    if (!sound)
        return FMOD::ERR_MEMORY;
    // UNICODE describes only the name, so it is not kept with the sound. CreateDecodedSound still
    // gets the unstripped mode, which it needs to read the path.
    sound->mode = mode & ~uint32_t(FMOD::UNICODE);
    if (!(sound->mode & (FMOD::LOOP_OFF | FMOD::LOOP_NORMAL)))
        sound->mode |= FMOD::LOOP_OFF;
    if (!(sound->mode & (FMOD::MODE_2D | FMOD::MODE_3D)))
        sound->mode |= FMOD::MODE_2D;
    // Set before creation, because a user callback may run during it and ask for this pointer.
    if (info)
        sound->userData = info->userdata;
    FMOD::RESULT result;
    if (mode & FMOD::OPENUSER)
        result = info ? CreateUserSound(mode, *info, *sound) : FMOD::ERR_INVALID_PARAM;
    else
        result = CreateDecodedSound(mode, name, info, *sound);
    if (result != FMOD::OK)
    {
        // On failure the half-made sound is destroyed here and *out stays null, so the caller has
        // nothing to release.
        sound->~SoundImpl();
        KitFree(sound);
        return result;
    }
    *out = sound;
    return FMOD::OK;
}

// Only destroys and frees. The sound must already be out of the system's list and its channels,
// which Sound::release sees to first.
void DeleteSound(SystemImpl&, SoundImpl* sound)
{
    sound->~SoundImpl();
    KitFree(sound);
}
} // namespace AudioKitDetail

using namespace AudioKitDetail;

namespace FMOD
{
namespace
{
SoundImpl& Impl(Sound* sound) { return *static_cast<SoundImpl*>(sound); }
} // namespace

RESULT Sound::release()
{
    KIT_ENTER("Sound::release");
    SystemImpl* system = CurrentSystem();
    if (!system)
        return ERR_INVALID_HANDLE;
    std::unique_lock<std::recursive_mutex> lock(system->mutex);
    SoundImpl* sound = &Impl(this);
    // The handle is only compared with the listed pointers, not dereferenced, so one that was
    // already released gives an error instead of a read of freed memory.
    auto found = std::find(system->sounds.begin(), system->sounds.end(), sound);
    if (found == system->sounds.end())
        return ERR_INVALID_HANDLE;
    // Channels playing the sound are freed first; otherwise their slots would keep a pointer to a
    // deleted sound.
    for (ChannelSlot& slot : system->channels)
        if (slot.inUse && slot.sound == sound)
            system->FreeSlot(slot);
    system->sounds.erase(found);
    // The stream thread may be reading for it outside the lock, from memory (or through a reader)
    // that the caller frees as soon as this returns: wait for that read to end. Out of the list,
    // the sound gets no further read. Only a reader releasing its own sound on the stream thread
    // cannot wait; the thread deletes the sound when its read returns.
    if (sound->busy && std::this_thread::get_id() == system->streamThread.get_id())
    {
        sound->released = true;
        return OK;
    }
    // Waiting gives up the lock so the stream thread can take it and finish. The 5 ms limit makes
    // the flag get rechecked even if a notification is missed.
    while (sound->busy)
        system->streamProgress.wait_for(lock, std::chrono::milliseconds(5));
    DeleteSound(*system, sound);
    return OK;
}

RESULT Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    KIT_ENTER("Sound::getFormat");
    SoundImpl& s = Impl(this);
    if (type)
        *type = s.type;
    if (format)
        *format = s.format;
    if (channels)
        *channels = s.channels;
    if (bits)
        *bits = s.bits;
    return OK;
}

RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    // Only the frequency belongs to the sound; the other defaults are fixed. Null outputs are
    // skipped.
    KIT_ENTER("Sound::getDefaults");
    if (frequency)
        *frequency = Impl(this).frequency;
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = 128;
    return OK;
}

RESULT Sound::getLength(unsigned int* length, unsigned int unit)
{
    KIT_ENTER("Sound::getLength");
    if (!length)
        return ERR_INVALID_PARAM;
    SoundImpl& s = Impl(this);
    switch (unit)
    {
    // The division drops fractions: 66150 frames at 44100 give 1500 ms. The floor of 1 keeps a
    // tiny or zero frequency from dividing by zero.
    case TIMEUNIT_MS: *length = unsigned(s.frames * 1000 / uint64_t(std::max(1.0f, s.frequency))); return OK;
    case TIMEUNIT_PCM: *length = unsigned(s.frames); return OK;
    case TIMEUNIT_PCMBYTES: *length = unsigned(s.frames * uint64_t(s.channels) * uint64_t(s.bits / 8)); return OK;
    default: return ERR_INVALID_PARAM;
    }
}

RESULT Sound::getMode(uint32_t* mode)
{
    KIT_ENTER("Sound::getMode");
    if (!mode)
        return ERR_INVALID_PARAM;
    *mode = Impl(this).mode;
    return OK;
}

RESULT Sound::setMode(uint32_t mode)
{
    KIT_ENTER("Sound::setMode");
    SoundImpl& s = Impl(this);
    // Only the defaults a channel starts with change; how the sound was made stays.
    if (mode & (LOOP_OFF | LOOP_NORMAL))
        s.mode = (s.mode & ~uint32_t(LOOP_OFF | LOOP_NORMAL)) | (mode & (LOOP_OFF | LOOP_NORMAL));
    // The two groups change independently: a mode with only LOOP_NORMAL leaves the 2D or 3D choice
    // as it was.
    if (mode & (MODE_2D | MODE_3D))
        s.mode = (s.mode & ~uint32_t(MODE_2D | MODE_3D)) | (mode & (MODE_2D | MODE_3D));
    return OK;
}

RESULT Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                   unsigned int* len2)
{
    KIT_ENTER("Sound::lock");
    SoundImpl& s = Impl(this);
    if (!ptr1 || !ptr2 || !len1 || !len2)
        return ERR_INVALID_PARAM;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    // A stream has no whole decoded buffer to hand out.
    if (s.stream)
        return ERR_UNSUPPORTED;
    // Offsets and lengths are in bytes of native. With 1000 bytes, offset 900 and length 300 give
    // 100 bytes in the first region and 200 in the second. An offset at or past the end is
    // refused, not wrapped.
    size_t size = s.native.size();
    if (offset >= size || length == 0)
        return ERR_INVALID_PARAM;
    *ptr1 = s.native.data() + offset;
    *len1 = unsigned(std::min<size_t>(length, size - offset));
    if (length > *len1)
    {
        // The rest continues at the start of the sound, never more than the whole sound.
        *ptr2 = s.native.data();
        *len2 = unsigned(std::min<size_t>(length - *len1, size));
    }
    return OK;
}

RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    KIT_ENTER("Sound::unlock");
    SoundImpl& s = Impl(this);
    SystemImpl* system = CurrentSystem();
    if (!system || s.stream)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(system->mutex);
    const uint8_t* base = s.native.data();
    // Writes made through lock reach the float copy only here. Null or empty regions are skipped,
    // so the results of a lock that did not wrap can be passed back as they are.
    for (auto region : {std::make_pair(ptr1, len1), std::make_pair(ptr2, len2)})
    {
        const uint8_t* p = static_cast<const uint8_t*>(region.first);
        if (!p || region.second == 0)
            continue;
        // Each region is checked just before its conversion, so a bad second region returns an
        // error with the first already converted.
        if (p < base || p + region.second > base + s.native.size())
            return ERR_INVALID_PARAM;
        RefreshFloats(s, size_t(p - base), region.second);
    }
    return OK;
}

RESULT Sound::getUserData(void** userData)
{
    KIT_ENTER("Sound::getUserData");
    if (!userData)
        return ERR_INVALID_PARAM;
    *userData = Impl(this).userData;
    return OK;
}

RESULT Sound::setUserData(void* userData)
{
    KIT_ENTER("Sound::setUserData");
    Impl(this).userData = userData;
    return OK;
}

RESULT Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* used, void*)
{
    KIT_ENTER("Sound::getMemoryInfo");
    SoundImpl& s = Impl(this);
    // Counts the object and its sample buffers, not the decoder. A 1000-frame stereo sample with
    // 2-byte values adds 4000 native and 8000 float bytes.
    if (used)
        *used = unsigned(sizeof(SoundImpl) + s.native.size() + (s.pcm.size() + s.ring.size()) * sizeof(float));
    return OK;
}
} // namespace FMOD
