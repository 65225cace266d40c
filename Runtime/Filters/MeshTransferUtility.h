// Transfer helpers of the mesh and animation records: scalars stored under an explicit type name
// ("UInt32", "UInt8") that the C++ type alone does not give, and structure nodes of the type tree.
// The streamed visitors just transfer the value and have no nodes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/TypeTreeTransfer.h"

template<class V, class T>
void TransferNamedScalar(V& transfer, T& value, const char* name, const char* typeName, int metaFlags = 0)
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
    TransferNamedScalar(transfer, value, name, "UInt32", metaFlags);
}

template<class V>
void OpenTransferNode(V& transfer, const char* name, const char* typeName, const void* data)
{
    if constexpr (std::is_same<V, TypeTreeTransfer>::value)
        transfer.BeginTransfer(name, typeName, data, 0);
    else
        (void)transfer, (void)name, (void)typeName, (void)data;
}

template<class V>
void CloseTransferNode(V& transfer)
{
    if constexpr (std::is_same<V, TypeTreeTransfer>::value)
        transfer.EndTransfer();
    else
        (void)transfer;
}
