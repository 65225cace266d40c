#pragma once
// A file stream whose body is LZMA-compressed: the body starts with the LZMA SDK's 13-byte
// header (5 property bytes, 64-bit little-endian uncompressed size of which the low 32 bits are
// used); decoded output passes through one 256 KB buffer to WriteDecompressed.

#include "Runtime/Utilities/FileStream.h"

#include <LzmaDec.h>

#include <atomic>

class CompressedFileStream : public FileStream
{
public:
    enum
    {
        kLzmaHeaderSize = 13,
        kOutputBufferSize = 256 * 1024,
        kSharedDictionarySize = 0x800000,
        // The largest dictionary the decoder allocates (the encoder's largest preset).
        kMaxDictionarySize = 64 * 1024 * 1024
    };

    CompressedFileStream();
    ~CompressedFileStream() override;

    void ProcessData(const uint8_t* bytes, size_t length) override;
    // Frees the decoder state and the output buffer.
    void End() override;
    uint32_t GetTotalSize() const override { return m_TotalSize.load(std::memory_order_acquire); }
    uint32_t GetProcessedSize() const override { return m_ProcessedSize.load(std::memory_order_acquire); }

    // Receives the bytes just decoded into the output buffer; they belong at GetProcessedSize().
    // Sets the stream's error when they cannot be kept.
    virtual void WriteDecompressed(size_t length) = 0;

protected:
    const uint8_t* GetOutputBuffer() const { return m_OutputBuffer; }

private:
    void ReleaseDecoder();

    CLzmaDec m_Decoder;
    bool m_DecoderAllocated; // m_Decoder holds SDK allocations
    bool m_Initialised;
    std::atomic<uint32_t> m_TotalSize;
    std::atomic<uint32_t> m_ProcessedSize; // stored (release) after the bytes are in place
    uint8_t* m_OutputBuffer;               // kOutputBufferSize bytes under "File"; owned
};

// Frees the shared 8 MB decompression dictionary (at exit, from the start-up registry's
// clean-up). It must not be in use.
void CleanupSharedDecompressionDictionary();
