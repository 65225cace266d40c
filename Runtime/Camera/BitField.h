// BitField: 32 layer bits stored under their own type name ("BitField", one "UInt32" child
// "m_Bits"); the layer masks of cameras and lights.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/TypeTreeTransfer.h"

struct BitField
{
    uint32_t m_Bits = 0;

    BitField() = default;
    explicit BitField(uint32_t bits) : m_Bits(bits) {}

    static const char* GetTypeString() { return "BitField"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The type tree names the field "UInt32", which the C++ type alone would call "unsigned int".
        if constexpr (std::is_same<TransferFunction, TypeTreeTransfer>::value)
        {
            transfer.BeginTransfer("m_Bits", "UInt32", &m_Bits, 0);
            transfer.GetCurrent()->m_ByteSize = int(sizeof(m_Bits));
            transfer.EndTransfer();
        }
        else
            transfer.Transfer(m_Bits, "m_Bits");
    }
};
