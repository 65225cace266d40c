/*
 * Stores decoded output in one block table and lists container files as offset ranges within it.
 */
#include "Runtime/Utilities/CompressedFileStreamMemory.h"

CompressedFileStreamMemory::CompressedFileStreamMemory() : m_Blocks(kMemFile)
{
}

void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // A file whose end lies beyond the decoded bytes is not listed yet.
    if (GetProcessedSize() < end)
        return;
    m_Files.push_back(FileEntry{name, end, m_Blocks.GetBlocks(), m_Blocks.GetBlockCount(), start});
}

void CompressedFileStreamMemory::End()
{
    ParseDirectoryFromBlocks(*this, false);
    CheckBundleCRC(*this);
    CompressedFileStream::End();
}

void CompressedFileStreamMemory::WriteDecompressed(size_t length)
{
    std::string error;
    // The total size is unknown at construction, so allocation waits for the first output.
    if (!m_Blocks.IsAllocated() && !m_Blocks.Allocate(GetTotalSize(), error))
    {
        SetError(error);
        return;
    }
    if (!m_Blocks.Write(GetProcessedSize(), GetOutputBuffer(), length, error))
        SetError(error);
}
