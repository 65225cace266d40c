/*
 * Keeps all preferences in one in-memory map and exchanges that map as a whole with a single file.
 * Construction settles the path and loads the file; after that the getters, setters and deletions
 * touch only the map, under the mutex, and note real changes in a dirty flag. Save turns the map
 * into bytes and swaps them in for the old file, and clears the flag only once that has succeeded.
 * A failed save therefore leaves everything in place for the next attempt.
 */
#include "Platform/Shell/FilePlayerPrefsStore.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A preferences file is a few kilobytes; anything this large is not ours.
const off_t kMaximumFileBytes = 64 * 1024 * 1024;

// Works on its own copy, so the caller's key keeps its spelling; "a@b" and "a_b" both come out as
// "a_b".
std::string MappedKey(std::string key)
{
    for (char& c : key)
    {
        if (c == '@')
            c = '_';
    }
    return key;
}

// An unset variable and an empty one look the same to the caller. The null check is needed because
// a std::string must not be built from a null pointer.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// "prefs.xml" gives ".", "/prefs.xml" gives "/" and "/a/prefs.xml" gives "/a". "." and "/" give
// themselves, which is what ends the recursion in MakeFolders.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Parents come first: for "/h/.config/mirel" with only "/h" present, the recursion makes
    // "/h/.config" and this call then adds "mirel".
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    // Only the owner gets access. EEXIST counts as success because another process may have made
    // the folder since the stat above.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// A single write may take fewer bytes than it was given, so the loop carries on from the count
// already written. Empty input succeeds without a write.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes taken counts as a failure too; otherwise the loop could spin without
        // progress.
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file in the target's folder, flushed to disk, then renamed over the target: a reader
// (or the next start after a crash) sees either the whole old file or the whole new one. The
// folder is flushed too, so that the rename itself survives a power loss.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder))
    {
        error = "cannot create folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp fills in the X's inside this string, so from then on it holds the real name that the
    // messages, rename and unlink use.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
    {
        error = "cannot create a temporary file beside '" + path + "': " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok)
        error = "cannot write '" + temporary + "': " + std::strerror(errno);
    // The data must reach the disk before the rename; in the other order a power loss could leave
    // the final name on an incomplete file.
    if (ok && fsync(fd) != 0)
    {
        error = "cannot flush '" + temporary + "': " + std::strerror(errno);
        ok = false;
    }
    // The descriptor is closed after a failure as well, but a close error is reported only when no
    // earlier error is already recorded.
    if (close(fd) != 0 && ok)
    {
        error = "cannot close '" + temporary + "': " + std::strerror(errno);
        ok = false;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot replace '" + path + "': " + std::strerror(errno);
        ok = false;
    }
    // A failed attempt removes its temporary file, so repeated failures don't fill the folder.
    if (!ok)
    {
        unlink(temporary.c_str());
        return false;
    }
    // The new file is already in place here, so a folder that can't be opened or flushed doesn't
    // turn the save into a failure.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

// Missing is kept apart from failed because Load takes a missing file as an ordinary first start
// and reports only the other case.
enum ReadResult
{
    kReadOk,
    kReadMissing,
    kReadFailed
};

ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return kReadMissing;
        error = std::strerror(errno);
        return kReadFailed;
    }
    struct stat info;
    // Checking the open descriptor rather than the path ensures that the file examined is the one
    // read. A folder can be opened for reading too and is turned away here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "not a regular file";
        close(fd);
        return kReadFailed;
    }
    if (info.st_size > kMaximumFileBytes)
    {
        error = "file of " + std::to_string(static_cast<long long>(info.st_size)) + " bytes is too large";
        close(fd);
        return kReadFailed;
    }
    bytes.clear();
    char buffer[16384];
    // Reads until end of file instead of relying on the size from fstat, which may have changed
    // since.
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = std::strerror(errno);
            close(fd);
            return kReadFailed;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        // Repeats the limit for a file that grows meanwhile; at most one buffer beyond it is held
        // before giving up.
        if (static_cast<off_t>(bytes.size()) > kMaximumFileBytes)
        {
            error = "file grew too large while being read";
            close(fd);
            return kReadFailed;
        }
    }
    close(fd);
    return kReadOk;
}
}

// Load takes no lock, since no other thread can have the object during construction.
FilePlayerPrefsStore::FilePlayerPrefsStore(const std::string& path) : m_Path(path.empty() ? DefaultPath() : path)
{
    Load();
}

std::string FilePlayerPrefsStore::DefaultPath()
{
    std::string root = Environment("MIREL_HOME");
    // "/data/m//" becomes "/data/m", while a lone "/" is kept so that it isn't mistaken for an
    // unset variable.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!root.empty())
        return root + "/prefs.xml";
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
    {
        const std::string home = Environment("HOME");
        // The empty path is the signal Load and Save test for; going on would yield "/.config", a
        // folder at the root.
        if (home.empty())
            return std::string();
        config = home + "/.config";
    }
    while (config.size() > 1 && config.back() == '/')
        config.pop_back();
    return config + "/mirel/prefs.xml";
}

void FilePlayerPrefsStore::Load()
{
    if (m_Path.empty())
    {
        ErrorString("FilePlayerPrefsStore: no home folder for the preferences file; preferences will not be saved");
        return;
    }
    std::string bytes;
    std::string error;
    const ReadResult result = ReadWholeFile(m_Path, bytes, error);
    if (result == kReadMissing)
        return;
    // Parsing is tried only after a complete read; a failure of either step falls through to the
    // refusal below.
    if (result == kReadOk && PlayerPrefsFileFormat::Read(bytes.data(), bytes.size(), m_Entries, error))
        return;
    // m_Dirty stays false here, and that is what protects the refused file: Save writes nothing
    // until a value really changes.
    m_LoadedDamagedFile = true;
    ErrorString("FilePlayerPrefsStore: refused the preferences file '" + m_Path + "' (" + error +
                "); starting with no preferences, the file stays as it is until new values are saved");
}

// A value of another kind counts as absent and is not converted: after SetFloat, GetInt on the
// same key returns false and leaves `value` untouched.
bool FilePlayerPrefsStore::GetInt(const std::string& key, int& value)
{
    Mutex::AutoLock lock(m_Mutex);
    const auto found = m_Entries.find(MappedKey(key));
    if (found == m_Entries.end() || found->second.kind != PlayerPrefsValue::kInt)
        return false;
    value = found->second.intValue;
    return true;
}

bool FilePlayerPrefsStore::GetFloat(const std::string& key, float& value)
{
    Mutex::AutoLock lock(m_Mutex);
    const auto found = m_Entries.find(MappedKey(key));
    if (found == m_Entries.end() || found->second.kind != PlayerPrefsValue::kFloat)
        return false;
    value = found->second.floatValue;
    return true;
}

bool FilePlayerPrefsStore::GetString(const std::string& key, std::string& value)
{
    Mutex::AutoLock lock(m_Mutex);
    const auto found = m_Entries.find(MappedKey(key));
    if (found == m_Entries.end() || found->second.kind != PlayerPrefsValue::kString)
        return false;
    value = found->second.stringValue;
    return true;
}

void FilePlayerPrefsStore::SetInt(const std::string& key, int value)
{
    Store(key, PlayerPrefsValue::Int(value));
}

void FilePlayerPrefsStore::SetFloat(const std::string& key, float value)
{
    Store(key, PlayerPrefsValue::Float(value));
}

void FilePlayerPrefsStore::SetString(const std::string& key, const std::string& value)
{
    Store(key, PlayerPrefsValue::String(value));
}

// All three setters end here. A key holds one value of one kind, so storing a string under a key
// that held an int replaces the int.
void FilePlayerPrefsStore::Store(const std::string& key, PlayerPrefsValue&& value)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::string mapped = MappedKey(key);
    const auto found = m_Entries.find(mapped);
    if (found != m_Entries.end() && found->second == value)
        return; // storing what is there already leaves nothing to save
    m_Entries[mapped] = std::move(value);
    m_Dirty = true;
}

bool FilePlayerPrefsStore::HasKey(const std::string& key)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries.count(MappedKey(key)) != 0;
}

void FilePlayerPrefsStore::DeleteKey(const std::string& key)
{
    Mutex::AutoLock lock(m_Mutex);
    // Deleting an absent key changes nothing and so causes no write.
    if (m_Entries.erase(MappedKey(key)) != 0)
        m_Dirty = true;
}

void FilePlayerPrefsStore::DeleteAll()
{
    Mutex::AutoLock lock(m_Mutex);
    // Must be tested before the clear, which would make the map look unchanged.
    if (!m_Entries.empty())
        m_Dirty = true;
    m_Entries.clear();
}

// The result can be dropped: Save has logged any failure, and the dirty flag makes the next call
// try again.
void FilePlayerPrefsStore::Sync()
{
    Save();
}

bool FilePlayerPrefsStore::Save()
{
    // Held through the disk write, so no value can change between turning the map into bytes and
    // clearing the flag. Other threads' reads and writes wait that long.
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Dirty)
        return true;
    // Comes after the dirty test, so a store without a path complains only when there is something
    // to lose.
    if (m_Path.empty())
    {
        ErrorString("FilePlayerPrefsStore::Save: no preferences file to write (no home folder)");
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(m_Path, PlayerPrefsFileFormat::Write(m_Entries), error))
    {
        ErrorString("FilePlayerPrefsStore::Save: " + error + "; the previous preferences file is kept");
        return false;
    }
    m_Dirty = false;
    m_LoadedDamagedFile = false;
    return true;
}
