#pragma once
// LZMA-compressed web container body decoded into memory blocks (kind 0).

#include "Runtime/Utilities/CompressedFileStream.h"
#include "Runtime/Utilities/StreamBlockTable.h"

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    CompressedFileStreamMemory();

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    // Re-reads the directory, checks the CRC, then frees the decoder.
    void End() override;
    int GetKind() const override { return kCompressedMemory; }
    void WriteDecompressed(size_t length) override;

    const StreamBlockTable& GetBlockTable() const { return m_Blocks; }

private:
    StreamBlockTable m_Blocks; // total size / 102400 + 1 slots, blocks under "File"
};
