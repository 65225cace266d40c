// Reads a gradient from arbitrary bytes with the engine's own streamed reader, as a data file's
// object would be read (eight packed keys, eight colour times, eight alpha times, the two counts,
// aligned to 4), then evaluates it and builds its evaluation cache. A truncated stream is marked
// corrupt by the reader, which leaves the remaining fields zero; the counts are still mended.
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Utilities/Gradient.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    static const uint8_t kNoBytes = 0;
    MemoryCacheReader bytes(data ? data : &kNoBytes, size);
    BinaryReadTransfer reader(bytes, 0, size, 0);
    Gradient gradient;
    gradient.Transfer(reader);
    if (!reader.HasFailed())
        FuzzInputAccepted();
    reader.End();
    Check(gradient.m_NumColorKeys >= 2 && gradient.m_NumColorKeys <= Gradient::kMaxKeys);
    Check(gradient.m_NumAlphaKeys >= 2 && gradient.m_NumAlphaKeys <= Gradient::kMaxKeys);

    for (float time : {-1.0f, 0.0f, 0.1f, 0.5f, 0.77f, 1.0f, 2.0f})
        gradient.Evaluate(time);

    GradientEvaluationCache cache;
    Gradient::BuildEvaluationCache(gradient, cache);
    Check(cache.count >= 1 && cache.count <= 16);
    for (int k = 1; k < cache.count; ++k)
        Check(cache.times[k] > cache.times[k - 1]);
    return 0;
}
