/*
 * Stores a byte stream in equal blocks: a position divided by the block size picks the slot, and
 * the remainder is the offset inside it. Allocate must succeed before Write can store anything,
 * and a null slot means that no data has reached that block. Read works on a bare slot array and
 * count, so it needs no table object.
 */
#include "Runtime/Utilities/StreamBlockTable.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

StreamBlockTable::StreamBlockTable(MemoryLabel label) : m_Blocks(nullptr), m_BlockCount(0), m_Label(label)
{
}

StreamBlockTable::~StreamBlockTable()
{
    if (m_Blocks == nullptr)
        return;
    for (uint32_t i = 0; i < m_BlockCount; ++i)
    {
        if (m_Blocks[i] != nullptr)
            MIREL_FREE(m_Label, m_Blocks[i]);
    }
    MIREL_FREE(m_Label, m_Blocks);
}

bool StreamBlockTable::Allocate(uint64_t totalSize, std::string& error)
{
    // The table is sized once; a second call would lose the first array and its blocks.
    MIREL_ASSERT(m_Blocks == nullptr);
    // The extra slot holds the remainder: 250,000 bytes need 3 slots, while an exact 102,400 gets
    // 2 and an empty body 1.
    const uint64_t count = totalSize / kBlockSize + 1;
    m_Blocks = static_cast<uint8_t**>(MIREL_MALLOC_NULL(m_Label, static_cast<size_t>(count * sizeof(uint8_t*))));
    if (m_Blocks == nullptr)
    {
        error = Format("Could not allocate decompress buffer blocks array (size %d)", static_cast<int>(totalSize));
        PrintfConsole("%s\n", error.c_str());
        return false;
    }
    // Write, Read and the destructor all tell unused slots by null.
    std::memset(m_Blocks, 0, static_cast<size_t>(count * sizeof(uint8_t*)));
    m_BlockCount = static_cast<uint32_t>(count);
    return true;
}

bool StreamBlockTable::Write(uint64_t position, const uint8_t* bytes, size_t length, std::string& error)
{
    // Each pass fills at most the rest of one block: 300 bytes at position 102,300 put 100 into
    // block 0 and 200 at the start of block 1. Parts copied before a failure stay in place.
    while (length > 0)
    {
        const uint64_t index = position / kBlockSize;
        const size_t offset = static_cast<size_t>(position % kBlockSize);
        if (m_Blocks == nullptr || index >= m_BlockCount)
        {
            error = "Invalid Mirel Web File (More data than announced).";
            return false;
        }
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
            if (m_Blocks[index] == nullptr)
            {
                error = Format("Could not allocate small decompress buffer block (size %d)", kBlockSize);
                PrintfConsole("%s\n", error.c_str());
                return false;
            }
        }
        const size_t part = length < kBlockSize - offset ? length : kBlockSize - offset;
        std::memcpy(m_Blocks[index] + offset, bytes, part);
        bytes += part;
        length -= part;
        position += part;
    }
    return true;
}

bool StreamBlockTable::Read(uint8_t* const* blocks, uint32_t blockCount, uint32_t start, uint32_t end, uint8_t* out)
{
    // An empty range succeeds without touching the blocks. On failure, out may already hold the
    // bytes of earlier blocks.
    uint64_t position = start;
    while (position < end)
    {
        const uint64_t index = position / kBlockSize;
        const size_t offset = static_cast<size_t>(position % kBlockSize);
        if (blocks == nullptr || index >= blockCount || blocks[index] == nullptr)
            return false;
        const uint64_t remaining = end - position;
        const size_t part = remaining < kBlockSize - offset ? static_cast<size_t>(remaining) : kBlockSize - offset;
        std::memcpy(out, blocks[index] + offset, part);
        out += part;
        position += part;
    }
    return true;
}
