/*
 * Packs a rotation curve's key times, values and slopes into three bit vectors and rebuilds the
 * keys from them. CompressQuatCurve writes the vectors in key order; DecompressQuatCurve checks
 * that they agree with the key count before it sizes its buffers, then undoes each step. The
 * number of stored slopes is the only sign of whether separate out slopes were written, so both
 * methods must keep the same layout.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/AnimationClip.h"

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& record)
{
    const AnimationCurveQuat& curve = record.curve;
    const uint32_t count = uint32_t(curve.GetKeyCount());
    m_Path = record.path;
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();

    float first = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        first = std::min(first, curve.GetKey(int(i)).time);
    dynamic_array<uint32_t> times(count, kMemTempAlloc);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Times are cut to whole hundredths, and the cap comes before the cast because converting
        // a double beyond the uint32_t range is undefined. Keys at 0.5 and 1.25 give 50 and 125,
        // stored as 50 and 75.
        const double hundredths = std::max(0.0, double(curve.GetKey(int(i)).time - first) * 100.0);
        const uint32_t c = uint32_t(std::min(hundredths, 4294967295.0));
        // Keys are ascending, so every difference is non-negative.
        times[i] = c >= previous ? c - previous : 0;
        previous = std::max(previous, c);
    }
    m_Times.EncodeIntegers(times.data(), count);

    dynamic_array<Quaternionf> values(count, kMemTempAlloc);
    bool slopesEqual = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& key = curve.GetKey(int(i));
        values[i] = key.value;
        slopesEqual = slopesEqual && key.inSlope == key.outSlope;
    }
    m_Values.EncodeQuaternions(values.data(), count);

    // The in slopes of all keys come first, then all out slopes if any key has the two different:
    // three keys give 12 floats or 24.
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.reserve(size_t(count) * (slopesEqual ? 4 : 8));
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            slopes.push_back(curve.GetKey(int(i)).inSlope[c]);
    if (!slopesEqual)
        for (uint32_t i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c)
                slopes.push_back(curve.GetKey(int(i)).outSlope[c]);
    m_Slopes.EncodeFloats(slopes.data(), uint32_t(slopes.size()), 6);
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& record) const
{
    record.path = m_Path;
    AnimationCurveQuat& curve = record.curve;
    curve.SetPreInfinityInternal(m_PreInfinity);
    curve.SetPostInfinityInternal(m_PostInfinity);
    auto& keys = curve.GetKeys();
    keys.clear();
    const uint32_t count = m_Times.m_NumItems;
    // For 3 keys, 24 slopes mean separate out slopes and 12 mean shared ones. The products are
    // 64-bit so that a huge stored key count cannot wrap to a small one.
    const bool eightSlopes = uint64_t(m_Slopes.m_NumItems) == uint64_t(count) * 8;
    const uint64_t slopeCount = uint64_t(count) * (eightSlopes ? 8 : 4);
    // Every stored vector must hold whole keys; a key count beyond the stored bytes is refused.
    if (!m_Times.IsConsistent(m_Times.m_BitSize) || m_Values.m_NumItems < count || m_Slopes.m_NumItems < slopeCount ||
        !m_Values.IsConsistent(32) || !m_Slopes.IsConsistent(m_Slopes.m_BitSize))
    {
        curve.InvalidateCache();
        return false;
    }
    dynamic_array<uint32_t> times(count, kMemTempAlloc);
    dynamic_array<Quaternionf> values(count, kMemTempAlloc);
    dynamic_array<float> slopes(size_t(slopeCount), kMemTempAlloc);
    m_Times.DecodeIntegers(times.data(), count);
    m_Values.DecodeQuaternions(values.data(), count);
    m_Slopes.DecodeFloats(slopes.data(), uint32_t(slopeCount));
    keys.resize(count);
    // Running total of the differences: 50 and 75 become 50 and 125, which is 0.5 and 1.25
    // seconds.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += times[i];
        auto& key = keys[i];
        key.time = float(double(sum) * 0.01);
        key.value = values[i];
        for (int c = 0; c < 4; ++c)
        {
            key.inSlope[c] = slopes[size_t(i) * 4 + size_t(c)];
            key.outSlope[c] = eightSlopes ? slopes[size_t(count) * 4 + size_t(i) * 4 + size_t(c)] : key.inSlope[c];
        }
    }
    curve.InvalidateCache();
    return true;
}
