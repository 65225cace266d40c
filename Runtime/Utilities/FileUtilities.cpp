/*
 * Offers whole-file reads and writes, existence tests, folder listing, recursive deletion and a
 * lock probe on top of the C library and POSIX. Relative paths are joined to a mutex-guarded
 * current directory just before the system call, so a change to that directory affects later calls
 * with the same relative path. DeleteRecursively is the exception: it uses its path as given, and
 * DeleteFileOrDirectory makes it absolute beforehand.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Written at start-up and cleared at exit, but read from any thread: guard the text so that a
// late reader never sees a half-assigned string.
// Both live until the process ends and are never destroyed: the player's clean-up runs from an
// exit handler, after the destructors of statics created later than that handler's registration.
Mutex& CurrentDirectoryMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::string& CurrentDirectoryText()
{
    static std::string* text = new std::string();
    return *text;
}

// stat follows symbolic links, so a link to a folder counts as a folder in the tests below, unlike
// in DeleteRecursively. The status is filled only on success, which is why callers check the
// result before reading the mode.
bool StatPath(const std::string& path, struct stat& status)
{
    return ::stat(MakeAbsolutePath(path).c_str(), &status) == 0;
}

bool EndsWithIgnoringCase(const char* name, size_t length, const char* suffix)
{
    // For "a.TMP" and ".tmp" the comparison starts at index 5 - 4 = 1. The length test keeps that
    // subtraction from wrapping below zero.
    const size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength)
        return false;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLower(name[length - suffixLength + i]) != ToLower(suffix[i]))
            return false;
    }
    return true;
}
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(GetCurrentDirectory(), path);
}

std::string GetCurrentDirectory()
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    return CurrentDirectoryText();
}

void SetCurrentDirectory(const std::string& path)
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    CurrentDirectoryText() = path;
}

void ClearCurrentDirectory()
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    CurrentDirectoryText().clear();
}

// The modes differ in what they do to the file: "wb" creates it or empties an existing one, "r+b"
// needs it to exist and keeps its contents, and "ab" creates it if needed and writes at the end.
const char* FilePermissionMode(int permission)
{
    switch (permission)
    {
        case kWritePermission: return "wb";
        case kReadWritePermission: return "r+b";
        case kAppendPermission: return "ab";
        default: return "rb";
    }
}

FILE* OpenFileWithPermission(const std::string& path, int permission)
{
    return std::fopen(MakeAbsolutePath(path).c_str(), FilePermissionMode(permission));
}

bool ReadFromFile(const std::string& path, void* buffer, int /*unused*/, size_t length)
{
    FILE* file = OpenFileWithPermission(path, kReadPermission);
    if (file == nullptr)
        return false;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long size = std::ftell(file);
        // The size is checked before reading, so a file that is too short leaves the buffer
        // untouched. With 10 bytes in the file, a length of 4 reads the first four, and a length
        // of 11 fails.
        if (size >= 0 && static_cast<size_t>(size) >= length && std::fseek(file, 0, SEEK_SET) == 0)
            ok = std::fread(buffer, 1, length, file) == length;
    }
    std::fclose(file);
    return ok;
}

// The caller's text keeps its old value when opening or seeking fails, but is emptied when the
// read itself falls short. An empty file is a success and gives an empty text.
bool ReadStringFromFile(std::string* text, const std::string& path)
{
    FILE* file = OpenFileWithPermission(path, kReadPermission);
    if (file == nullptr)
        return false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return false;
    }
    text->resize(static_cast<size_t>(size));
    const size_t read = size > 0 ? std::fread(&(*text)[0], 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    if (read != static_cast<size_t>(size))
    {
        text->clear();
        return false;
    }
    return true;
}

// Opening in "wb" mode empties an existing file at once, so its old contents are gone even if the
// write then fails.
bool WriteBytesToFile(const void* data, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission, 0))
        return false;
    const bool ok = file.Write(data, length);
    file.Close();
    return ok;
}

size_t GetFileLength(const std::string& path)
{
    FILE* file = OpenFileWithPermission(path, kReadPermission);
    if (file == nullptr)
        return 0;
    long size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::fclose(file);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

bool IsFileCreated(const std::string& path)
{
    struct stat status;
    return StatPath(path, status) && S_ISREG(status.st_mode);
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat status;
    return StatPath(path, status) && S_ISDIR(status.st_mode);
}

// Results are added to whatever the set already holds. A relative path gives relative entries,
// which resolve against the current directory when they are used later.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& contents)
{
    DIR* folder = ::opendir(MakeAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    while (const dirent* entry = ::readdir(folder))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (IsIgnoredFileName(name, std::strlen(name)))
            continue;
        contents.insert(AppendPathName(path, name));
    }
    ::closedir(folder);
    return true;
}

bool IsIgnoredFileName(const char* name, size_t length)
{
    // The empty test must come first, because the checks below read the first and last characters.
    // "CVS" is ignored in any letter case but "cvs2" is not, and "a.TMP" is caught by the suffix
    // test.
    if (length == 0 || name[0] == '.')
        return true;
    if (length == 3 && ToLower(name[0]) == 'c' && ToLower(name[1]) == 'v' && ToLower(name[2]) == 's')
        return true;
    if (name[length - 1] == '~')
        return true;
    return length >= 4 && EndsWithIgnoringCase(name, length, ".tmp");
}

bool CreateDirectory(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    // mkdir makes only the last folder of the path, so a missing parent gives false. The process
    // umask can narrow the 0755 mode.
    return ::mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteRecursively(MakeAbsolutePath(path)) == 0;
}

// rmdir accepts only an empty folder, so the contents go first. The first failure stops the walk
// and leaves the remaining entries in place. A path that does not exist is also a failure, because
// lstat's error code is returned.
int DeleteRecursively(const std::string& path)
{
    struct stat status;
    // lstat: a symbolic link to a folder is removed itself, never followed into its target.
    if (::lstat(path.c_str(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(path.c_str());

    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
        return -1;
    // Reads the folder directly because GetFolderContentsAtPath leaves out ignored names: a
    // leftover dot file would make the final rmdir fail. One folder handle stays open per nesting
    // level during the recursion.
    while (const dirent* entry = ::readdir(folder))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const int result = DeleteRecursively(AppendPathName(path, entry->d_name));
        if (result != 0)
        {
            ::closedir(folder);
            return result;
        }
    }
    ::closedir(folder);
    return ::rmdir(path.c_str());
}

// A folder is locked as soon as one listed entry is, at any depth; names that
// GetFolderContentsAtPath ignores are not probed. A path that is neither a folder nor a regular
// file counts as unlocked.
bool IsPathLocked(const std::string& path)
{
    if (IsDirectoryCreated(path))
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(path, contents);
        for (const std::string& entry : contents)
        {
            if (IsPathLocked(entry))
                return true;
        }
        return false;
    }
    if (!IsFileCreated(path))
        return false;

    File file;
    // A file that cannot be opened is reported as locked, since its state cannot be tested.
    if (!file.Open(path, kReadPermission, 0))
        return true;
    bool locked = true;
    const int descriptor = file.GetFileDescriptor();
    // The probe tries to take the exclusive lock itself, and LOCK_NB makes it return at once
    // instead of waiting for the holder. flock ties a lock to the open file rather than to the
    // process, so one held through another handle in this same process is detected too. A lock
    // gained here is given back immediately.
    if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
    {
        ::flock(descriptor, LOCK_UN);
        locked = false;
    }
    file.Close();
    return locked;
}
