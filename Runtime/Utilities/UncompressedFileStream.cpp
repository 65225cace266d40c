/*
 * Stores a web container body that arrives uncompressed. ProcessData copies each run of bytes to
 * the next position in the block table and then publishes the new count, which AddFile and the
 * size getters read. End parses the directory from the blocks before it checks the CRC.
 */
#include "Runtime/Utilities/UncompressedFileStream.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

UncompressedFileStream::UncompressedFileStream() : m_ExpectedSize(0), m_ReceivedSize(0), m_Blocks(kMemNewDelete)
{
}

void UncompressedFileStream::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // A file that ends past the bytes held so far is left out, so a directory parsed during the
    // download lists complete files only.
    if (GetStoredSize() < end)
        return;
    m_Files.push_back(FileEntry{name, end, m_Blocks.GetBlocks(), m_Blocks.GetBlockCount(), start});
}

void UncompressedFileStream::End()
{
    ParseDirectoryFromBlocks(*this, false);
    CheckBundleCRC(*this);
}

uint32_t UncompressedFileStream::GetTotalSize() const
{
    return static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(m_ExpectedSize, 0), UINT32_MAX));
}

uint32_t UncompressedFileStream::GetProcessedSize() const
{
    return static_cast<uint32_t>(std::min<uint64_t>(m_ReceivedSize.load(std::memory_order_acquire), UINT32_MAX));
}

uint32_t UncompressedFileStream::GetStoredSize() const
{
    return std::min(GetProcessedSize(), GetTotalSize());
}

void UncompressedFileStream::ProcessData(const uint8_t* bytes, size_t length)
{
    if (HasError())
        return;
    std::string error;
    if (!m_Blocks.IsAllocated() && !m_Blocks.Allocate(GetTotalSize(), error))
    {
        SetError(error);
        return;
    }
    const uint64_t previous = m_ReceivedSize.load(std::memory_order_relaxed);
    const uint64_t received = previous + length;
    const uint64_t capacity = GetTotalSize();
    size_t keep = length;
    // With 100 bytes expected, 90 received and 25 arriving, keep becomes 10. The next call starts
    // at 115, past the capacity, and keeps 0 instead of wrapping the unsigned subtraction.
    if (static_cast<int64_t>(received) > m_ExpectedSize)
    {
        ErrorString(Format("Processing more than expected, %d < %d", static_cast<int>(received),
                           static_cast<int>(m_ExpectedSize)));
        keep = previous < capacity ? static_cast<size_t>(capacity - previous) : 0;
    }
    if (keep > 0 && !m_Blocks.Write(previous, bytes, keep, error))
    {
        SetError(error);
        return;
    }
    // Dropped bytes count as well, so a body that is too long shows up as a length mismatch at the
    // end.
    m_ReceivedSize.store(received, std::memory_order_release);
}
