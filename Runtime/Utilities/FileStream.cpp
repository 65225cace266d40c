/*
 * Turns the directory at the start of a downloaded body into a list of named byte ranges, and
 * reads or checksums those ranges across the memory blocks that hold them.
 * ParseDirectoryFromBlocks picks the first block of an in-memory stream and hands it to
 * ParseDirectory, which passes valid entries to the subclass through AddFile. The file list and
 * the error text share one recursive lock, so these functions can call each other while holding
 * it.
 */
#include "Runtime/Utilities/FileStream.h"

#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/CompressedFileStreamMemory.h"
#include "Runtime/Utilities/StreamBlockTable.h"
#include "Runtime/Utilities/UncompressedFileStream.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kDirectoryError = "Invalid Mirel Web File (Can't read Directory).";

// Bytes 00 01 90 00 give 0x00019000, which is 102400. The cursor moves only on success, so a false
// result leaves it where it was.
bool ReadBigEndian32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | cursor[3];
    cursor += 4;
    return true;
}

// The casts rely on GetKind naming the real class. Disk-cache kinds yield null, which makes
// ParseDirectoryFromBlocks return true without parsing.
const StreamBlockTable* BlocksOf(const FileStream& stream)
{
    switch (stream.GetKind())
    {
        case FileStream::kCompressedMemory:
            return &static_cast<const CompressedFileStreamMemory&>(stream).GetBlockTable();
        case FileStream::kUncompressedMemory:
            return &static_cast<const UncompressedFileStream&>(stream).GetBlockTable();
        default:
            return nullptr;
    }
}

// Bytes of the body actually held in the blocks (an uncompressed stream drops what exceeds its
// expected size, so its processed count can run ahead of the data).
uint32_t StoredSizeOf(const FileStream& stream)
{
    if (stream.GetKind() == FileStream::kUncompressedMemory)
        return static_cast<const UncompressedFileStream&>(stream).GetStoredSize();
    return stream.GetProcessedSize();
}
}

FileStream::FileStream() : m_ExpectedCRC(0)
{
}

FileStream::~FileStream()
{
}

// The layout is a 32-bit count, then for each entry a zero-terminated name, a 32-bit offset and a
// 32-bit size. Clearing the list first lets the same directory be parsed again as data grows
// without listing files twice, and holding the lock throughout keeps GetFiles from seeing a
// half-built list.
bool FileStream::ParseDirectory(const uint8_t* bytes, size_t length)
{
    Mutex::AutoLock lock(m_Lock);
    m_Files.clear();
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    uint32_t count = 0;
    if (!ReadBigEndian32(cursor, end, count))
    {
        SetError(kDirectoryError);
        return false;
    }
    const uint64_t totalSize = GetTotalSize();
    // No space is reserved from the count: it comes from the download, and every entry must be
    // found in the bytes anyway.
    for (uint32_t i = 0; i < count; ++i)
    {
        // The search is bounded by the bytes left, so a name cut off by the end of the data fails
        // here, as does a count larger than the entries present.
        const uint8_t* terminator = static_cast<const uint8_t*>(std::memchr(cursor, 0, static_cast<size_t>(end - cursor)));
        if (terminator == nullptr)
        {
            SetError(kDirectoryError);
            return false;
        }
        std::string name(reinterpret_cast<const char*>(cursor), static_cast<size_t>(terminator - cursor));
        cursor = terminator + 1;
        uint32_t offset = 0, size = 0;
        if (!ReadBigEndian32(cursor, end, offset) || !ReadBigEndian32(cursor, end, size))
        {
            SetError(kDirectoryError);
            return false;
        }
        // An entry must lie inside the body: the data behind it is read block by block.
        const uint64_t fileEnd = uint64_t(offset) + size;
        // The sum is made in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus size 0x20
        // would become 0x10 and pass. Staying within the 32-bit total size also makes the
        // narrowing cast below lossless.
        if (fileEnd > totalSize)
        {
            SetError(kDirectoryError);
            return false;
        }
        AddFile(name, offset, static_cast<uint32_t>(fileEnd));
    }
    return true;
}

std::vector<FileStream::FileEntry> FileStream::GetFiles() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Files;
}

// Works from the entry alone and takes no lock. The entry's end must not lie before its start,
// which holds for ranges built by ParseDirectory. An empty file succeeds without looking at the
// blocks, and a failed read leaves the output empty rather than partly filled.
bool FileStream::ReadFile(const FileEntry& entry, std::string& bytes)
{
    bytes.resize(entry.end - entry.start);
    if (bytes.empty())
        return true;
    if (!StreamBlockTable::Read(entry.blocks, entry.blockCount, entry.start, entry.end,
                                reinterpret_cast<uint8_t*>(&bytes[0])))
    {
        bytes.clear();
        return false;
    }
    return true;
}

// Returns a copy, since a reference would be used after the lock is released.
std::string FileStream::GetError() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Error;
}

bool FileStream::HasError() const
{
    Mutex::AutoLock lock(m_Lock);
    return !m_Error.empty();
}

void FileStream::SetError(const std::string& error)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Error.empty())
        m_Error = error;
}

void FileStream::ClearError()
{
    Mutex::AutoLock lock(m_Lock);
    m_Error.clear();
}

bool ParseDirectoryFromBlocks(FileStream& stream, bool eraseNewErrors)
{
    const StreamBlockTable* table = BlocksOf(stream);
    // Held across the parse so that an error the decompression thread sets meanwhile is never
    // mistaken for one of ours and erased.
    Mutex::AutoLock lock(stream.GetLock());
    const uint32_t stored = StoredSizeOf(stream);
    if (table == nullptr || stored == 0 || table->GetFirstBlock() == nullptr)
        return true;
    const bool hadError = stream.HasError();
    // The parse needs contiguous memory, so it stays within the first block: with 5000 bytes
    // stored it sees 5000, with 300000 it sees 102400.
    const size_t length = std::min<size_t>(stored, FileStream::kDirectoryLimit);
    const bool parsed = stream.ParseDirectory(table->GetFirstBlock(), length);
    // Only the error text is erased; the caller still gets false for an incomplete directory and
    // can try again when more data has arrived.
    if (!hadError && eraseNewErrors)
        stream.ClearError();
    return parsed;
}

// The running value passes from piece to piece and from file to file, so the result is that of all
// the listed bytes joined together. It starts at all ones and is inverted once, after the last
// file. SetError keeps the first text, so a mismatch does not replace an earlier error.
void CheckBundleCRC(FileStream& stream)
{
    const uint32_t expected = stream.GetExpectedCRC();
    if (expected == 0)
        return;
    uint32_t crc = 0xFFFFFFFFu;
    for (const FileStream::FileEntry& entry : stream.GetFiles())
    {
        if (entry.blocks == nullptr)
            continue;
        uint64_t position = entry.start;
        while (position < entry.end)
        {
            const uint64_t index = position / StreamBlockTable::kBlockSize;
            const size_t offset = static_cast<size_t>(position % StreamBlockTable::kBlockSize);
            // The message for a missing block gives 0 as the computed value, since no checksum was
            // completed.
            if (index >= entry.blockCount || entry.blocks[index] == nullptr)
            {
                // Listed files are complete, so this cannot happen with a sound stream; fail
                // the check rather than read a block that was never written.
                stream.SetError(Format("CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle",
                                       static_cast<unsigned long>(expected), 0ul));
                return;
            }
            // A piece ends at the file's end or the block's end, whichever comes first: a file
            // starting 10 bytes into block 1 takes at most kBlockSize - 10 bytes from it, and the
            // next pass starts at offset 0 of block 2.
            const uint64_t remaining = entry.end - position;
            const size_t part = static_cast<size_t>(
                std::min<uint64_t>(remaining, StreamBlockTable::kBlockSize - offset));
            crc = ComputeCRC32(crc, entry.blocks[index] + offset, part);
            position += part;
        }
    }
    crc ^= 0xFFFFFFFFu;
    if (crc != expected)
        stream.SetError(Format("CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle",
                               static_cast<unsigned long>(expected), static_cast<unsigned long>(crc)));
}
