// Feeds one input as a whole downloaded web container: header, then the body in two pieces
// through the matching in-memory file stream, with the directory re-read mid-way (as the
// per-frame update does) and at the end; every listed file is read back out of the blocks.
#include "Runtime/Utilities/CompressedFileStreamMemory.h"
#include "Runtime/Utilities/UncompressedFileStream.h"
#include "Runtime/Utilities/WebStream.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();

    WebStreamHeader header;
    if (WebStream::ParseHeader(header, data, data + size) != WebStream::kHeaderComplete)
        return 0;
    if (header.headerSize > size)
        __builtin_trap(); // a complete header lies within the bytes it was parsed from
    FuzzInputAccepted();
    const uint8_t* body = data + header.headerSize;
    const size_t bodySize = size - header.headerSize;

    std::unique_ptr<FileStream> stream;
    if (header.compressed)
    {
        stream.reset(new CompressedFileStreamMemory());
    }
    else
    {
        UncompressedFileStream* uncompressed = new UncompressedFileStream();
        uncompressed->SetExpectedSize(int64_t(header.completeSize) - int64_t(header.headerSize));
        stream.reset(uncompressed);
    }
    const size_t firstPiece = bodySize / 2 < 13 ? bodySize : bodySize / 2;
    stream->ProcessData(body, firstPiece);
    ParseDirectoryFromBlocks(*stream, true);
    stream->ProcessData(body + firstPiece, bodySize - firstPiece);
    stream->End();

    std::string bytes;
    for (const FileStream::FileEntry& entry : stream->GetFiles())
    {
        if (entry.start > entry.end || entry.end > stream->GetTotalSize())
            __builtin_trap();
        FileStream::ReadFile(entry, bytes);
    }
    return 0;
}
