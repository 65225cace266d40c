// Opens the input as a serialized file, reads every AnimationClip in it and uses each as the
// engine would: its range, every curve evaluated across and beyond its keys, its runtime clip
// constant, and a write of the clip back out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

namespace
{
template<class Records>
void SampleAll(Records& records, float start, float stop)
{
    for (auto& record : records)
        for (int i = 0; i <= 16; ++i)
            (void)record.curve.EvaluateClamp(start - 1.0f + (stop - start + 2.0f) * float(i) / 16.0f);
}

void Exercise(AnimationClip& clip)
{
    const std::pair<float, float> range = clip.GetRange();
    const float start = std::isfinite(range.first) ? range.first : 0.0f;
    const float stop = std::isfinite(range.second) ? range.second : 1.0f;
    for (FloatCurve& record : clip.GetFloatCurves())
        for (int i = 0; i <= 16; ++i)
        {
            const float t = start - 1.0f + (stop - start + 2.0f) * float(i) / 16.0f;
            (void)record.curve.Evaluate(t);
            (void)record.curve.EvaluateWithoutCache(t * 3.0f);
        }
    SampleAll(clip.GetRotationCurves(), start, stop);
    SampleAll(clip.GetPositionCurves(), start, stop);
    SampleAll(clip.GetScaleCurves(), start, stop);
    if (const motivar::ClipMuscleConstant* constant = clip.GetValidMuscleClip())
    {
        const motivar::Clip& data = *constant->m_Clip;
        volatile float sum = 0.0f;
        for (uint32_t i = 0; i < data.m_DenseClip.m_SampleArraySize; ++i)
            sum = sum + data.m_DenseClip.m_SampleArray[i];
        for (uint32_t i = 0; i < data.m_StreamedClip.dataSize; ++i)
            sum = sum + float(data.m_StreamedClip.data[i]);
    }
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(cacher, 0);
    clip.Transfer(transfer);
    transfer.CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzObjectModel();
    ReadEveryFuzzObject(data, size, [](Object& object) {
        if (AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(&object))
            Exercise(*clip);
    });
    return 0;
}
