#pragma once
// The fixed 102,400-byte blocks that hold a file stream's body in memory. The table is sized
// once from the announced body size, but each block is allocated only when data first reaches
// it: a downloaded header can announce any size, and only bytes that really arrive cost memory.

#include "Runtime/Utilities/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <string>

class StreamBlockTable
{
public:
    enum { kBlockSize = 102400 };

    explicit StreamBlockTable(MemoryLabel label);
    ~StreamBlockTable();
    StreamBlockTable(const StreamBlockTable&) = delete;
    StreamBlockTable& operator=(const StreamBlockTable&) = delete;

    // Sizes the table for a body of totalSize bytes: totalSize / kBlockSize + 1 slots.
    // False (with the reason in error) when the table itself cannot be allocated.
    bool Allocate(uint64_t totalSize, std::string& error);
    bool IsAllocated() const { return m_Blocks != nullptr; }
    // Copies bytes to [position, position + length), allocating blocks as needed. False (with
    // the reason in error) when the range lies outside the table or a block cannot be had.
    bool Write(uint64_t position, const uint8_t* bytes, size_t length, std::string& error);
    // Copies [start, end) out of the blocks; false when a block in the range was never written.
    static bool Read(uint8_t* const* blocks, uint32_t blockCount, uint32_t start, uint32_t end, uint8_t* out);

    uint8_t** GetBlocks() const { return m_Blocks; }
    uint32_t GetBlockCount() const { return m_BlockCount; }
    // The first block, or null before any data arrived.
    const uint8_t* GetFirstBlock() const { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;    // owned; slots stay null until data reaches them
    uint32_t m_BlockCount; // slots in m_Blocks
    MemoryLabel m_Label;
};
