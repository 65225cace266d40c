// Compressed rotation curves of animation clips, stored in the mesh library's packed bit vectors:
// key times as integer differences, values as 32-bit quaternions, slopes as 6-bit floats.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/Filters/PackedBitVector.h"
#include "Runtime/Utilities/dynamic_array.h"

struct QuaternionCurve;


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
