#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/AnimationClip.h"

namespace
{
// Items are appended least significant bit first, back to back.
class BitWriter
{
public:
    explicit BitWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if (value & (1u << i))
                m_Data[m_Bit >> 3] |= uint8_t(1u << (m_Bit & 7));
    }

private:
    dynamic_array<uint8_t>& m_Data;
    size_t m_Bit = 0;
};

class BitReader
{
public:
    explicit BitReader(const dynamic_array<uint8_t>& data) : m_Data(data) {}
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if (m_Data[m_Bit >> 3] & (1u << (m_Bit & 7)))
                value |= 1u << i;
        return value;
    }

private:
    const dynamic_array<uint8_t>& m_Data;
    size_t m_Bit = 0;
};

uint32_t MaxValue(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

void ResizeZeroed(dynamic_array<uint8_t>& data, uint64_t bits)
{
    data.clear();
    data.resize(size_t((bits + 7) / 8), 0);
}
} // namespace

bool PackedBitVector::IsConsistent(int bitSize) const
{
    return bitSize >= 0 && bitSize <= 32 && uint64_t(m_NumItems) * uint64_t(bitSize) <= uint64_t(m_Data.size()) * 8;
}

void PackedBitVector::EncodeFloats(const float* values, uint32_t count, int bitSize)
{
    float minimum = std::numeric_limits<float>::infinity(), maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
        if (std::isfinite(values[i]))
        {
            minimum = std::min(minimum, values[i]);
            maximum = std::max(maximum, values[i]);
        }
    if (minimum > maximum)
        minimum = maximum = 0.0f;
    m_Range = maximum - minimum;
    m_Start = minimum;
    m_NumItems = count;
    m_BitSize = uint8_t(std::clamp(bitSize, 0, 32));
    ResizeZeroed(m_Data, uint64_t(m_BitSize) * count);
    BitWriter writer(m_Data);
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float t = (values[i] - m_Start) * scale;
        t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        writer.Write(uint32_t(double(t) * MaxValue(m_BitSize)), m_BitSize);
    }
}

bool PackedBitVector::DecodeFloats(float* out, uint32_t count) const
{
    if (count > m_NumItems || !IsConsistent(m_BitSize))
        return false;
    BitReader reader(m_Data);
    const double denominator = MaxValue(m_BitSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t q = reader.Read(m_BitSize);
        out[i] = m_Range > 0.0f && denominator > 0.0 ? float(q / denominator * m_Range + m_Start) : m_Start;
    }
    return true;
}

void PackedBitVector::EncodeIntegers(const uint32_t* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    m_NumItems = count;
    m_BitSize = uint8_t(bits);
    ResizeZeroed(m_Data, uint64_t(bits) * count);
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

bool PackedBitVector::DecodeIntegers(uint32_t* out, uint32_t count) const
{
    if (count > m_NumItems || !IsConsistent(m_BitSize))
        return false;
    BitReader reader(m_Data);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = reader.Read(m_BitSize);
    return true;
}

void PackedBitVector::EncodeQuaternions(const Quaternionf* values, uint32_t count)
{
    m_NumItems = count;
    ResizeZeroed(m_Data, uint64_t(32) * count);
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Quaternionf& q = values[i];
        int largest = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[largest]))
                largest = c;
        writer.Write(uint32_t(largest + (q[largest] < 0.0f ? 4 : 0)), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            const float t = std::clamp((q[c] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(uint32_t(t * float(MaxValue(bits))), bits);
        }
    }
}

bool PackedBitVector::DecodeQuaternions(Quaternionf* out, uint32_t count) const
{
    if (count > m_NumItems || !IsConsistent(32))
        return false;
    BitReader reader(m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t header = reader.Read(3);
        const int largest = int(header & 3);
        Quaternionf q(0, 0, 0, 0);
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            q[c] = float(reader.Read(bits)) / (float(MaxValue(bits)) * 0.5f) - 1.0f;
            sum += q[c] * q[c];
        }
        q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (header & 4)
            q[largest] = -q[largest];
        out[i] = q;
    }
    return true;
}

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
