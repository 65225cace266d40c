// Compressed rotation curves of animation clips and the packed bit vectors they are stored in
// (quantised floats, unsigned integers, unit quaternions in 32 bits). Stand-in for the packed
// vectors of mesh compression, which will own PackedBitVector once meshes land; the stored forms
// here are that format.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/Utilities/dynamic_array.h"

struct QuaternionCurve;

struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    // Float form: count values quantised to bitSize bits over their range.
    void EncodeFloats(const float* values, uint32_t count, int bitSize);
    // False (nothing written) when the stored bits do not cover the items or the bit size is bad.
    bool DecodeFloats(float* out, uint32_t count) const;
    // Integer form: bit size = bits of the largest value.
    void EncodeIntegers(const uint32_t* values, uint32_t count);
    bool DecodeIntegers(uint32_t* out, uint32_t count) const;
    // Quaternion form: 32 bits a quaternion (3-bit header of the largest lane, 9 + 10 + 10 bits).
    void EncodeQuaternions(const Quaternionf* values, uint32_t count);
    bool DecodeQuaternions(Quaternionf* out, uint32_t count) const;

    // True when the bytes hold numItems items of bitSize bits.
    bool IsConsistent(int bitSize) const;

    template<class V> void TransferFloats(V& transfer);
    template<class V> void TransferIntegers(V& transfer);
    template<class V> void TransferQuaternions(V& transfer);
};

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedBitVector m_Times;
    PackedBitVector m_Values;
    PackedBitVector m_Slopes;
    int32_t m_PreInfinity = 2;
    int32_t m_PostInfinity = 2;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr size_t kMinimumStreamSize = 4 + 12 + 8 + 20 + 8;

    // Times go in hundredths of a second from min(0, first key time), as differences.
    void CompressQuatCurve(const QuaternionCurve& curve);
    // False (the curve left empty) when the stored vectors do not describe whole keys.
    bool DecompressQuatCurve(QuaternionCurve& curve) const;

    template<class V>
    void Transfer(V& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        OpenTransferNode(transfer, "m_Times", "PackedBitVector", &m_Times);
        m_Times.TransferIntegers(transfer);
        CloseTransferNode(transfer);
        OpenTransferNode(transfer, "m_Values", "PackedBitVector", &m_Values);
        m_Values.TransferQuaternions(transfer);
        CloseTransferNode(transfer);
        OpenTransferNode(transfer, "m_Slopes", "PackedBitVector", &m_Slopes);
        m_Slopes.TransferFloats(transfer);
        CloseTransferNode(transfer);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

template<class V> void PackedBitVector::TransferFloats(V& transfer)
{
    TransferNamedScalar(transfer, m_NumItems, "m_NumItems", "UInt32");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    TransferNamedScalar(transfer, m_BitSize, "m_BitSize", "UInt8");
    transfer.Align();
}

template<class V> void PackedBitVector::TransferIntegers(V& transfer)
{
    TransferNamedScalar(transfer, m_NumItems, "m_NumItems", "UInt32");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    TransferNamedScalar(transfer, m_BitSize, "m_BitSize", "UInt8");
    transfer.Align();
}

template<class V> void PackedBitVector::TransferQuaternions(V& transfer)
{
    TransferNamedScalar(transfer, m_NumItems, "m_NumItems", "UInt32");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}
