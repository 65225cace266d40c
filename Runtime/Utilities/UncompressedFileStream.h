#pragma once
// A web container body stored as is, copied into memory blocks (kind 2).

#include "Runtime/Utilities/FileStream.h"
#include "Runtime/Utilities/StreamBlockTable.h"

#include <atomic>

class UncompressedFileStream : public FileStream
{
public:
    UncompressedFileStream();

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void End() override;
    // Bytes beyond the expected size are logged and dropped.
    void ProcessData(const uint8_t* bytes, size_t length) override;
    int GetKind() const override { return kUncompressedMemory; }
    // The expected size (0 when the header announced none).
    uint32_t GetTotalSize() const override;
    // Every byte received, dropped ones included.
    uint32_t GetProcessedSize() const override;
    // Bytes actually held: the received ones up to the expected size.
    uint32_t GetStoredSize() const;

    // The container's complete size minus its header size; negative when the header announced
    // no complete size (format version 1).
    void SetExpectedSize(int64_t size) { m_ExpectedSize = size; }
    int64_t GetExpectedSize() const { return m_ExpectedSize; }
    const StreamBlockTable& GetBlockTable() const { return m_Blocks; }

private:
    int64_t m_ExpectedSize;
    std::atomic<uint64_t> m_ReceivedSize; // stored (release) after the bytes are in place
    StreamBlockTable m_Blocks;            // expected / 102400 + 1 slots, blocks under "NewDelete"
};
