/*
 * Reads curve values at a clip time from one of two stores: a stream of cubic keys ordered in
 * frames, or a dense table of evenly spaced frames. Streamed sampling walks forward and keeps the
 * latest key of each curve in a cache, so ClipCurveMemory carries state between calls and belongs
 * to one evaluation at a time. Dense sampling keeps no state and blends two neighbouring frames.
 * FindClipConstantFault has to pass before sampling, because the dense reads do not compare their
 * position with the size of the sample array.
 */
#include "Runtime/Animation/motivar/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace
{
// A frame is its time and key count, followed by the keys; a key is a curve index and four cubic
// coefficients.
const uint32_t kFrameHeaderWords = 2, kKeyWords = 5;

float WordAsFloat(uint32_t word)
{
    float f;
    // Copying the bytes reinterprets the word without breaking the aliasing rules.
    std::memcpy(&f, &word, 4);
    return f;
}

float Evaluate(const StreamedCacheKey& key, float time)
{
    // The cubic is in time since the key, so the last coefficient is the value at the key itself.
    // With coefficients 0, 0, 2, 1 and a key at 1, time 1.5 gives 2.
    const float x = time - key.time;
    return ((key.coeff[0] * x + key.coeff[1]) * x + key.coeff[2]) * x + key.coeff[3];
}

// A clip without frames counts as having no curves, which keeps the samplers away from its sample
// array.
uint32_t DenseCurveCount(const DenseClip& clip) { return clip.m_FrameCount > 0 ? clip.m_CurveCount : 0; }
} // namespace

void StreamedClipSeek(const StreamedClip& clip, StreamedClipCache& cache, float time)
{
    // Repeated samples at one time, such as the seven curves of a transform, walk the stream only
    // once.
    if (time == cache.m_LastTime)
        return;
    // Keys can only be applied going forward, so an earlier time replays the stream from its first
    // frame.
    if (time < cache.m_LastTime)
    {
        cache.m_LastTime = -std::numeric_limits<float>::infinity();
        cache.m_Offset = 0;
    }
    const uint32_t* words = clip.data.Get();
    const uint32_t wordCount = clip.dataSize;
    // The stored offset is in bytes, while the walk counts words.
    uint32_t at = cache.m_Offset / 4;
    // A frame that does not fit in the stream ends it: the data is read, never trusted.
    while (at + kFrameHeaderWords <= wordCount)
    {
        const float frameTime = WordAsFloat(words[at]);
        const uint32_t keyCount = words[at + 1];
        // A frame at exactly the requested time is not applied yet, so the preceding key is
        // evaluated up to its end. Dividing the remaining words avoids an overflow in the key
        // count: 12 words from the frame's start leave room for 2 keys.
        if (!(frameTime < time) || keyCount > (wordCount - at - kFrameHeaderWords) / kKeyWords)
            break;
        const uint32_t* key = words + at + kFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            // A key for an unknown curve is skipped, since the cache holds just m_CurveCount
            // entries.
            if (key[0] >= cache.m_CurveCount)
                continue;
            StreamedCacheKey& cached = cache.m_Keys[key[0]];
            cached.time = frameTime;
            for (int c = 0; c < 4; ++c)
                cached.coeff[c] = WordAsFloat(key[1 + c]);
        }
        at += kFrameHeaderWords + keyCount * kKeyWords;
    }
    // The walk stopped at the first frame not applied, and the next later time resumes there.
    cache.m_Offset = at * 4;
    cache.m_LastTime = time;
}

void SampleStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time, float* out, uint32_t outCount)
{
    StreamedClipSeek(clip, cache, time);
    // Entries of out past the clip's curves keep their old values.
    const uint32_t n = std::min(cache.m_CurveCount, outCount);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = Evaluate(cache.m_Keys[i], time);
}

float SampleStreamedClipCurve(const StreamedClip& clip, StreamedClipCache& cache, uint32_t curve, float time)
{
    StreamedClipSeek(clip, cache, time);
    return curve < cache.m_CurveCount ? Evaluate(cache.m_Keys[curve], time) : 0.0f;
}

DenseFramePair DenseClipFramePair(const DenseClip& clip, float time)
{
    // Position is counted in frames: with begin time 1 and rate 4, time 1.625 gives 2.5, so frames
    // 2 and 3 at fraction 0.5. From the last frame on, both indices are the last frame, and the
    // fraction no longer matters.
    const float position = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float integral = 0.0f;
    const float fraction = std::modf(position, &integral);
    const int32_t last = std::max(clip.m_FrameCount - 1, 0);
    // Clamp in float first: a huge position must not overflow the integer conversion.
    const float n = std::min(std::max(integral, -1.0f), float(last));
    DenseFramePair pair;
    pair.first = std::min(std::max(int32_t(n), 0), last);
    pair.second = std::min(std::max(int32_t(n) + 1, 0), last);
    pair.fraction = std::isfinite(fraction) ? fraction : 0.0f;
    return pair;
}

void SampleDenseClip(const DenseClip& clip, float time, float* out, uint32_t outCount)
{
    const uint32_t n = std::min(DenseCurveCount(clip), outCount);
    if (n == 0)
        return;
    const DenseFramePair pair = DenseClipFramePair(clip, time);
    // Samples are stored frame by frame, so the stride is the clip's full curve count even when
    // fewer values are wanted; with 3 curves, frame 2 starts at element 6.
    const float* a = clip.m_SampleArray.Get() + size_t(pair.first) * clip.m_CurveCount;
    const float* b = clip.m_SampleArray.Get() + size_t(pair.second) * clip.m_CurveCount;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = a[i] + (b[i] - a[i]) * pair.fraction;
}

float SampleDenseClipCurve(const DenseClip& clip, uint32_t curve, float time)
{
    // An unknown curve, or any curve of a clip without frames, reads as 0.
    if (curve >= DenseCurveCount(clip))
        return 0.0f;
    const DenseFramePair pair = DenseClipFramePair(clip, time);
    const float a = clip.m_SampleArray[size_t(pair.first) * clip.m_CurveCount + curve];
    const float b = clip.m_SampleArray[size_t(pair.second) * clip.m_CurveCount + curve];
    return a + (b - a) * pair.fraction;
}

void SampleClipCurves(const Clip& clip, ClipCurveMemory& memory, float time, ValueArray& output)
{
    if (IsStreamed(clip))
        SampleStreamedClip(clip.m_StreamedClip, memory.m_Cache, time, output.m_FloatValues.Get(), output.m_FloatCount);
    else
        SampleDenseClip(clip.m_DenseClip, time, output.m_FloatValues.Get(), output.m_FloatCount);
}

// Streamed clips share one cache between single and whole-array sampling, so jumping between times
// costs replays but keeps the two consistent.
float SampleClipCurve(const Clip& clip, ClipCurveMemory& memory, uint32_t curve, float time)
{
    if (IsStreamed(clip))
        return SampleStreamedClipCurve(clip.m_StreamedClip, memory.m_Cache, curve, time);
    return SampleDenseClipCurve(clip.m_DenseClip, curve, time);
}

ClipCurveMemory* CreateClipCurveMemory(const Clip& clip, memory::Allocator& allocator)
{
    ClipCurveMemory* memory = allocator.Construct<ClipCurveMemory>(alignof(ClipCurveMemory));
    if (!memory)
        return nullptr;
    const uint32_t bindingCount = clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount;
    memory->m_Bindings = allocator.ConstructDefaultArray<CurveBinding>(bindingCount, 4);
    StreamedClipCache& cache = memory->m_Cache;
    cache.m_CurveCount = clip.m_StreamedClip.curveCount;
    cache.m_Keys = allocator.ConstructDefaultArray<StreamedCacheKey>(cache.m_CurveCount, 4);
    // Minus infinity lies before any finite time, so the first seek starts walking at the first
    // frame.
    cache.m_LastTime = -std::numeric_limits<float>::infinity();
    cache.m_Offset = 0;
    // A null array is a failure only when its count is not zero.
    if ((bindingCount && !memory->m_Bindings) || (cache.m_CurveCount && !cache.m_Keys))
    {
        DestroyClipCurveMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyClipCurveMemory(ClipCurveMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    allocator.Deallocate(memory->m_Cache.m_Keys);
    allocator.Deallocate(memory->m_Bindings);
    allocator.Deallocate(memory);
}

ClipCurveOutput* CreateClipCurveOutput(const Clip& clip, memory::Allocator& allocator)
{
    ClipCurveOutput* output = allocator.Construct<ClipCurveOutput>(alignof(ClipCurveOutput));
    if (!output)
        return nullptr;
    static const ValueArrayConstant kNoBinding;
    // A clip without a binding gets a value array made from an empty one, so m_Values is still
    // set.
    output->m_Values = CreateValueArray(clip.m_Binding.IsNull() ? kNoBinding : *clip.m_Binding, allocator);
    if (!output->m_Values)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    return output;
}

void DestroyClipCurveOutput(ClipCurveOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    DestroyValueArray(output->m_Values, allocator);
    allocator.Deallocate(output);
}

// Gives the first fault found as a constant string the caller must not free, or null when there is
// none. An index of -1 is valid and means that no curve is bound.
const char* FindClipConstantFault(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (!clip)
        return "the constant has no clip";
    const uint32_t curveCount = clip->GetCurveCount();
    for (int32_t index : constant.m_IndexArray)
        if (index < -1 || index >= int32_t(curveCount))
            return "a human curve index lies past the clip's curves";
    for (uint32_t i = 0; i < constant.m_AdditionalCurveIndexCount; ++i)
    {
        const int32_t index = constant.m_AdditionalCurveIndexArray[i];
        if (index < -1 || index >= int32_t(curveCount))
            return "an additional curve index lies past the clip's curves";
    }
    if (const ValueArrayConstant* binding = clip->m_Binding.Get())
        for (uint32_t i = 0; i < binding->m_Count; ++i)
            if (binding->m_ValueArray[i].m_Index >= curveCount)
                return "a curve binding lies past the clip's curves";
    const DenseClip& dense = clip->m_DenseClip;
    // The product is taken in 64 bits: 70000 frames of 70000 curves would wrap in 32 bits and
    // could pass as a small count.
    if (dense.m_FrameCount > 0 && uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
        return "the dense samples are fewer than frames times curves";
    return nullptr;
}
} // namespace motivar
