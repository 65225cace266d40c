#pragma once
// Base of the streams that receive the body of a web container piece by piece and turn it into
// named files in memory. The body starts with a directory (big-endian numbers); the file list is
// re-read as data grows, so that files become usable before the download ends.

#include "Runtime/Utilities/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileStream
{
public:
    enum Kind
    {
        kCompressedMemory = 0,
        kCompressedDiskCache = 1,
        kUncompressedMemory = 2,
        kUncompressedDiskCache = 3
    };
    // The directory must lie within the first block of the body.
    enum { kDirectoryLimit = 102400 };

    struct FileEntry
    {
        std::string name;
        uint32_t end;         // offset one past the file's last byte, from the body's first byte
        uint8_t* const* blocks; // the stream's block table, or null
        uint32_t blockCount;  // slots of the block table
        uint32_t start;       // offset of the file's first byte
    };

    FileStream();
    // Only files whose bytes are complete are listed (memory variants).
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;
    virtual ~FileStream();
    // Called once when the whole body has been fed or the stream is stopped.
    virtual void End() = 0;
    virtual void ProcessData(const uint8_t* bytes, size_t length) = 0;
    virtual int GetKind() const = 0;
    // The body's size when complete (decompressed size for compressed bodies).
    virtual uint32_t GetTotalSize() const = 0;
    // Bytes of the (decompressed) body processed so far. Safe to read from any thread.
    virtual uint32_t GetProcessedSize() const = 0;

    // Rebuilds the file list from a directory at the start of bytes. Every entry must fit
    // within the body's total size. False, with the error set, when the directory does not fit
    // in length or an entry is invalid; entries added before the failure stay.
    bool ParseDirectory(const uint8_t* bytes, size_t length);

    // A copy of the file list, taken under the lock.
    std::vector<FileEntry> GetFiles() const;
    // Copies a listed file's bytes; false when they are not all held.
    static bool ReadFile(const FileEntry& entry, std::string& bytes);

    std::string GetError() const;
    bool HasError() const;
    // The first error stays: later ones are ignored.
    void SetError(const std::string& error);
    void ClearError();
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    // Recursive; guards the file list and the error text.
    Mutex& GetLock() const { return m_Lock; }

protected:
    std::vector<FileEntry> m_Files; // guarded by m_Lock

private:
    std::string m_Error;    // empty: no error; guarded by m_Lock
    uint32_t m_ExpectedCRC; // 0: no check
    mutable Mutex m_Lock;
};

// Parses the directory of an in-memory stream from its first block (min(processed, 102400)
// bytes). True when no data has arrived yet. With eraseNewErrors, an error the parse produces on
// a stream that had none is erased again: during a download an incomplete directory is normal.
bool ParseDirectoryFromBlocks(FileStream& stream, bool eraseNewErrors);

// With a non-zero expected CRC: the CRC-32 of every listed file's bytes in directory order
// (not the directory itself); a mismatch sets "CRC Mismatch. Expected %lx, got %lx. ...".
void CheckBundleCRC(FileStream& stream);
