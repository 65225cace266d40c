/*
 * Wraps one C library stream and remembers its offset, so that positioned access can skip the seek
 * when the stream is already in place. Open comes first and resets the position; Read, Write and
 * WriteAt then move it on by the bytes they transfer. Read and WriteAt seek when the requested
 * offset differs from the remembered one, while Write continues from wherever the stream stands.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
const int kOpenAttempts = 5;
const double kRetryDelaySeconds = 0.2;
}

File::File() : m_Position(0), m_File(nullptr)
{
}

File::~File()
{
    // Owners are meant to call Close, but an early return must not leak the handle.
    if (m_File != nullptr)
        Close();
}

// Any earlier handle is closed first, and since Close clears the path, the new one is stored after
// it. After a failed open the path stays set although IsOpen answers false.
bool File::Open(const std::string& path, int permission, int flags)
{
    Close();
    m_Path = path;
    const int attempts = (flags & kRetryFlag) ? kOpenAttempts : 1;
    // With the retry flag a hopeless open blocks the calling thread for four pauses, about 0.8 s,
    // because the first attempt does not wait. Failure is logged once, after the last attempt.
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(kRetryDelaySeconds);
        m_File = OpenFileWithPermission(path, permission);
        if (m_File != nullptr)
        {
            m_Position = 0;
            if (permission == kAppendPermission)
            {
                // Append mode may place the stream at the end only on the first write.
                std::fseek(m_File, 0, SEEK_END);
                m_Position = static_cast<int32_t>(std::ftell(m_File));
            }
            return true;
        }
    }
    if (!(flags & kSilentFlag))
        ErrorString(std::string("Failed to open file at path: ") + path);
    return false;
}

int File::Read(int offset, void* buffer, int length)
{
    if (m_File == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (offset != m_Position)
    {
        if (std::fseek(m_File, offset, SEEK_SET) != 0)
        {
            m_Position = -1;
            return 0;
        }
        m_Position = offset;
    }
    if (length <= 0)
        return 0;
    const size_t read = std::fread(buffer, 1, static_cast<size_t>(length), m_File);
    // A short read at the end of the file is a success: in a 10-byte file, Read(8, buffer, 4)
    // returns 2 and leaves the position at 10.
    if (read == static_cast<size_t>(length) || !std::ferror(m_File))
    {
        m_Position += static_cast<int32_t>(read);
        return static_cast<int>(read);
    }
    m_Position = -1;
    return 0;
}

bool File::Write(const void* data, int length)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (length < 0)
        return false;
    const size_t written = std::fwrite(data, 1, static_cast<size_t>(length), m_File);
    if (written != static_cast<size_t>(length))
        return false;
    m_Position += length;
    return true;
}

bool File::WriteAt(int offset, const void* data, int length)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (offset != m_Position)
    {
        if (std::fseek(m_File, offset, SEEK_SET) != 0)
        {
            m_Position = -1;
            return false;
        }
        m_Position = offset;
    }
    if (length < 0)
        return false;
    const size_t written = std::fwrite(data, 1, static_cast<size_t>(length), m_File);
    if (written != static_cast<size_t>(length))
    {
        // After a partial write the stream's place is uncertain; -1 differs from every real
        // offset, so the next positioned call seeks again.
        m_Position = -1;
        return false;
    }
    m_Position += length;
    return true;
}

bool File::Close()
{
    if (m_File != nullptr)
    {
        if (std::fclose(m_File) != 0)
            ErrorString(std::string("Closing file ") + m_Path);
    }
    // fclose ends the handle's life even when it reports a failure, so the pointer is dropped
    // either way.
    m_File = nullptr;
    m_Path.clear();
    return true;
}

int File::GetFileDescriptor() const
{
    return m_File ? fileno(m_File) : -1;
}
