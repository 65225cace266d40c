#include "Runtime/Utilities/Gradient.h"

#include <algorithm>

namespace
{
// Counts outside 2..8 never reach the arrays, even in a record that bypassed ValidateKeyCounts.
inline int UsableCount(uint8_t count)
{
    return std::min<int>(std::max<int>(count, 1), Gradient::kMaxKeys);
}

// Interpolates one 8-bit channel with a weight of 0..256 (256 = all of b).
inline uint8_t Blend(uint8_t a, uint8_t b, uint32_t weight)
{
    return static_cast<uint8_t>((a * (256u - weight) + b * weight) >> 8);
}

// Index of the first key at or after t among times[0..count), and the 0..256 weight of that key against
// the previous one. t must already lie within [times[0], times[count-1]].
inline int FindKey(const uint16_t* times, int count, uint32_t t, uint32_t& weight)
{
    int key = 0;
    while (key < count - 1 && times[key] < t)
        ++key;
    weight = 256;
    if (key > 0)
    {
        const uint32_t start = times[key - 1];
        const uint32_t span = times[key] - start;
        // Keys out of order (corrupt data) could give a weight above 256; it is capped so colours stay bytes.
        weight = span == 0 ? 256 : std::min<uint32_t>(((t - start) << 8) / span, 256u);
    }
    return key;
}

// time (already in [0, 1]) as 16-bit fixed point, clamped to the first and last key times.
inline uint32_t ToKeyTime(float time, const uint16_t* times, int count)
{
    uint32_t t = static_cast<uint32_t>(time * 65535.0f + 0.5f);
    return std::min<uint32_t>(std::max<uint32_t>(t, times[0]), times[count - 1]);
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(255, 255, 255, 255);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::ValidateKeyCounts()
{
    if (m_NumColorKeys < 2)
    {
        m_Keys[1].SetUInt32(m_Keys[0].GetUInt32());
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
        m_NumColorKeys = 2;
    }
    else if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;

    if (m_NumAlphaKeys < 2)
    {
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
        m_NumAlphaKeys = 2;
    }
    else if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
}

ColorRGBA32 Gradient::Evaluate(float time) const
{
    // NaN fails both comparisons and is treated as 0.
    time = time > 0.0f ? (time < 1.0f ? time : 1.0f) : 0.0f;

    ColorRGBA32 result;
    const int colorCount = UsableCount(m_NumColorKeys);
    uint32_t weight;
    const uint32_t colorTime = ToKeyTime(time, m_ColorTimes, colorCount);
    const int colorKey = FindKey(m_ColorTimes, colorCount, colorTime, weight);
    const ColorRGBA32& c1 = m_Keys[colorKey];
    const ColorRGBA32& c0 = m_Keys[colorKey > 0 ? colorKey - 1 : 0];
    result.r = Blend(c0.r, c1.r, weight);
    result.g = Blend(c0.g, c1.g, weight);
    result.b = Blend(c0.b, c1.b, weight);

    const int alphaCount = UsableCount(m_NumAlphaKeys);
    const uint32_t alphaTime = ToKeyTime(time, m_AlphaTimes, alphaCount);
    const int alphaKey = FindKey(m_AlphaTimes, alphaCount, alphaTime, weight);
    result.a = Blend(m_Keys[alphaKey > 0 ? alphaKey - 1 : 0].a, m_Keys[alphaKey].a, weight);
    return result;
}

void Gradient::BuildEvaluationCache(const Gradient& gradient, GradientEvaluationCache& cache)
{
    const int colorCount = UsableCount(gradient.m_NumColorKeys);
    const int alphaCount = UsableCount(gradient.m_NumAlphaKeys);

    uint32_t times[2 * kMaxKeys];
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = gradient.m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = gradient.m_AlphaTimes[i];

    // Remove duplicates: a later duplicate takes the current last time and the list shrinks.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count;)
        {
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    std::sort(times, times + count);

    for (int k = 0; k < count; ++k)
    {
        cache.times[k] = times[k];
        cache.colors[k] = gradient.Evaluate(times[k] / 65535.0f).GetUInt32();
        if (k > 0)
        {
            uint32_t span = times[k] - times[k - 1];
            cache.inverseSpans[k] = 0x1000000u / (span == 0 ? 1u : span) + 1u;
        }
    }
    cache.count = count;
}
