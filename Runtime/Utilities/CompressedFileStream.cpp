#include "Runtime/Utilities/CompressedFileStream.h"

#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// One 8 MB dictionary reused across downloads: two streams decoding at once share it in turn,
// the second getting a fresh one.
struct SharedDictionary
{
    Mutex mutex;
    void* buffer = nullptr;
    bool inUse = false;
};

// Never destroyed, so the dictionary stays reachable until the clean-up frees it.
SharedDictionary& GetSharedDictionary()
{
    static SharedDictionary* dictionary = new SharedDictionary();
    return *dictionary;
}

void* LzmaAlloc(void* /*allocator*/, size_t size)
{
    if (size == CompressedFileStream::kSharedDictionarySize)
    {
        SharedDictionary& shared = GetSharedDictionary();
        Mutex::AutoLock lock(shared.mutex);
        if (!shared.inUse)
        {
            if (shared.buffer == nullptr)
                shared.buffer = MIREL_MALLOC_NULL(kMemFile, size);
            if (shared.buffer != nullptr)
            {
                shared.inUse = true;
                return shared.buffer;
            }
        }
    }
    // Quietly null: the SDK reports SZ_ERROR_MEM, which becomes the stream's error.
    return MIREL_MALLOC_NULL(kMemFile, size);
}

void LzmaFree(void* /*allocator*/, void* address)
{
    if (address == nullptr)
        return;
    SharedDictionary& shared = GetSharedDictionary();
    {
        Mutex::AutoLock lock(shared.mutex);
        if (address == shared.buffer)
        {
            shared.inUse = false;
            return;
        }
    }
    MIREL_FREE(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};
}

void CleanupSharedDecompressionDictionary()
{
    SharedDictionary& shared = GetSharedDictionary();
    Mutex::AutoLock lock(shared.mutex);
    if (shared.buffer != nullptr && !shared.inUse)
    {
        MIREL_FREE(kMemFile, shared.buffer);
        shared.buffer = nullptr;
    }
}

CompressedFileStream::CompressedFileStream()
    : m_DecoderAllocated(false), m_Initialised(false), m_TotalSize(0), m_ProcessedSize(0), m_OutputBuffer(nullptr)
{
    LzmaDec_Construct(&m_Decoder);
}

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

void CompressedFileStream::ReleaseDecoder()
{
    if (m_DecoderAllocated)
    {
        LzmaDec_Free(&m_Decoder, &g_LzmaAllocator);
        LzmaDec_Construct(&m_Decoder);
        m_DecoderAllocated = false;
    }
    if (m_OutputBuffer != nullptr)
    {
        MIREL_FREE(kMemFile, m_OutputBuffer);
        m_OutputBuffer = nullptr;
    }
}

void CompressedFileStream::End()
{
    ReleaseDecoder();
}

void CompressedFileStream::ProcessData(const uint8_t* bytes, size_t length)
{
    if (HasError())
        return;

    if (!m_Initialised)
    {
        if (length < kLzmaHeaderSize)
        {
            SetError(Format("Invalid Mirel Web File (LZMA header to short, got %d, needed %d).",
                            static_cast<int>(length), static_cast<int>(kLzmaHeaderSize)));
            return;
        }
        const uint32_t totalSize = uint32_t(bytes[5]) | uint32_t(bytes[6]) << 8 | uint32_t(bytes[7]) << 16 |
                                   uint32_t(bytes[8]) << 24;
        // The dictionary never needs to exceed the output: a dictionary as large as the whole
        // body decodes it identically. Beyond that it is capped, so that a header cannot make
        // us allocate the gigabytes its property bytes and size field may announce; a stream
        // that really refers further back than the cap fails as a decoding error.
        uint8_t properties[LZMA_PROPS_SIZE];
        std::memcpy(properties, bytes, LZMA_PROPS_SIZE);
        const uint32_t announcedDictionary = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 |
                                             uint32_t(properties[3]) << 16 | uint32_t(properties[4]) << 24;
        const uint32_t neededDictionary =
            std::min<uint32_t>(std::max<uint32_t>(totalSize, 1u << 12), kMaxDictionarySize);
        if (announcedDictionary > neededDictionary)
        {
            properties[1] = uint8_t(neededDictionary);
            properties[2] = uint8_t(neededDictionary >> 8);
            properties[3] = uint8_t(neededDictionary >> 16);
            properties[4] = uint8_t(neededDictionary >> 24);
        }
        const SRes result = LzmaDec_Allocate(&m_Decoder, properties, LZMA_PROPS_SIZE, &g_LzmaAllocator);
        if (result != SZ_OK)
        {
            SetError(Format("Invalid Mirel Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                            static_cast<int>(result), bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]));
            return;
        }
        m_DecoderAllocated = true;
        LzmaDec_Init(&m_Decoder);
        m_TotalSize.store(totalSize, std::memory_order_release);
        m_OutputBuffer = static_cast<uint8_t*>(MIREL_MALLOC_NULL(kMemFile, kOutputBufferSize));
        if (m_OutputBuffer == nullptr)
        {
            SetError(Format("Invalid Mirel Web File (Could not allocate decompression buffer of %d bytes).",
                            static_cast<int>(kOutputBufferSize)));
            return;
        }
        bytes += kLzmaHeaderSize;
        length -= kLzmaHeaderSize;
        m_Initialised = true;
    }

    while (length > 0)
    {
        const uint32_t processed = GetProcessedSize();
        const uint32_t remaining = GetTotalSize() - processed;
        // Bytes after the whole announced body (trailing data) are ignored.
        if (remaining == 0)
            break;
        SizeT outputLength = kOutputBufferSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        if (remaining <= kOutputBufferSize)
        {
            outputLength = remaining;
            finish = LZMA_FINISH_END;
        }
        SizeT inputLength = length;
        ELzmaStatus status;
        const SRes result =
            LzmaDec_DecodeToBuf(&m_Decoder, m_OutputBuffer, &outputLength, bytes, &inputLength, finish, &status);
        if (result != SZ_OK)
        {
            SetError("Invalid Mirel Web File (Decompression Failure).");
            return;
        }
        bytes += inputLength;
        length -= inputLength;
        if (outputLength > 0)
        {
            WriteDecompressed(outputLength);
            if (HasError())
                return;
            m_ProcessedSize.store(processed + static_cast<uint32_t>(outputLength), std::memory_order_release);
        }
        // The decoder took nothing and gave nothing: the stream's end marker was reached
        // before the announced size. Stop rather than spin; the length check catches it.
        if (inputLength == 0 && outputLength == 0)
            break;
    }
}
