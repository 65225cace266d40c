// The float mixer and the stream thread. Every block: each started channel adds its sound (a
// sample, a stream's ring, or a DSP's output) into the stereo block, scaled by its volume, its
// groups' volumes up to the master, its pan and, for 3D channels, the rolloff callback; the DSP
// clock then advances by the block. Channel calls are here too, as they change what the mixer reads.
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace AudioKitDetail
{
namespace
{
enum { kStreamChunkFrames = 4096 };

// Reads the channel's sample from `begin` to the block's end; false when it ended.
bool RenderSample(ChannelSlot& slot, const SoundImpl& sound, float* dest, unsigned begin, unsigned frames, float left,
                  float right, double step)
{
    const uint64_t count = sound.frames;
    if (count == 0 || sound.pcm.empty())
        return false;
    const bool loop = (slot.mode & FMOD::LOOP_NORMAL) != 0;
    const int channels = sound.channels;
    const float* pcm = sound.pcm.data();
    double position = slot.position;
    if (step == 1.0 && position == std::floor(position) && position < double(count))
    {
        // At the sound's own rate on a whole frame nothing needs interpolating: copy runs up to
        // the end of the sound, wrapping when it loops.
        size_t index = size_t(position);
        for (unsigned f = begin; f < frames;)
        {
            if (index >= count)
            {
                if (!loop)
                {
                    slot.position = double(index);
                    return false;
                }
                index = 0;
            }
            unsigned run = unsigned(std::min<uint64_t>(frames - f, count - index));
            const float* a = pcm + index * size_t(channels);
            float* out = dest + 2 * size_t(f);
            if (channels == 1)
                for (unsigned i = 0; i < run; ++i)
                {
                    out[2 * i] += a[i] * left;
                    out[2 * i + 1] += a[i] * right;
                }
            else
                for (unsigned i = 0; i < run; ++i)
                {
                    out[2 * i] += a[i * size_t(channels)] * left;
                    out[2 * i + 1] += a[i * size_t(channels) + 1] * right;
                }
            f += run;
            index += run;
        }
        slot.position = double(index);
        return true;
    }
    for (unsigned f = begin; f < frames; ++f)
    {
        if (position >= double(count))
        {
            if (!loop)
            {
                slot.position = position;
                return false;
            }
            position = std::fmod(position, double(count));
        }
        size_t i0 = size_t(position);
        float frac = float(position - double(i0));
        size_t i1 = i0 + 1 < count ? i0 + 1 : (loop ? 0 : i0);
        const float* a = pcm + i0 * size_t(channels);
        const float* b = pcm + i1 * size_t(channels);
        float l = a[0] + (b[0] - a[0]) * frac;
        float r = channels > 1 ? a[1] + (b[1] - a[1]) * frac : l;
        dest[2 * f] += l * left;
        dest[2 * f + 1] += r * right;
        position += step;
    }
    slot.position = position;
    return true;
}

float RingSample(const SoundImpl& sound, size_t frame, int channel)
{
    size_t index = (sound.ringStart + frame) % sound.ringCapacity;
    return sound.ring[index * size_t(sound.channels) + size_t(std::min(channel, sound.channels - 1))];
}

// Reads from the stream's ring and consumes what it passed; false when the stream ended.
bool RenderStream(ChannelSlot& slot, SoundImpl& sound, float* dest, unsigned begin, unsigned frames, float left,
                  float right, double step)
{
    double position = slot.position;
    bool ended = false;
    for (unsigned f = begin; f < frames; ++f)
    {
        size_t i0 = size_t(position);
        if (i0 >= sound.ringCount)
        {
            // Past what is buffered: the end of a non-looping stream, or an underrun (silence).
            ended = sound.sourceEnded && !sound.looping && !sound.busy;
            break;
        }
        float frac = float(position - double(i0));
        size_t i1 = i0 + 1 < sound.ringCount ? i0 + 1 : i0;
        float a0 = RingSample(sound, i0, 0), b0 = RingSample(sound, i1, 0);
        float l = a0 + (b0 - a0) * frac;
        float r = l;
        if (sound.channels > 1)
        {
            float a1 = RingSample(sound, i0, 1), b1 = RingSample(sound, i1, 1);
            r = a1 + (b1 - a1) * frac;
        }
        dest[2 * f] += l * left;
        dest[2 * f + 1] += r * right;
        position += step;
    }
    size_t consumed = std::min(size_t(position), sound.ringCount);
    sound.ringStart = (sound.ringStart + consumed) % sound.ringCapacity;
    sound.ringCount -= consumed;
    sound.consumedFrames += consumed;
    slot.position = position - double(consumed);
    return !ended;
}

float Distance(const FMOD::VECTOR& a, const FMOD::VECTOR& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

void SystemImpl::Mix(float* dest, unsigned frames)
{
    std::fill(dest, dest + size_t(frames) * 2, 0.0f);
    bool streamsConsumed = false;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        ChannelSlot& slot = channels[i];
        if (!slot.inUse || slot.paused)
            continue;
        unsigned begin = 0;
        if (slot.hasDelay)
        {
            if (slot.startClock >= clock + frames)
                continue;
            if (slot.startClock > clock)
                begin = unsigned(slot.startClock - clock);
        }
        float gain = slot.mute ? 0.0f : slot.volume;
        for (GroupImpl* group = slot.group; group; group = group->parent)
            gain *= group->volume;
        if ((slot.mode & FMOD::MODE_3D) && rolloffCallback)
            gain *= rolloffCallback(HandleOf(i), Distance(slot.position3D, listenerPosition));
        float left = gain * (slot.pan > 0.0f ? 1.0f - slot.pan : 1.0f);
        float right = gain * (slot.pan < 0.0f ? 1.0f + slot.pan : 1.0f);
        double step = double(slot.frequency) / double(rate);
        bool alive = true;
        if (slot.dsp)
        {
            if (!slot.dsp->bypass)
            {
                unsigned n = frames - begin;
                scratch.assign(size_t(n) * 4, 0.0f);
                float* in = scratch.data();
                float* out = in + size_t(n) * 2;
                slot.dsp->read(slot.dsp, in, out, n, 2, 2);
                for (unsigned f = 0; f < n; ++f)
                {
                    dest[2 * (begin + f)] += out[2 * f] * left;
                    dest[2 * (begin + f) + 1] += out[2 * f + 1] * right;
                }
            }
        }
        else if (slot.sound && slot.sound->stream)
        {
            alive = RenderStream(slot, *slot.sound, dest, begin, frames, left, right, step);
            streamsConsumed = true;
        }
        else if (slot.sound)
            alive = RenderSample(slot, *slot.sound, dest, begin, frames, left, right, step);
        if (!alive)
            FreeSlot(slot);
    }
    clock += frames;
    if (streamsConsumed)
        streamWake.notify_all();
}

void SystemImpl::WaitForStreams(std::unique_lock<std::recursive_mutex>& lock, unsigned frames)
{
    // Bounded, so that a script reader that never returns cannot hang the frame loop for good.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        bool ready = true;
        for (const ChannelSlot& slot : channels)
        {
            if (!slot.inUse || slot.paused || !slot.sound || !slot.sound->stream)
                continue;
            const SoundImpl& sound = *slot.sound;
            size_t need = size_t(std::ceil(slot.position + double(frames) * double(slot.frequency) / double(rate))) + 2;
            need = std::min(need, sound.ringCapacity);
            if (sound.ringCount < need && !(sound.sourceEnded && !sound.looping && !sound.busy))
                ready = false;
        }
        if (ready || std::chrono::steady_clock::now() >= deadline)
            return;
        streamWake.notify_all();
        streamProgress.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void SystemImpl::StreamThreadMain()
{
    std::unique_lock<std::recursive_mutex> lock(mutex);
    std::vector<uint8_t> native;
    std::vector<float> decoded;
    while (!stopStreams)
    {
        SoundImpl* work = nullptr;
        for (SoundImpl* sound : sounds)
        {
            if (!sound->stream || sound->busy || sound->released)
                continue;
            bool wantsData = !sound->sourceEnded || sound->looping || sound->hasPendingSeek;
            if (wantsData && sound->ringCapacity - sound->ringCount >= kStreamChunkFrames / 4)
            {
                work = sound;
                break;
            }
        }
        if (!work)
        {
            streamProgress.notify_all();
            streamWake.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        SoundImpl& sound = *work;
        sound.busy = true;
        const uint32_t epoch = sound.epoch;
        bool seek = sound.hasPendingSeek || (sound.sourceEnded && sound.looping);
        uint64_t seekTarget = sound.hasPendingSeek ? sound.pendingSeek : 0;
        sound.hasPendingSeek = false;
        if (seek)
        {
            sound.sourceEnded = false;
            sound.sourcePosition = seekTarget;
        }
        size_t chunk = std::min<size_t>(kStreamChunkFrames, sound.ringCapacity - sound.ringCount);
        uint64_t left = sound.frames > sound.sourcePosition ? sound.frames - sound.sourcePosition : 0;
        chunk = size_t(std::min<uint64_t>(chunk, left));
        const int channels = sound.channels;
        lock.unlock();

        // Decoding and the script reader run without the lock.
        size_t got = 0;
        decoded.resize(chunk * size_t(channels));
        if (sound.decoder)
        {
            if (seek)
                sound.decoder->SeekFrame(seekTarget);
            native.resize(chunk * size_t(channels) * size_t(BytesPerSample(sound.format)));
            got = chunk ? sound.decoder->Read(native.data(), chunk) : 0;
            ConvertToFloat(native.data(), sound.format, got * size_t(channels), decoded.data());
        }
        else if (sound.pcmRead)
        {
            if (seek && sound.pcmSetPosition)
                sound.pcmSetPosition(&sound, 0, unsigned(seekTarget), FMOD::TIMEUNIT_PCM);
            if (chunk)
            {
                std::fill(decoded.begin(), decoded.end(), 0.0f);
                sound.pcmRead(&sound, decoded.data(), unsigned(chunk * size_t(channels) * sizeof(float)));
                got = chunk;
            }
        }

        lock.lock();
        sound.busy = false;
        if (sound.released)
        {
            DeleteSound(*this, &sound);
            continue;
        }
        if (epoch != sound.epoch)
            continue;
        for (size_t f = 0; f < got; ++f)
        {
            size_t index = (sound.ringStart + sound.ringCount + f) % sound.ringCapacity;
            std::copy_n(decoded.data() + f * size_t(channels), size_t(channels),
                        sound.ring.data() + index * size_t(channels));
        }
        sound.ringCount += got;
        sound.sourcePosition += got;
        if (got < chunk || sound.sourcePosition >= sound.frames)
            sound.sourceEnded = true;
        streamProgress.notify_all();
    }
}

void ResetStream(SoundImpl& sound, uint64_t frame)
{
    sound.ringStart = 0;
    sound.ringCount = 0;
    sound.consumedFrames = frame;
    sound.sourceEnded = false;
    sound.hasPendingSeek = true;
    sound.pendingSeek = frame;
    ++sound.epoch;
}
} // namespace AudioKitDetail

using namespace AudioKitDetail;

namespace FMOD
{
namespace
{
// Resolves the handle under the system lock for the scope of a channel call.
#define CHANNEL_CALL(name)                                                                         \
    KIT_ENTER(name);                                                                               \
    SystemImpl* system = CurrentSystem();                                                          \
    if (!system)                                                                                   \
        return ERR_INVALID_HANDLE;                                                                 \
    std::lock_guard<std::recursive_mutex> guard(system->mutex);                                    \
    ChannelSlot* slot = system->Resolve(this);                                                     \
    if (!slot)                                                                                     \
        return ERR_INVALID_HANDLE;
} // namespace

RESULT Channel::stop()
{
    CHANNEL_CALL("Channel::stop");
    system->FreeSlot(*slot);
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    CHANNEL_CALL("Channel::setPaused");
    slot->paused = paused;
    if (!paused && slot->sound && slot->sound->stream)
        system->streamWake.notify_all();
    return OK;
}

RESULT Channel::getPaused(bool* paused)
{
    CHANNEL_CALL("Channel::getPaused");
    if (!paused)
        return ERR_INVALID_PARAM;
    *paused = slot->paused;
    return OK;
}

RESULT Channel::isPlaying(bool* playing)
{
    KIT_ENTER("Channel::isPlaying");
    if (!playing)
        return ERR_INVALID_PARAM;
    SystemImpl* system = CurrentSystem();
    *playing = false;
    if (!system)
        return ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(system->mutex);
    if (!system->Resolve(this))
        return ERR_INVALID_HANDLE;
    *playing = true;
    return OK;
}

RESULT Channel::setVolume(float volume)
{
    CHANNEL_CALL("Channel::setVolume");
    slot->volume = std::isfinite(volume) ? std::max(volume, 0.0f) : slot->volume;
    return OK;
}

RESULT Channel::getVolume(float* volume)
{
    CHANNEL_CALL("Channel::getVolume");
    if (!volume)
        return ERR_INVALID_PARAM;
    *volume = slot->volume;
    return OK;
}

RESULT Channel::setFrequency(float frequency)
{
    CHANNEL_CALL("Channel::setFrequency");
    if (!std::isfinite(frequency))
        return ERR_INVALID_PARAM;
    // Backward playback is not supported: a negative rate holds the channel still.
    slot->frequency = std::max(frequency, 0.0f);
    return OK;
}

RESULT Channel::getFrequency(float* frequency)
{
    CHANNEL_CALL("Channel::getFrequency");
    if (!frequency)
        return ERR_INVALID_PARAM;
    *frequency = slot->frequency;
    return OK;
}

RESULT Channel::setPan(float pan)
{
    CHANNEL_CALL("Channel::setPan");
    if (std::isfinite(pan))
        slot->pan = std::min(1.0f, std::max(-1.0f, pan));
    return OK;
}

RESULT Channel::setMute(bool mute)
{
    CHANNEL_CALL("Channel::setMute");
    slot->mute = mute;
    return OK;
}

RESULT Channel::setPriority(int priority)
{
    CHANNEL_CALL("Channel::setPriority");
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    slot->priority = priority;
    return OK;
}

RESULT Channel::setMode(uint32_t mode)
{
    CHANNEL_CALL("Channel::setMode");
    if (mode & (LOOP_OFF | LOOP_NORMAL))
        slot->mode = (slot->mode & ~uint32_t(LOOP_OFF | LOOP_NORMAL)) | (mode & (LOOP_OFF | LOOP_NORMAL));
    if (mode & (MODE_2D | MODE_3D))
        slot->mode = (slot->mode & ~uint32_t(MODE_2D | MODE_3D)) | (mode & (MODE_2D | MODE_3D));
    if (slot->sound && slot->sound->stream)
        slot->sound->looping = (slot->mode & LOOP_NORMAL) != 0;
    return OK;
}

RESULT Channel::getMode(uint32_t* mode)
{
    CHANNEL_CALL("Channel::getMode");
    if (!mode)
        return ERR_INVALID_PARAM;
    *mode = slot->mode;
    return OK;
}

RESULT Channel::setDelay(int type, unsigned int hi, unsigned int lo)
{
    CHANNEL_CALL("Channel::setDelay");
    if (type != DELAYTYPE_DSPCLOCK_START)
        return ERR_INVALID_PARAM;
    slot->hasDelay = true;
    slot->startClock = uint64_t(hi) << 32 | lo;
    return OK;
}

RESULT Channel::getDelay(int type, unsigned int* hi, unsigned int* lo)
{
    CHANNEL_CALL("Channel::getDelay");
    if (type != DELAYTYPE_DSPCLOCK_START)
        return ERR_INVALID_PARAM;
    if (hi)
        *hi = unsigned(slot->startClock >> 32);
    if (lo)
        *lo = unsigned(slot->startClock & 0xFFFFFFFFu);
    return OK;
}

RESULT Channel::setPosition(unsigned int position, unsigned int unit)
{
    CHANNEL_CALL("Channel::setPosition");
    if (!slot->sound)
        return ERR_UNSUPPORTED;
    SoundImpl& sound = *slot->sound;
    uint64_t frame = position;
    if (unit == TIMEUNIT_MS)
        frame = uint64_t(position) * uint64_t(sound.frequency) / 1000;
    else if (unit != TIMEUNIT_PCM)
        return ERR_INVALID_PARAM;
    if (frame > sound.frames)
        return 38; // invalid position
    if (sound.stream)
    {
        // A fresh stream stands at its start already; anything else restarts its reading.
        if (!(frame == 0 && sound.consumedFrames == 0 && !sound.hasPendingSeek && slot->position == 0.0))
            ResetStream(sound, frame);
        slot->position = 0.0;
        system->streamWake.notify_all();
    }
    else
        slot->position = double(frame);
    return OK;
}

RESULT Channel::getPosition(unsigned int* position, unsigned int unit)
{
    CHANNEL_CALL("Channel::getPosition");
    if (!position || unit != TIMEUNIT_PCM)
        return ERR_INVALID_PARAM;
    double frame = slot->position;
    if (slot->sound && slot->sound->stream)
        frame += double(slot->sound->consumedFrames);
    *position = unsigned(frame);
    return OK;
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    CHANNEL_CALL("Channel::setChannelGroup");
    slot->group = group ? static_cast<GroupImpl*>(group) : system->master;
    return OK;
}

RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    CHANNEL_CALL("Channel::getChannelGroup");
    if (!group)
        return ERR_INVALID_PARAM;
    *group = slot->group;
    return OK;
}

RESULT Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_CALL("Channel::getCurrentSound");
    if (!sound)
        return ERR_INVALID_PARAM;
    *sound = slot->sound;
    return OK;
}

RESULT Channel::setUserData(void* userData)
{
    CHANNEL_CALL("Channel::setUserData");
    slot->userData = userData;
    return OK;
}

RESULT Channel::getUserData(void** userData)
{
    CHANNEL_CALL("Channel::getUserData");
    if (!userData)
        return ERR_INVALID_PARAM;
    *userData = slot->userData;
    return OK;
}

RESULT Channel::set3DAttributes(const VECTOR* position, const VECTOR* velocity)
{
    CHANNEL_CALL("Channel::set3DAttributes");
    if (position)
        slot->position3D = *position;
    if (velocity)
        slot->velocity3D = *velocity;
    return OK;
}

RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CHANNEL_CALL("Channel::set3DMinMaxDistance");
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return ERR_INVALID_PARAM;
    slot->minDistance = minDistance;
    slot->maxDistance = maxDistance;
    return OK;
}

RESULT Channel::set3DDopplerLevel(float level)
{
    CHANNEL_CALL("Channel::set3DDopplerLevel");
    if (!(level >= 0.0f && level <= 5.0f))
        return ERR_INVALID_PARAM;
    slot->dopplerLevel = level;
    return OK;
}

RESULT Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    CHANNEL_CALL("Channel::set3DConeSettings");
    if (!(insideAngle >= 0.0f && insideAngle <= outsideAngle && outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return ERR_INVALID_PARAM;
    slot->coneInside = insideAngle;
    slot->coneOutside = outsideAngle;
    slot->coneOutsideVolume = outsideVolume;
    return OK;
}
} // namespace FMOD
