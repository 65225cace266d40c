// Test helper: builds web containers byte by byte (header of format versions 1 to 3, directory,
// file data, raw or LZMA body), so that fixtures are made in the test rather than committed.
// LZMA bodies need the SDK's encoder (LzmaEnc.c, LzFind.c) linked into the test program.
#pragma once

#include <LzmaEnc.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace webcontainer
{
struct File
{
    std::string name;
    std::string data;
};

inline void PutBigEndian32(std::string& out, uint32_t value)
{
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

inline void PutText(std::string& out, const std::string& text)
{
    out += text;
    out += '\0';
}

// Directory (count, then name, offset, size per file; offsets from the body's first byte)
// followed by the files' bytes in order. `ends` receives each file's end offset.
inline std::string BuildBody(const std::vector<File>& files, std::vector<uint32_t>* ends = nullptr)
{
    size_t directorySize = 4;
    for (const File& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::string body;
    PutBigEndian32(body, static_cast<uint32_t>(files.size()));
    uint32_t offset = static_cast<uint32_t>(directorySize);
    for (const File& file : files)
    {
        PutText(body, file.name);
        PutBigEndian32(body, offset);
        PutBigEndian32(body, static_cast<uint32_t>(file.data.size()));
        offset += static_cast<uint32_t>(file.data.size());
        if (ends)
            ends->push_back(offset);
    }
    for (const File& file : files)
        body += file.data;
    return body;
}

// A directory written by hand, for corrupt entries: (name, offset, size) as given.
struct RawEntry
{
    std::string name;
    uint32_t offset;
    uint32_t size;
};

inline std::string BuildDirectory(const std::vector<RawEntry>& entries, uint32_t count)
{
    std::string directory;
    PutBigEndian32(directory, count);
    for (const RawEntry& entry : entries)
    {
        PutText(directory, entry.name);
        PutBigEndian32(directory, entry.offset);
        PutBigEndian32(directory, entry.size);
    }
    return directory;
}

inline void* LzmaTestAlloc(void*, size_t size) { return std::malloc(size); }
inline void LzmaTestFree(void*, void* address) { std::free(address); }

// The SDK's 13-byte header (5 property bytes, 64-bit little-endian size) and the coded data.
inline std::string CompressLzma(const std::string& body, uint32_t dictionarySize = 1u << 16)
{
    ISzAlloc allocator = {LzmaTestAlloc, LzmaTestFree};
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = 5;
    properties.dictSize = dictionarySize;
    std::vector<unsigned char> coded(body.size() + body.size() / 2 + 1024);
    SizeT codedSize = coded.size();
    unsigned char propertyBytes[LZMA_PROPS_SIZE];
    SizeT propertySize = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(coded.data(), &codedSize, reinterpret_cast<const unsigned char*>(body.data()),
                                   body.size(), &properties, propertyBytes, &propertySize, 0, nullptr, &allocator,
                                   &allocator);
    if (result != SZ_OK)
        throw std::runtime_error("LzmaEncode failed");
    std::string out(reinterpret_cast<const char*>(propertyBytes), LZMA_PROPS_SIZE);
    uint64_t size = body.size();
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(size >> (8 * i));
    out.append(reinterpret_cast<const char*>(coded.data()), codedSize);
    return out;
}

struct Header
{
    std::string signature = "MirelRaw";
    uint32_t version = 2;
    std::string firstVersion = "3";
    std::string secondVersion = "4.2.0a1";
    uint32_t sizeField = 0;
    uint32_t levelsNeeded = 1;
    std::vector<std::pair<uint32_t, uint32_t>> levels; // (stored value, end offset in the body)
    uint32_t padding = 0;          // bytes after the last field, inside the header size
    int64_t headerSizeOverride = -1; // written instead of the real size when >= 0
    int64_t completeSizeOverride = -1;
    int64_t levelCountOverride = -1;
};

// The header; `bodySize` completes the complete-size field (version 2 and later).
inline std::string BuildHeader(const Header& header, uint32_t bodySize)
{
    std::string fields;
    PutText(fields, header.signature);
    PutBigEndian32(fields, header.version);
    PutText(fields, header.firstVersion);
    PutText(fields, header.secondVersion);
    PutBigEndian32(fields, header.sizeField);
    const size_t headerSizeAt = fields.size();
    PutBigEndian32(fields, 0); // header size, patched below
    PutBigEndian32(fields, header.levelsNeeded);
    PutBigEndian32(fields, header.levelCountOverride >= 0 ? static_cast<uint32_t>(header.levelCountOverride)
                                                         : static_cast<uint32_t>(header.levels.size()));
    for (const auto& level : header.levels)
    {
        PutBigEndian32(fields, level.first);
        PutBigEndian32(fields, level.second);
    }
    const size_t completeAt = fields.size();
    if (header.version >= 2)
        PutBigEndian32(fields, 0); // complete size, patched below
    if (header.version >= 3)
        PutBigEndian32(fields, 0x5A5A5A5A);
    fields.append(header.padding, '\0');
    const uint32_t headerSize = header.headerSizeOverride >= 0 ? static_cast<uint32_t>(header.headerSizeOverride)
                                                               : static_cast<uint32_t>(fields.size());
    std::string patch;
    PutBigEndian32(patch, headerSize);
    fields.replace(headerSizeAt, 4, patch);
    if (header.version >= 2)
    {
        patch.clear();
        PutBigEndian32(patch, header.completeSizeOverride >= 0 ? static_cast<uint32_t>(header.completeSizeOverride)
                                                               : static_cast<uint32_t>(fields.size() + bodySize));
        fields.replace(completeAt, 4, patch);
    }
    return fields;
}

// A whole container: header followed by the body, LZMA-coded when the signature is "MirelWeb".
// Level end offsets in `header` refer to the uncoded body.
inline std::string BuildContainer(Header header, const std::string& body)
{
    const std::string stored = header.signature == "MirelWeb" ? CompressLzma(body) : body;
    return BuildHeader(header, static_cast<uint32_t>(stored.size())) + stored;
}

// Deterministic filler with little redundancy, so that LZMA output is not tiny.
inline std::string PatternBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}
} // namespace webcontainer
