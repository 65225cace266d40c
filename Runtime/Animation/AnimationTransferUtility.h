// Small transfer helpers of the animation records: scalars stored under an explicit type name
// ("UInt32", "SInt32") that the C++ type alone does not give, and structure nodes.
#pragma once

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

// A structure node in the type tree; the streamed visitors have none (the fields just follow).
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
