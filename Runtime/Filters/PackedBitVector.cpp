/*
 * Packs floats, unsigned integers and quaternions into a byte array at a given number of bits per
 * item, and unpacks them again. Each encoder sets the item count, sizes a zeroed buffer and
 * appends the items through BitWriter. The decoders check the buffer size first, then read the
 * items back in the same order through BitReader. Nothing here checks which encoder filled a
 * vector, so the caller must pair the calls.
 */
#include "Runtime/Filters/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Items are appended least significant bit first, back to back.
class BitWriter
{
public:
    explicit BitWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}
    // Only sets bits and never clears them, so the buffer must already be zeroed and large enough.
    // Write(5, 3) on a new writer sets bits 0 and 2, and the next item starts at bit 3.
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
    BitReader(const dynamic_array<uint8_t>& data, uint64_t firstBit) : m_Data(data), m_Bit(firstBit) {}
    // Has no bounds check; the decoders call IsConsistent first. A width of 0 returns 0 without
    // touching the data.
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if (m_Data[size_t(m_Bit >> 3)] & (1u << (m_Bit & 7)))
                value |= 1u << i;
        return value;
    }

private:
    const dynamic_array<uint8_t>& m_Data;
    uint64_t m_Bit;
};

uint32_t MaxValue(int bits)
{
    // Shifting a 32-bit value by 32 is undefined, so the full width is handled apart.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

void ResizeZeroed(dynamic_array<uint8_t>& data, uint64_t bits)
{
    // Clearing first makes the resize zero the old bytes too. Sizes round up: 13 bits take 2
    // bytes.
    data.clear();
    data.resize(size_t((bits + 7) / 8), 0);
}

// The width that holds the value: 5 needs 3 bits, 0 needs none.
int BitsOfLargest(uint32_t largest)
{
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    return bits;
}

template<class T>
void EncodeIntegersImpl(PackedBitVector& vector, const T* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    // Empty or all-zero input gives width 0 and no data bytes; decoding then yields zeros.
    const int bits = BitsOfLargest(largest);
    vector.m_NumItems = count;
    vector.m_BitSize = uint8_t(bits);
    ResizeZeroed(vector.m_Data, uint64_t(bits) * count);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

template<class T>
bool DecodeIntegersImpl(const PackedBitVector& vector, T* out, uint32_t count)
{
    // Fewer items than stored may be read. On failure the output is left untouched.
    if (count > vector.m_NumItems || !vector.IsConsistent(vector.m_BitSize))
        return false;
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = T(reader.Read(vector.m_BitSize));
    return true;
}
} // namespace

bool PackedBitVector::IsConsistent(int bitSize) const
{
    // The product is taken in 64 bits so that a large item count cannot wrap and pass. Spare bytes
    // are accepted.
    return bitSize >= 0 && bitSize <= 32 && uint64_t(m_NumItems) * uint64_t(bitSize) <= uint64_t(m_Data.size()) * 8;
}

void PackedBitVector::EncodeFloats(const void* source, int itemsPerChunk, int chunkStride, uint32_t chunkCount,
                                   int bitSize, bool adjustBits)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    auto valueAt = [&](uint32_t chunk, int item) {
        float value;
        std::memcpy(&value, bytes + size_t(chunk) * size_t(chunkStride) + size_t(item) * 4, 4);
        return value;
    };
    float minimum = std::numeric_limits<float>::infinity(), maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float value = valueAt(c, i);
            // One infinity or NaN would otherwise spoil the range for all items.
            if (std::isfinite(value))
            {
                minimum = std::min(minimum, value);
                maximum = std::max(maximum, value);
            }
        }
    // No finite value was found, or there were no items.
    if (minimum > maximum)
        minimum = maximum = 0.0f;
    m_Range = maximum - minimum;
    m_Start = minimum;
    m_NumItems = uint32_t(itemsPerChunk) * chunkCount;
    int bits = bitSize;
    // Widens or narrows the items with the range to keep the step size roughly constant: bitSize 8
    // and range 10 give 8 + 4 = 12 bits. A zero range is left out because its logarithm is
    // infinite.
    if (adjustBits && m_Range > 0.0f)
        bits += int(std::ceil(std::log2(m_Range)));
    m_BitSize = uint8_t(std::clamp(bits, 0, 32));
    ResizeZeroed(m_Data, uint64_t(m_BitSize) * m_NumItems);
    BitWriter writer(m_Data);
    const double scale = m_Range > 0.0f ? 1.0 / double(m_Range) : 0.0;
    const double steps = double(MaxValue(m_BitSize));
    for (uint32_t c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            double t = (double(valueAt(c, i)) - m_Start) * scale;
            // NaN is stored as the minimum; infinities end up at the nearer end of a non-zero
            // range.
            t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
            // Truncates: 5 in the range 0 to 10 at 12 bits becomes 2047 and decodes to about
            // 4.9988.
            writer.Write(uint32_t(t * steps), m_BitSize);
        }
}

bool PackedBitVector::DecodeFloats(void* destination, int itemsPerChunk, int chunkStride, uint32_t firstItem,
                                   int64_t chunkCount) const
{
    if (itemsPerChunk <= 0 || !IsConsistent(m_BitSize))
        return false;
    // A negative count asks for as many whole chunks as the vector holds.
    if (chunkCount < 0)
        chunkCount = m_NumItems / uint32_t(itemsPerChunk);
    if (uint64_t(firstItem) + uint64_t(chunkCount) * uint64_t(itemsPerChunk) > m_NumItems)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    BitReader reader(m_Data, uint64_t(firstItem) * m_BitSize);
    const double steps = double(MaxValue(m_BitSize));
    for (int64_t c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t q = reader.Read(m_BitSize);
            // With no range or no bits, every item decodes to m_Start, which also avoids dividing
            // by zero.
            const float value = m_Range > 0.0f && steps > 0.0 ? float(q / steps * m_Range + m_Start) : m_Start;
            std::memcpy(bytes + size_t(c) * size_t(chunkStride) + size_t(i) * 4, &value, 4);
        }
    return true;
}

void PackedBitVector::EncodeIntegers(const uint32_t* values, uint32_t count)
{
    EncodeIntegersImpl(*this, values, count);
}

void PackedBitVector::EncodeIntegers(const uint16_t* values, uint32_t count)
{
    EncodeIntegersImpl(*this, values, count);
}

bool PackedBitVector::DecodeIntegers(uint32_t* out, uint32_t count) const
{
    return DecodeIntegersImpl(*this, out, count);
}

bool PackedBitVector::DecodeIntegers(uint16_t* out, uint32_t count) const
{
    return DecodeIntegersImpl(*this, out, count);
}

// Expects unit quaternions, since the component of largest magnitude is dropped and rebuilt from
// the length. An item takes 3 + 9 + 10 + 10 = 32 bits.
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
        // The low two bits hold the dropped index, the third its sign.
        writer.Write(uint32_t(largest + (q[largest] < 0.0f ? 4 : 0)), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            // The component after the dropped one, wrapping from 3 to 0, gets 9 bits; the decoder
            // must repeat this choice.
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
    BitReader reader(m_Data, 0);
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
        // Rounding can push the sum above 1, so the root is guarded against a negative argument.
        q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (header & 4)
            q[largest] = -q[largest];
        out[i] = q;
    }
    return true;
}
