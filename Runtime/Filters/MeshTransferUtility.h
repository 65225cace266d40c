// Transfer helpers of the mesh records: scalars stored under an explicit type name ("UInt32",
// "UInt8") that the C++ type alone does not give. The streamed visitors just transfer the value.
#pragma once

#include <type_traits>

#include "Runtime/Serialize/TypeTreeTransfer.h"

template<class V, class T>
void TransferScalarAs(V& transfer, T& value, const char* name, const char* typeName, int metaFlags = 0)
{
    if constexpr (std::is_same<V, TypeTreeTransfer>::value)
    {
        transfer.BeginTransfer(name, typeName, &value, metaFlags);
        transfer.GetCurrent()->m_ByteSize = int(sizeof(T));
        transfer.EndTransfer();
    }
    else
    {
        (void)typeName;
        transfer.Transfer(value, name, metaFlags);
    }
}

template<class V>
void TransferUInt32(V& transfer, uint32_t& value, const char* name, int metaFlags = 0)
{
    TransferScalarAs(transfer, value, name, "UInt32", metaFlags);
}
