// Writes and reads single values or records through the streamed visitors, for layout tests.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

// Runs fill(transfer) through a writer and returns the bytes.
template<class Fill>
std::vector<uint8_t> WriteBytes(Fill fill, int options = 0)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, options);
        fill(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Runs read(transfer) over the bytes; returns the end position.
template<class Read>
size_t ReadBytes(const std::vector<uint8_t>& bytes, Read read, int options = 0)
{
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), options);
    read(transfer);
    return transfer.End();
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}
