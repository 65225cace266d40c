// The float mixer and the stream thread. Every block: each started channel adds its sound (a
// sample, a stream's ring, or a DSP's output) into its group's block, scaled by its volume and
// pan and, for 3D channels, by the gain, pan and Doppler factor the last 3D update computed on
// the main thread; each group then runs its DSP chain and mixes into its parent at its volume,
// deepest first, up to the master and its own chain; the DSP clock then advances by the block.
// Channel calls are here too, as they change what the mixer reads.
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace AudioKitDetail
{
namespace
{
enum { kStreamChunkFrames = 4096 };

// The block loops, four samples at a time where the processor has the registers for it. Every
// sample still gets the scalar loop's one multiply and one add, in the same order, so a mixed
// sample is the same to the last bit whichever way it was summed.

// out[2i] += mono[i] * left, out[2i + 1] += mono[i] * right.
void AddMonoToStereo(float* out, const float* mono, unsigned count, float left, float right)
{
    unsigned i = 0;
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(left), r = _mm_set1_ps(right);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 a = _mm_loadu_ps(mono + i);
        const __m128 scaledLeft = _mm_mul_ps(a, l);
        const __m128 scaledRight = _mm_mul_ps(a, r);
        float* o = out + 2 * size_t(i);
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(scaledLeft, scaledRight)));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(scaledLeft, scaledRight)));
    }
#endif
    for (; i < count; ++i)
    {
        out[2 * i] += mono[i] * left;
        out[2 * i + 1] += mono[i] * right;
    }
}

// to[k] += from[k] * volume.
void AddScaled(float* to, const float* from, size_t count, float volume)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 v = _mm_set1_ps(volume);
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(to + k, _mm_add_ps(_mm_loadu_ps(to + k), _mm_mul_ps(_mm_loadu_ps(from + k), v)));
#endif
    for (; k < count; ++k)
        to[k] += from[k] * volume;
}

// dest[k] = min(1, max(-1, from[k] * volume)); NaN comes out as -1, as std::max(-1, NaN) gives.
void ScaleAndClip(float* dest, const float* from, size_t count, float volume)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 v = _mm_set1_ps(volume), low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
    for (; k + 4 <= count; k += 4)
    {
        // max(x, -1) is x > -1 ? x : -1 and min(y, 1) is y < 1 ? y : 1: the std::max and std::min
        // below, operand for operand.
        const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(from + k), v);
        _mm_storeu_ps(dest + k, _mm_min_ps(_mm_max_ps(scaled, low), high));
    }
#endif
    for (; k < count; ++k)
        dest[k] = std::min(1.0f, std::max(-1.0f, from[k] * volume));
}

// A node's block starts silent when the first sound reaches it in a block: most nodes (a source's
// unused dry or wet group) get none, and nothing reads a node that nothing reached.
void Activate(MixNode& node)
{
    if (node.active)
        return;
    node.active = true;
    if (!node.buffer.empty())
        std::memset(node.buffer.data(), 0, node.buffer.size() * sizeof(float));
}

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
                AddMonoToStereo(out, a, run, left, right);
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

float Length(const FMOD::VECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Dot(const FMOD::VECTOR& a, const FMOD::VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

FMOD::VECTOR Sub(const FMOD::VECTOR& a, const FMOD::VECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

FMOD::VECTOR Scale(const FMOD::VECTOR& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

FMOD::VECTOR Cross(const FMOD::VECTOR& a, const FMOD::VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The kit's speed of sound in distance units per second (distance factor 1).
const float kSpeedOfSound = 340.0f;

// Constant-power pan: the angle (pan + 1) x pi/4 on a quarter circle, scaled so that the centre
// plays at unity on both sides (left^2 + right^2 = 2 at every pan).
// Worked in double, so that the centre gives exactly 1 and a hard pan exactly 0 on the far side.
void PanGains(float pan, float& left, float& right)
{
    if (pan == 0.0f)
    {
        left = right = 1.0f;
        return;
    }
    double angle = (double(Clamp(pan, -1.0f, 1.0f)) + 1.0) * (3.14159265358979323846 / 4.0);
    double l = 1.41421356237309504880 * std::cos(angle), r = 1.41421356237309504880 * std::sin(angle);
    left = std::fabs(l) < 1e-7 ? 0.0f : float(l);
    right = std::fabs(r) < 1e-7 ? 0.0f : float(r);
}

// The cone's gain for a listener seen at `angle` degrees (full opening) from the cone's axis.
float ConeGain(const ChannelSlot& slot, const FMOD::VECTOR& toListener)
{
    float axisLength = Length(slot.coneOrientation);
    float distance = Length(toListener);
    if (slot.coneInside >= 360.0f || axisLength <= 0.00001f || distance <= 0.00001f)
        return 1.0f;
    float cosine = Clamp(Dot(slot.coneOrientation, toListener) / (axisLength * distance), -1.0f, 1.0f);
    float angle = 2.0f * std::acos(cosine) * (180.0f / 3.14159265359f);
    if (angle <= slot.coneInside)
        return 1.0f;
    if (angle >= slot.coneOutside || slot.coneOutside <= slot.coneInside)
        return slot.coneOutsideVolume;
    float t = (angle - slot.coneInside) / (slot.coneOutside - slot.coneInside);
    return 1.0f + (slot.coneOutsideVolume - 1.0f) * t;
}

} // namespace

void SystemImpl::Update3DChannel(size_t index)
{
    ChannelSlot& slot = channels[index];
    if (!slot.inUse || !(slot.mode & FMOD::MODE_3D))
        return;
    FMOD::VECTOR relative = Sub(slot.position3D, listenerPosition);
    float distance = Length(relative);
    float gain = 1.0f;
    if (rolloffCallback)
        gain = rolloffCallback(HandleOf(index), distance);
    else
    {
        // Without a callback: inverse distance, clamped to the channel's min and max distance.
        float clamped = Clamp(distance, slot.minDistance, slot.maxDistance);
        gain = clamped > 0.0f ? slot.minDistance / clamped : 1.0f;
    }
    // The callback may have stopped the channel through the kit.
    if (!slot.inUse)
        return;
    if (!std::isfinite(gain))
        gain = 0.0f;
    gain = Clamp(gain, 0.0f, 1.0f) * ConeGain(slot, Scale(relative, -1.0f));

    float pan3D = 0.0f;
    FMOD::VECTOR right = Cross(listenerUp, listenerForward);
    float rightLength = Length(right);
    if (distance > 0.00001f && rightLength > 0.00001f)
        pan3D = Clamp(Dot(relative, right) / (distance * rightLength), -1.0f, 1.0f);
    // Spread widens the image towards both speakers: 180 degrees plays it in the middle, 360
    // mirrors it.
    pan3D *= std::cos(slot.spread * (3.14159265359f / 360.0f));
    float pan = slot.panLevel * pan3D + (1.0f - slot.panLevel) * slot.pan;

    float doppler = 1.0f;
    float scale = dopplerScale * slot.dopplerLevel;
    if (scale > 0.0f && distance > 0.00001f)
    {
        FMOD::VECTOR direction = Scale(relative, 1.0f / distance);
        const float limit = kSpeedOfSound * 0.9f;
        float towardsSource = Clamp(Dot(listenerVelocity, direction) * scale, -limit, limit);
        float awayFromListener = Clamp(Dot(slot.velocity3D, direction) * scale, -limit, limit);
        doppler = (kSpeedOfSound + towardsSource) / (kSpeedOfSound + awayFromListener);
    }
    slot.gain3D = gain;
    slot.pan3D = pan;
    slot.doppler = doppler;
    slot.has3DResult = true;
}

void SystemImpl::Update3DChannels()
{
    for (size_t i = 0; i < channels.size(); ++i)
        Update3DChannel(i);
}

void SystemImpl::DetachDsp(DspImpl& dsp)
{
    if (!dsp.group)
        return;
    std::vector<DspImpl*>& chain = dsp.group->dsps;
    chain.erase(std::remove(chain.begin(), chain.end(), &dsp), chain.end());
    dsp.group = nullptr;
}

namespace
{
// Runs a node's chain over its block in place: each unit reads the previous one's output.
void RunChain(MixNode& node, std::vector<float>& scratch, unsigned frames)
{
    for (DspImpl* dsp : node.chain)
    {
        scratch.assign(size_t(frames) * 2, 0.0f);
        dsp->read(dsp, node.buffer.data(), scratch.data(), frames, 2, 2);
        std::copy(scratch.begin(), scratch.end(), node.buffer.begin());
    }
}
} // namespace

// A block in three steps. Planning (lock held): the group tree is copied into nodes, samples and
// streams are mixed into them, the units to read are counted as held, and the clock advances.
// Reading (lock free): channel units and chains run and the nodes mix up to the master, touching
// only the plan. Handing back (lock held): the held units are released again, so that a
// DSP::release waiting for them returns. A unit read outside the lock thus stays alive, and no
// main-thread call waits on a script's read.
void SystemImpl::Mix(std::unique_lock<std::recursive_mutex>& lock, float* dest, unsigned frames)
{
    const size_t samples = size_t(frames) * 2;

    // Planning. Groups mix into their parents deepest first; the master comes last.
    mixOrder.assign(groups.begin(), groups.end());
    for (GroupImpl* group : mixOrder)
    {
        group->depth = 0;
        for (GroupImpl* walk = group->parent; walk && walk != master; walk = walk->parent)
            ++group->depth;
    }
    std::stable_sort(mixOrder.begin(), mixOrder.end(),
                     [](const GroupImpl* a, const GroupImpl* b) { return a->depth > b->depth; });
    const size_t masterIndex = mixOrder.size();
    for (size_t i = 0; i < mixOrder.size(); ++i)
        mixOrder[i]->mixIndex = i;
    master->mixIndex = masterIndex;
    mixNodes.resize(masterIndex + 1);
    mixHeld.clear();
    mixVoices.clear();
    auto hold = [&](DspImpl* dsp) {
        ++dsp->pendingReads;
        mixHeld.push_back(dsp);
    };
    auto plan = [&](GroupImpl& group, MixNode& node) {
        // The buffer keeps its capacity: after the first blocks nothing is allocated here. It is
        // cleared when something reaches it (Activate).
        node.buffer.resize(samples);
        node.active = false;
        node.volume = group.volume;
        node.parent = group.parent ? group.parent->mixIndex : masterIndex;
        node.chain.clear();
        for (DspImpl* dsp : group.dsps)
            if (!dsp->bypass && dsp->read)
            {
                node.chain.push_back(dsp);
                hold(dsp);
            }
    };
    for (size_t i = 0; i < mixOrder.size(); ++i)
        plan(*mixOrder[i], mixNodes[i]);
    plan(*master, mixNodes[masterIndex]);
    mixNodes[masterIndex].parent = masterIndex;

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
        const size_t targetIndex = slot.group ? slot.group->mixIndex : masterIndex;
        MixNode& target = mixNodes[targetIndex];
        Activate(target);
        float* out = target.buffer.data();
        const bool is3D = (slot.mode & FMOD::MODE_3D) != 0;
        float gain = slot.mute ? 0.0f : slot.volume;
        float pan = slot.pan;
        double step = double(slot.frequency) / double(rate);
        if (is3D && slot.has3DResult)
        {
            gain *= slot.gain3D;
            pan = slot.pan3D;
            step *= double(slot.doppler);
        }
        float left = 1.0f, right = 1.0f;
        PanGains(pan, left, right);
        left *= gain;
        right *= gain;
        bool alive = true;
        if (slot.dsp)
        {
            if (!slot.dsp->bypass && slot.dsp->read)
            {
                mixVoices.push_back(MixDspVoice{slot.dsp, targetIndex, begin, left, right});
                hold(slot.dsp);
            }
        }
        else if (slot.sound && slot.sound->stream)
        {
            alive = RenderStream(slot, *slot.sound, out, begin, frames, left, right, step);
            streamsConsumed = true;
        }
        else if (slot.sound)
            alive = RenderSample(slot, *slot.sound, out, begin, frames, left, right, step);
        if (!alive)
            FreeSlot(slot);
    }
    clock += frames;
    if (streamsConsumed)
        streamWake.notify_all();

    // Reading, without the lock when units read: a script's read must not hold up a main-thread
    // kit call. A block with nothing to read only sums buffers of its own plan, and keeping the
    // lock keeps a second block from starting on the same plan meanwhile.
    const bool readsUnits = !mixHeld.empty();
    if (readsUnits)
    {
        mixingThread = std::this_thread::get_id();
        lock.unlock();
    }
    for (const MixDspVoice& voice : mixVoices)
    {
        const unsigned n = frames - voice.begin;
        scratch.assign(size_t(n) * 4, 0.0f);
        float* in = scratch.data();
        float* generated = in + size_t(n) * 2;
        voice.dsp->read(voice.dsp, in, generated, n, 2, 2);
        float* out = mixNodes[voice.node].buffer.data();
        for (unsigned f = 0; f < n; ++f)
        {
            out[2 * (voice.begin + f)] += generated[2 * f] * voice.left;
            out[2 * (voice.begin + f) + 1] += generated[2 * f + 1] * voice.right;
        }
    }
    for (size_t i = 0; i < masterIndex; ++i)
    {
        MixNode& node = mixNodes[i];
        if (!node.active)
            continue;
        RunChain(node, chainScratch, frames);
        MixNode& parent = mixNodes[node.parent];
        Activate(parent);
        AddScaled(parent.buffer.data(), node.buffer.data(), samples, node.volume);
    }
    // The master's chain runs on every block: a unit there may generate sound of its own.
    MixNode& masterNode = mixNodes[masterIndex];
    Activate(masterNode);
    RunChain(masterNode, chainScratch, frames);
    const float masterVolume = masterNode.volume;
    const float* from = masterNode.buffer.data();
    // What leaves the mixer is full scale at most: sources that add up past it are clipped here
    // rather than wrapped or distorted by the device's own conversion.
    ScaleAndClip(dest, from, samples, masterVolume);

    // Handing back.
    if (!readsUnits)
        return;
    lock.lock();
    mixingThread = std::thread::id();
    for (DspImpl* dsp : mixHeld)
        if (--dsp->pendingReads == 0 && dsp->releasePending)
            delete dsp;
    mixHeld.clear();
    mixVoices.clear();
    dspIdle.notify_all();
}

bool SystemImpl::WaitForDspReads(std::unique_lock<std::recursive_mutex>& lock, DspImpl& dsp)
{
    if (dsp.pendingReads == 0)
        return true;
    if (mixingThread == std::this_thread::get_id())
        return false;
    dspIdle.wait(lock, [&] { return dsp.pendingReads == 0; });
    return true;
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
    system->PublishSlot(size_t(slot - system->channels.data()));
    // A 3D channel that starts before any 3D update gets its gains now, not at unity.
    if (!paused && !slot->has3DResult)
        system->Update3DChannel(size_t(slot - system->channels.data()));
    if (!paused && slot->sound && slot->sound->stream)
        system->streamWake.notify_all();
    return OK;
}

// These two answer from the published slot word without the lock: sources ask them of every
// channel each frame, and a pool's free-source search asks them of every pooled source.
RESULT Channel::getPaused(bool* paused)
{
    KIT_ENTER("Channel::getPaused");
    SystemImpl* system = CurrentSystem();
    bool state = false;
    if (!system || !system->ReadSlotState(this, state))
        return ERR_INVALID_HANDLE;
    if (!paused)
        return ERR_INVALID_PARAM;
    *paused = state;
    return OK;
}

RESULT Channel::isPlaying(bool* playing)
{
    KIT_ENTER("Channel::isPlaying");
    if (!playing)
        return ERR_INVALID_PARAM;
    SystemImpl* system = CurrentSystem();
    *playing = false;
    bool paused = false;
    if (!system || !system->ReadSlotState(this, paused))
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

RESULT Channel::get3DAttributes(VECTOR* position, VECTOR* velocity)
{
    CHANNEL_CALL("Channel::get3DAttributes");
    if (position)
        *position = slot->position3D;
    if (velocity)
        *velocity = slot->velocity3D;
    return OK;
}

RESULT Channel::set3DPanLevel(float level)
{
    CHANNEL_CALL("Channel::set3DPanLevel");
    if (!(level >= 0.0f && level <= 1.0f))
        return ERR_INVALID_PARAM;
    slot->panLevel = level;
    return OK;
}

RESULT Channel::get3DPanLevel(float* level)
{
    CHANNEL_CALL("Channel::get3DPanLevel");
    if (!level)
        return ERR_INVALID_PARAM;
    *level = slot->panLevel;
    return OK;
}

RESULT Channel::set3DSpread(float angle)
{
    CHANNEL_CALL("Channel::set3DSpread");
    if (!(angle >= 0.0f && angle <= 360.0f))
        return ERR_INVALID_PARAM;
    slot->spread = angle;
    return OK;
}

RESULT Channel::get3DSpread(float* angle)
{
    CHANNEL_CALL("Channel::get3DSpread");
    if (!angle)
        return ERR_INVALID_PARAM;
    *angle = slot->spread;
    return OK;
}

RESULT Channel::set3DConeOrientation(const VECTOR* orientation)
{
    CHANNEL_CALL("Channel::set3DConeOrientation");
    if (!orientation)
        return ERR_INVALID_PARAM;
    slot->coneOrientation = *orientation;
    return OK;
}

RESULT Channel::get3DDopplerFactor(float* factor)
{
    CHANNEL_CALL("Channel::get3DDopplerFactor");
    if (!factor)
        return ERR_INVALID_PARAM;
    *factor = slot->doppler;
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
