#pragma once
// A C library file with a remembered position, for sequential and positioned reads and writes.
// Belongs to one thread at a time; the destructor closes a handle that is still open.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class File
{
public:
    enum OpenFlags
    {
        kSilentFlag = 1, // no log entry when opening fails
        kRetryFlag = 2   // five attempts, 0.2 s apart
    };

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Permission as in FilePermission (FileUtilities.h).
    bool Open(const std::string& path, int permission, int flags = 0);
    // Bytes read; 0 on failure (a failed seek or read error sets the position to -1).
    int Read(int offset, void* buffer, int length);
    bool Write(const void* data, int length);
    bool WriteAt(int offset, const void* data, int length);
    bool Close();

    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }
    bool IsOpen() const { return m_File != nullptr; }
    // The open handle's descriptor (for flock), -1 when closed.
    int GetFileDescriptor() const;

private:
    int32_t m_Position; // offset of the next sequential access; -1 after a failed seek, read or write
    std::string m_Path; // as given to Open
    FILE* m_File;       // null when closed; owned
};
