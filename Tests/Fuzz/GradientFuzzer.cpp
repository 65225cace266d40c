// Reads a gradient from arbitrary bytes laid out as its stored form (eight packed keys, eight colour
// times, eight alpha times, the two counts, aligned to 4), then evaluates it and builds its evaluation
// cache. A truncated stream leaves the remaining fields as they were, like a reader that stops early.
#include "Runtime/Utilities/Gradient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace
{
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    template<class T>
    void Transfer(T& value, const char*, int = 0)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            if (m_Position + sizeof(T) <= m_Size)
                std::memcpy(&value, m_Data + m_Position, sizeof(T));
            m_Position += sizeof(T);
        }
        else
            value.Transfer(*this);
    }
    void Align() { m_Position = (m_Position + 3) & ~static_cast<size_t>(3); }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    int GetFlags() const { return 0; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Gradient gradient;
    ByteReader reader(data, size);
    gradient.Transfer(reader);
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
