// PackedBitVector: items packed back to back, least significant bit first, in one byte array:
// quantised floats over their range, unsigned integers of the largest value's width, or unit
// quaternions in 32 bits. Compressed meshes and compressed animation curves are stored in them.
#pragma once

#include <cstdint>

#include "Runtime/Filters/MeshTransferUtility.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/dynamic_array.h"

struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemGeometry);
    uint8_t m_BitSize = 0;

    // Float form: itemsPerChunk x chunkCount floats read from chunks chunkStride bytes apart,
    // quantised to bitSize bits (plus ceil(log2(range)) with adjustBits) over their range.
    void EncodeFloats(const void* source, int itemsPerChunk, int chunkStride, uint32_t chunkCount, int bitSize,
                      bool adjustBits);
    void EncodeFloats(const float* values, uint32_t count, int bitSize)
    {
        EncodeFloats(values, 1, 4, count, bitSize, false);
    }
    // Writes chunkCount chunks (all whole chunks with -1) of itemsPerChunk floats from item
    // firstItem on. False, with nothing written, when the stored bits do not hold those items.
    bool DecodeFloats(void* destination, int itemsPerChunk, int chunkStride, uint32_t firstItem,
                      int64_t chunkCount) const;
    bool DecodeFloats(float* out, uint32_t count) const { return DecodeFloats(out, 1, 4, 0, count); }
    // Integer form: bit size = bits of the largest value.
    void EncodeIntegers(const uint32_t* values, uint32_t count);
    void EncodeIntegers(const uint16_t* values, uint32_t count);
    bool DecodeIntegers(uint32_t* out, uint32_t count) const;
    bool DecodeIntegers(uint16_t* out, uint32_t count) const;
    // Quaternion form: a 3-bit header naming the largest component and its sign, then the others
    // in 9 + 10 + 10 bits.
    void EncodeQuaternions(const Quaternionf* values, uint32_t count);
    bool DecodeQuaternions(Quaternionf* out, uint32_t count) const;

    // True when the bytes hold m_NumItems items of bitSize bits and bitSize is at most 32.
    bool IsConsistent(int bitSize) const;
    // True when the item count is one the stream can stand for: as IsConsistent for items of
    // bitSize bits; items of 0 bits take no bytes (all are the same value), so for them the count
    // must not pass zeroBitLimit, the most items the caller can use.
    bool HoldsItems(int bitSize, uint64_t zeroBitLimit) const
    {
        return IsConsistent(bitSize) && (bitSize > 0 || m_NumItems <= zeroBitLimit);
    }
    bool IsEmpty() const { return m_NumItems == 0; }

    template<class V> void TransferFloats(V& transfer);
    template<class V> void TransferIntegers(V& transfer);
    template<class V> void TransferQuaternions(V& transfer);
};

template<class V> void PackedBitVector::TransferFloats(V& transfer)
{
    TransferUInt32(transfer, m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    TransferNamedScalar(transfer, m_BitSize, "m_BitSize", "UInt8");
    transfer.Align();
}

template<class V> void PackedBitVector::TransferIntegers(V& transfer)
{
    TransferUInt32(transfer, m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    TransferNamedScalar(transfer, m_BitSize, "m_BitSize", "UInt8");
    transfer.Align();
}

template<class V> void PackedBitVector::TransferQuaternions(V& transfer)
{
    TransferUInt32(transfer, m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}
