/*
 * Maps instance IDs to objects in serialized files and loads those objects, either directly or on
 * a loading thread for later integration. Tables indexed by one file number hold the open stream
 * and translate between a file's own reference numbers and global file numbers; the active-file
 * stack tells reference lookups which translation applies. Threaded reads leave records in a list
 * that the main thread drains, registering and awakening the objects, or that is handed to an
 * activation queue. Where both locks are held, m_Mutex is taken before m_IntegrationMutex.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Set by the newest manager and cleared when that one is destroyed, so GetPersistentManager can
// return null.
PathNamePersistentManager* gManager = nullptr;

const char* const kBuiltinResourcesPath = "library/mirel default resources";

// The first call fixes the zero point. Integration compares two readings, so where zero lies does
// not matter.
double SteadyClockSeconds()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Atomic because the clock may be swapped while another thread integrates.
// IntegrateThreadedObjects loads it once, so a pass takes its start and elapsed time from the same
// clock.
std::atomic<PathNamePersistentManager::ClockFunction*> gClock{&SteadyClockSeconds};

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return StrICmp(a.c_str(), b.c_str()) < 0;
}

// Class IDs come from files: only registered classes that can be produced count as objects.
bool IsLoadableClass(int classID)
{
    // The range check has to come before the lookup, since the ID may be any number found in a
    // file.
    if (classID < 0 || classID >= Object::GetMaximumClassID())
        return false;
    const RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti && !rtti->isAbstract && rtti->factory;
}
} // namespace

PathNamePersistentManager* GetPersistentManager()
{
    return gManager;
}

// Null brings back the steady clock, so gClock never holds null and can be called without a check.
void PathNamePersistentManager::SetIntegrationClock(ClockFunction* clock)
{
    gClock.store(clock ? clock : &SteadyClockSeconds);
}

PathNamePersistentManager::ClockFunction* PathNamePersistentManager::GetIntegrationClock()
{
    return gClock.load();
}

PathNamePersistentManager::PathNamePersistentManager(int cacheBlockCount)
    : m_CacheBlockCount(cacheBlockCount), m_AllowIntegration(false)
{
    // Once per process: managers are made again in tests, the conversion table is global.
    static std::once_flag conversions;
    std::call_once(conversions, &RegisterTypeNameConversions);
    // A newer manager takes over both globals. The destructor clears each one only if it still
    // points to the dying manager, so destroying an older one leaves its successor in place.
    gManager = this;
    SetPersistentManager(this);
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    Mutex::AutoLock lock(m_Mutex);
    for (StreamEntry& entry : m_Streams)
        entry.file.reset();
    if (gManager == this)
        gManager = nullptr;
    if (GetPersistentManagerPtr() == this)
        SetPersistentManager(nullptr);
    // Taken after m_Mutex, as elsewhere; the reverse order on another thread could deadlock with
    // the loading thread.
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Objects still waiting were never registered; nobody else can reach them.
    for (IntegrationRecord& record : m_IntegrationList)
        if (record.object)
            DeleteObjectNoUnregister(record.object);
    m_IntegrationList.clear();
    m_IntegrationIndex.clear();
}

// ---------------------------------------------------------------------------------------------
// Path table

void PathNamePersistentManager::AddPathEntry()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Paths are compared without case: "Data/A" and "data/a" share one index, and the spelling seen
// first is the one kept. Indices count up from 0, and closing a file leaves its index in place.
// With create false an unknown path gives -1 and the table stays as it was.
int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    // This lock must be recursive: LoadFromMemory, for one, calls here while already holding it.
    Mutex::AutoLock lock(m_Mutex);
    std::string key = ToLowerString(path);
    std::map<std::string, int>::iterator found = m_PathIndex.find(key);
    if (found != m_PathIndex.end())
        return found->second;
    if (!create)
        return -1;
    int index = int(m_PathNames.size());
    m_PathIndex.emplace(key, index);
    m_PathNames.push_back(path);
    AddPathEntry();
    return index;
}

int PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName, create);
}

// Returns an empty string for an index outside the table, which GetFileIdentifier passes on as an
// empty path name.
std::string PathNamePersistentManager::GetPathName(int fileIndex)
{
    Mutex::AutoLock lock(m_Mutex);
    if (fileIndex < 0 || fileIndex >= int(m_PathNames.size()))
        return std::string();
    return m_PathNames[fileIndex];
}

FileIdentifier PathNamePersistentManager::GetFileIdentifier(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = GetPathName(fileIndex);
    return identifier;
}

int PathNamePersistentManager::GetFileCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return int(m_PathNames.size());
}

// ---------------------------------------------------------------------------------------------
// Files

void PathNamePersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    Mutex::AutoLock lock(m_Mutex);
    // The list stays sorted without regard to case. RemapPath searches it with the same
    // comparison, so the two must change together.
    auto position = std::lower_bound(
        m_PathRemap.begin(), m_PathRemap.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    bool present = position != m_PathRemap.end() && StrICmp(position->first.c_str(), path.c_str()) == 0;
    if (target.empty())
    {
        if (present)
            m_PathRemap.erase(position);
        return;
    }
    if (!present)
        m_PathRemap.insert(position, std::make_pair(path, target));
}

// A remap target is returned just as it was given; only a path without an entry is made absolute.
std::string PathNamePersistentManager::RemapPath(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto position = std::lower_bound(
        m_PathRemap.begin(), m_PathRemap.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    if (position != m_PathRemap.end() && StrICmp(position->first.c_str(), path.c_str()) == 0)
        return position->second;
    return MakeAbsolutePath(path);
}

bool PathNamePersistentManager::IsBuiltinResourcesPath(const std::string& path) const
{
    return StrICmp(path.c_str(), kBuiltinResourcesPath) == 0;
}

// Opens the file on first use. The returned entry has a null file if the path is empty, nothing
// exists there or reading fails. The index must be valid, which GetOpenFile checks beforehand.
PathNamePersistentManager::StreamEntry& PathNamePersistentManager::GetStream(int fileIndex)
{
    StreamEntry& entry = m_Streams[fileIndex];
    if (entry.file)
        return entry;
    std::string path = m_PathNames[fileIndex];
    if (path.empty())
        return entry;
    std::string full = RemapPath(path);
    if (!IsFileCreated(full))
        return entry;
    // Decided by the path as registered, not by the remapped one, so the flag holds even when the
    // resources are stored elsewhere.
    uint32_t options = IsBuiltinResourcesPath(path) ? uint32_t(kBuiltinResourcesFlag) : 0u;
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    // The side images that class transfers read large blobs from; the streamed one keeps its path.
    std::unique_ptr<ResourceImage> images[ResourceImageGroup::kCount];
    for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
    {
        std::string imagePath = full + "." + kResourceImageExtensions[slot];
        if (IsFileCreated(imagePath))
            images[slot].reset(new ResourceImage(imagePath, slot == ResourceImageGroup::kStreamed));
    }
    file->AdoptResourceImages(images);
    if (!file->InitializeRead(full, kCacheBlockSize, size_t(m_CacheBlockCount), options, 0))
        return entry; // the reader has reported why; the next call tries again
    // Stored only after reading succeeded, so a non-null file is one that could be read. It must
    // be in place before the next call, which takes the file from the table.
    entry.file = std::move(file);
    MapExternalReferences(fileIndex);
    // Mapping the references may have grown the tables.
    return m_Streams[fileIndex];
}

SerializedFile* PathNamePersistentManager::GetOpenFile(int fileIndex)
{
    if (fileIndex < 0 || fileIndex >= int(m_Streams.size()))
        return nullptr;
    return GetStream(fileIndex).file.get();
}

// Numbers the file's external references from 1 in stored order and keeps 0 for the file itself.
// If file 2 lists two externals with global indices 7 and 4, its table reads 1 to 7, 2 to 4 and 0
// to 2, with the reverse in the other map.
void PathNamePersistentManager::MapExternalReferences(int fileIndex)
{
    SerializedFile& file = *m_Streams[fileIndex].file;
    m_Streams[fileIndex].highestLocalID = std::max(m_Streams[fileIndex].highestLocalID, file.GetHighestID());
    const std::deque<FileIdentifier>& externals = file.GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // Registers a referenced path without opening its file; that waits until an object in it
        // is asked for.
        int global = InsertFileIdentifier(externals[i], true);
        m_GlobalToLocal[fileIndex][global] = int(i + 1);
        m_LocalToGlobal[fileIndex][int(i + 1)] = global;
    }
    // Written after the externals, so a file that lists itself among them still maps back to 0.
    m_GlobalToLocal[fileIndex][fileIndex] = 0;
    m_LocalToGlobal[fileIndex][0] = fileIndex;
}

SerializedFile* PathNamePersistentManager::GetSerializedFile(const std::string& path)
{
    return GetOpenFile(InsertPathName(path, true));
}

bool PathNamePersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // Asking must not register the path, hence create is false.
    int index = InsertPathName(path, false);
    return index != -1 && m_Streams[index].file;
}

// Opens a stream from memory blocks under a path, after which lookups by that path reach it
// through the same tables as files on disk. A file already open there is not replaced, and a
// failed read leaves the entry closed.
bool PathNamePersistentManager::LoadFromMemory(const std::string& path, uint8_t** blocks, size_t byteSize,
                                               uint32_t byteOffset, size_t blockSize)
{
    Mutex::AutoLock lock(m_Mutex);
    int index = InsertPathName(path, true);
    if (index == -1)
        return false;
    if (m_Streams[index].file)
    {
        ErrorString(Format("LoadFromMemory: '%s' is already open", path.c_str()));
        return false;
    }
    uint32_t options = IsBuiltinResourcesPath(path) ? uint32_t(kBuiltinResourcesFlag) : 0u;
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeMemoryBlocks(blocks, byteSize, blockSize, byteOffset, options))
        return false;
    m_Streams[index].file = std::move(file);
    MapExternalReferences(index);
    // A separate lock lets HasMemoryStream answer without waiting for a load that holds m_Mutex.
    Mutex::AutoLock names(m_MemoryNamesMutex);
    m_MemoryFileNames.insert(path);
    return true;
}

bool PathNamePersistentManager::HasMemoryStream(const std::string& path)
{
    Mutex::AutoLock names(m_MemoryNamesMutex);
    return m_MemoryFileNames.count(path) != 0;
}

// Drops the reader and its reference numbers, which are built anew on reopening. The path index
// and the instance IDs survive, so a later request by ID can open the file again.
void PathNamePersistentManager::CloseFile(int fileIndex)
{
    m_Streams[fileIndex].file.reset();
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

void PathNamePersistentManager::UnloadStream(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int index = InsertPathName(path, false);
    if (index == -1 || !m_Streams[index].file)
        return;
    CloseFile(index);
    Mutex::AutoLock names(m_MemoryNamesMutex);
    m_MemoryFileNames.erase(path);
}

void PathNamePersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0, kept = 0;
    for (int index = 0; index < int(m_Streams.size()); ++index)
    {
        if (!m_Streams[index].file)
            continue;
        // GetStream reopens files from disk only, so a stream given as memory blocks could not be
        // relied on to come back.
        if (m_Streams[index].file->IsOpenedFromMemory())
        {
            ++kept;
            continue;
        }
        CloseFile(index);
        ++closed;
    }
    PrintfConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  closed, kept, 0);
}

// ---------------------------------------------------------------------------------------------
// Identity

int PathNamePersistentManager::GetInstanceIDFromPathAndLocalID(const std::string& path, int localID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.GetOrCreateInstanceID(InsertPathName(path, true), localID);
}

// Gives -1 if the file cannot be opened, the object is not in it or its class is not registered.
int PathNamePersistentManager::GetClassIDFromPathAndLocalID(const std::string& path, int localID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = GetOpenFile(InsertPathName(path, true));
    if (!file || !file->IsAvailable(localID))
        return -1;
    int classID = file->GetClassID(localID);
    return Object::ClassIDExists(classID) ? classID : -1;
}

bool PathNamePersistentManager::InstanceIDToSerializedIdentifier(int instanceID, int& fileIndex, int& localID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToFileAndLocalID(instanceID, fileIndex, localID);
}

// References are resolved relative to the active file. A stack is needed because reading one
// object can load another from a different file, after which the first file must be active again.
void PathNamePersistentManager::PushActiveFile(int fileIndex)
{
    Mutex::AutoLock lock(m_Mutex);
    m_ActiveFiles.push_back(fileIndex);
}

void PathNamePersistentManager::PopActiveFile()
{
    Mutex::AutoLock lock(m_Mutex);
    MIREL_ASSERT(!m_ActiveFiles.empty());
    if (!m_ActiveFiles.empty())
        m_ActiveFiles.pop_back();
}

// Turns a reference stored in the active file into an instance ID. File ID 0 means that file
// itself; others go through its table. If 2 maps to global file 4, the pair (2, 15) becomes the
// instance ID of local ID 15 in file 4. A zero path ID, no active file or an unknown file ID gives
// 0.
int PathNamePersistentManager::PPtrIdentifierToInstanceID(int fileID, int pathID)
{
    if (pathID == 0)
        return 0;
    int active = ActiveFile();
    if (active < 0 || active >= int(m_LocalToGlobal.size()))
        return 0;
    int global = active;
    if (fileID != 0)
    {
        std::map<int, int>::const_iterator found = m_LocalToGlobal[active].find(fileID);
        if (found == m_LocalToGlobal[active].end())
            return 0;
        global = found->second;
    }
    // Local IDs are positive; a negative one in a file is damage and names no object.
    if (pathID < 0)
    {
        ErrorString(Format("PPtrIdentifierToInstanceID: bad local ID %d in '%s'", pathID,
                           m_PathNames[active].c_str()));
        return 0;
    }
    return m_Remapper.GetOrCreateInstanceID(global, pathID);
}

// The reverse translation, for references written into the active file. Both outputs stay 0 if the
// instance ID is 0 or unknown, or if no file is active.
void PathNamePersistentManager::InstanceIDToPPtrIdentifier(int instanceID, int& fileID, int& pathID)
{
    fileID = 0;
    pathID = 0;
    int global = -1, local = 0;
    if (instanceID == 0 || !m_Remapper.InstanceIDToFileAndLocalID(instanceID, global, local))
        return;
    int active = ActiveFile();
    if (active < 0 || active >= int(m_GlobalToLocal.size()))
        return;
    std::map<int, int>& globalToLocal = m_GlobalToLocal[active];
    std::map<int, int>::const_iterator found = globalToLocal.find(global);
    if (found != globalToLocal.end())
    {
        fileID = found->second;
        pathID = local;
        return;
    }
    SerializedFile* file = m_Streams[active].file.get();
    if (!file)
    {
        if (global != active)
            return;
        // A file being written that has no reader yet refers to itself with file ID 0.
        fileID = 0;
        pathID = local;
        return;
    }
    // First reference from this file to that one: the file's external list is extended, and both
    // maps record the new number so that the two directions agree and the next lookup finds it.
    int number = file->AddExternalRef(GetFileIdentifier(global));
    globalToLocal[global] = number;
    m_LocalToGlobal[active][number] = global;
    fileID = number;
    pathID = local;
}

bool PathNamePersistentManager::InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& localID)
{
    Mutex::AutoLock lock(m_Mutex);
    InstanceIDToPPtrIdentifier(instanceID, fileID, localID);
    return localID != 0;
}

int PathNamePersistentManager::FileAndLocalIDToInstanceID(int fileID, int localID)
{
    Mutex::AutoLock lock(m_Mutex);
    return PPtrIdentifierToInstanceID(fileID, localID);
}

bool PathNamePersistentManager::IsObjectAvailable(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    // An object on its way from the loading thread counts as available without a look at its file.
    if (IsLoadingThreaded(instanceID))
        return true;
    int fileIndex = -1, localID = 0;
    if (!m_Remapper.InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return false;
    // Opens the file if it is closed. An object of a class that cannot be produced is reported as
    // unavailable even though the file has its ID.
    SerializedFile* file = GetOpenFile(fileIndex);
    return file && file->IsAvailable(localID) && IsLoadableClass(file->GetClassID(localID));
}

// Cuts the link between an instance ID and its file. A loaded object that is already not
// persistent is left alone, but an ID with no loaded object goes on, so its mapping is removed as
// well.
void PathNamePersistentManager::MakeObjectUnpersistent(int instanceID, int markDestroyed)
{
    Object* object = FindObjectInIDMapLocked(instanceID);
    if (object && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = -1, localID = 0;
    // Has to run before the mapping is removed, because it is the mapping that names the file and
    // local ID.
    if (markDestroyed && m_Remapper.InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        if (SerializedFile* file = GetOpenFile(fileIndex))
            file->DestroyObject(localID);
    m_Remapper.Remove(instanceID);
    if (object)
        object->SetIsPersistent(false);
}

void PathNamePersistentManager::ReserveInstanceIDRanges()
{
    Mutex::AutoLock lock(m_Mutex);
    // Raises a low counter before the runtime range is reserved: a highest ID of 400 becomes
    // 10000, while 25000 stays.
    if (m_Remapper.GetHighestInstanceID() <= 9999)
        m_Remapper.SetHighestInstanceID(10000);
    ReserveRuntimeInstanceIDRange();
}

// ---------------------------------------------------------------------------------------------
// Main-thread loads

Object* PathNamePersistentManager::ReadObject(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    Object* handed = nullptr;
    switch (IntegrateThreadedObject(instanceID, handed))
    {
    case kIntegrated: return handed;
    case kNotCompleted: return nullptr;
    case kNoRecord:
    case kReadFailed: break;
    }
    int fileIndex = -1, localID = 0;
    if (!m_Remapper.InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return nullptr;
    SerializedFile* file = GetOpenFile(fileIndex);
    if (!file)
        return nullptr;
    // References among the object's fields are resolved against this file, so it must be active
    // during the read. It is popped before the awake call.
    PushActiveFile(fileIndex);
    Object* object = file->ReadObject(localID, instanceID, kCreateObjectDefault, true);
    PopActiveFile();
    if (object)
        object->AwakeFromLoad(kDidLoadFromDisk);
    return object;
}

bool PathNamePersistentManager::ReloadFromDisk(Object* object)
{
    if (!object)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = -1, localID = 0;
    if (!m_Remapper.InstanceIDToFileAndLocalID(object->GetInstanceID(), fileIndex, localID))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object->GetInstanceID());
        return false;
    }
    SerializedFile* file = GetOpenFile(fileIndex);
    if (!file)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object->GetInstanceID());
        return false;
    }
    PushActiveFile(fileIndex);
    // Passing the object makes the read fill the existing instance instead of producing a new one,
    // so pointers to it stay valid.
    Object* read = file->ReadObject(localID, object->GetInstanceID(), kCreateObjectDefault, true, object);
    PopActiveFile();
    if (!read)
        return false;
    object->AwakeFromLoad(kDidLoadFromDisk);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading-thread reads

void PathNamePersistentManager::PublishProducedObject(Object& object, void* userData)
{
    PublishTarget& target = *static_cast<PublishTarget*>(userData);
    Mutex::AutoLock integration(target.manager->m_IntegrationMutex);
    target.record->object = &object;
}

// Reads one object into a record at the end of the integration list. The callers hold m_Mutex and
// have made fileIndex active. False means that the check found the object already handled; a
// failed read returns true and leaves a completed record with a null object.
bool PathNamePersistentManager::ReadThreadedRecord(SerializedFile& file, int fileIndex, int localID, int instanceID,
                                                   bool persistent, bool unlessAlreadyReading)
{
    IntegrationList::iterator record;
    {
        // The check and the new record share one lock: batches take it per object.
        Mutex::AutoLock integration(m_IntegrationMutex);
        // The index alone is not enough: the main thread may have integrated an on-demand object
        // and erased its record while the batch runs. m_OnDemand still remembers it, which
        // prevents a second read.
        if (unlessAlreadyReading && (m_IntegrationIndex.count(instanceID) != 0 || m_OnDemand.count(instanceID) != 0))
            return false;
        // Nested reads add records while this one is in use, so the container must keep its
        // iterator and address valid.
        record = m_IntegrationList.insert(m_IntegrationList.end(), IntegrationRecord{instanceID, nullptr, false});
        m_IntegrationIndex[instanceID] = record;
    }
    // The record holds the object from its production on: a reference among the fields that loads
    // another object on demand, whose own fields refer back to this one, then finds it here (two
    // script components that refer to each other both get their reference). A read that fails
    // destroys the object, and the record is cleared below before anything else can look.
    PublishTarget target{this, &*record};
    Object* object = file.ReadObject(localID, instanceID, kCreateObjectFromNonMainThread, persistent, nullptr,
                                     &PublishProducedObject, &target);
    if (object)
        object->AwakeFromLoadThreaded();
    else
        // The reader reports damaged bytes; this says which object the load goes on without.
        ErrorString(Format("Failed to load object %d (local ID %d) from '%s'; it is left out", instanceID, localID,
                           m_PathNames[fileIndex].c_str()));
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Pointer and flag change under one lock, so whoever sees completed also sees the final
    // pointer, null after a failure.
    record->object = object;
    record->completed = true;
    return true;
}

// Serves references met during threaded reads. An existing record is answered at once, even if
// unfinished, which ends cycles: A loads B, B asks for A and gets the pointer already published
// instead of starting A again.
Object* PathNamePersistentManager::ReadObjectThreaded(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        IntegrationIndex::iterator found = m_IntegrationIndex.find(instanceID);
        if (found != m_IntegrationIndex.end())
            return found->second->object;
    }
    int fileIndex = -1, localID = 0;
    if (!m_Remapper.InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return nullptr;
    SerializedFile* file = GetOpenFile(fileIndex);
    if (!file)
        return nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        // Noted before the read, so that a batch which reaches this ID later skips it.
        m_OnDemand.insert(instanceID);
    }
    PushActiveFile(fileIndex);
    // IDs in the preallocated range belong to a scene and are read as not persistent, matching
    // what LoadFileCompletelyThreaded does with !asScene. The last argument must be false: the ID
    // has just been put into m_OnDemand, and the check would refuse it.
    ReadThreadedRecord(*file, fileIndex, localID, instanceID, !m_Remapper.IsInPreallocatedRange(instanceID), false);
    PopActiveFile();
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_IntegrationIndex[instanceID]->object;
}

// Zeroes an ID instead of removing it, because LoadFileCompletelyThreaded pairs instance IDs with
// local IDs by position.
void PathNamePersistentManager::FilterAlreadyLoaded(std::vector<int>& instanceIDs)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (int& id : instanceIDs)
            if (m_IntegrationIndex.count(id))
                id = 0;
    }
    if (!instanceIDs.empty())
        FilterLoadedInstanceIDs(instanceIDs.data(), int(instanceIDs.size()));
}

// Reads a batch of objects by instance ID. An ID that is filtered out, unknown or in a file that
// cannot be opened is passed over but still adds its unit, so progress reaches count units in any
// case.
void PathNamePersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    // Filtering overwrites entries with 0, so it works on a copy of the caller's array.
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    FilterAlreadyLoaded(ids);
    for (int id : ids)
    {
        int fileIndex = -1, localID = 0;
        SerializedFile* file = nullptr;
        if (id != 0 && m_Remapper.InstanceIDToFileAndLocalID(id, fileIndex, localID))
            file = GetOpenFile(fileIndex);
        if (file)
        {
            // On-demand reads inside the batch, and IDs named twice, already have a record.
            PushActiveFile(fileIndex);
            ReadThreadedRecord(*file, fileIndex, localID, id, true, true);
            PopActiveFile();
        }
        if (progress)
            progress->AddProgress(1);
    }
    Mutex::AutoLock integration(m_IntegrationMutex);
    // These marks exist to stop repeats within a batch, which ends here.
    m_OnDemand.clear();
}

// With count -1 the local IDs are taken from the file; otherwise the caller's list is cut or
// padded with zeros to count. Returns 1 if the file cannot be opened and 0 otherwise, even if
// single objects fail to load.
int PathNamePersistentManager::LoadFileCompletelyThreaded(const std::string& path, std::vector<int>& localIDs,
                                                          std::vector<int>& instanceIDs, int count, bool asScene,
                                                          LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathName(path, true);
    if (fileIndex == -1)
        return 1;
    SerializedFile* file = GetOpenFile(fileIndex);
    if (!file)
        return 1;
    if (count == -1)
    {
        localIDs.clear();
        file->GetAllFileIDs(localIDs);
        // The number of objects is known only now, so the total grows here, before the first unit
        // is added.
        if (progress)
            progress->total += float(localIDs.size());
    }
    else
        localIDs.resize(size_t(std::max(count, 0)));
    instanceIDs.assign(localIDs.size(), 0);

    if (asScene)
    {
        int largest = 0;
        for (int local : localIDs)
            largest = std::max(largest, local);
        // Scene objects get IDs computed from a reserved range sized by the largest local ID. If
        // the range starts at 20000, local ID 3 becomes 20006. A local ID of 0 or less gets 0 and
        // is not read.
        int first = m_Remapper.PreallocateRange(fileIndex, largest);
        for (size_t i = 0; i < localIDs.size(); ++i)
            instanceIDs[i] = localIDs[i] > 0 ? first + 2 * localIDs[i] : 0;
    }
    else
    {
        for (size_t i = 0; i < localIDs.size(); ++i)
            instanceIDs[i] = localIDs[i] > 0 ? m_Remapper.GetOrCreateInstanceID(fileIndex, localIDs[i]) : 0;
        // Entries zeroed here stay 0 in the caller's list, so a 0 there can also mean that the
        // object was loaded before.
        FilterAlreadyLoaded(instanceIDs);
    }

    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_IntegrationIndex.reserve(m_IntegrationIndex.size() + localIDs.size());
    }
    PushActiveFile(fileIndex);
    for (size_t i = 0; i < localIDs.size(); ++i)
    {
        // Skipped: no object, an on-demand read inside the batch, or an ID named twice.
        if (instanceIDs[i] != 0)
            ReadThreadedRecord(*file, fileIndex, localIDs[i], instanceIDs[i], !asScene, true);
        if (progress)
            progress->AddProgress(1);
    }
    PopActiveFile();
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_OnDemand.clear();
    }
    // Kept until the reads are done, because ReadObjectThreaded checks the range to tell scene
    // objects from persistent ones.
    if (asScene)
        m_Remapper.ClearPreallocatedRange();
    return 0;
}

// Opens the gate for IntegrateThreadedObjects and polls until the record list is empty. Another
// thread must do the draining: called on the thread that integrates, this would wait forever.
// m_Mutex is not taken here, so objects awakened meanwhile can still load others.
void PathNamePersistentManager::AllowIntegrationAndWait()
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_AllowIntegration.store(true);
    }
    for (;;)
    {
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            if (m_IntegrationList.empty())
                break;
        }
        Thread::Sleep(0.1);
    }
    Mutex::AutoLock integration(m_IntegrationMutex);
    m_AllowIntegration.store(false);
}

// Hands the loaded objects to a queue instead of integrating them; nothing is registered or
// awakened here. Failed reads have no object and are dropped with the list. Taking m_Mutex first
// waits for a batch on another thread to finish.
void PathNamePersistentManager::MoveIntegrationListToAwakeQueue(LoadedObjectActivationQueue& queue)
{
    Mutex::AutoLock lock(m_Mutex);
    Mutex::AutoLock integration(m_IntegrationMutex);
    queue.Reserve(m_IntegrationList.size());
    for (IntegrationRecord& record : m_IntegrationList)
        if (record.object)
            queue.Add(*record.object);
    m_IntegrationList.clear();
    m_IntegrationIndex.clear();
}

// ---------------------------------------------------------------------------------------------
// Main-thread integration

void PathNamePersistentManager::EraseRecord(IntegrationList::iterator record)
{
    // The index entry goes first, since its key is read from the record that the next step
    // destroys.
    m_IntegrationIndex.erase(record->instanceID);
    m_IntegrationList.erase(record);
}

// Registers and awakens finished objects on the main thread within a time limit. Does nothing
// until AllowIntegrationAndWait opens the gate, and gives up at once if the record lock is taken.
void PathNamePersistentManager::IntegrateThreadedObjects(float timeLimitSeconds)
{
    if (!m_AllowIntegration.load())
        return;
    // The main thread never waits for the loading thread here.
    if (!m_IntegrationMutex.TryLock())
        return;
    if (m_IntegrationList.empty())
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    ClockFunction* clock = gClock.load();
    double start = clock();
    for (;;)
    {
        IntegrationList::iterator record = m_IntegrationList.begin();
        // Records are taken in the order they were added. An unfinished one at the front ends the
        // pass, even if later ones, such as objects it loaded on demand, are complete.
        if (!record->completed)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        Object* object = record->object;
        EraseRecord(record);
        if (object)
        {
            // Registered under the same lock that covered erasing the record, so a thread checking
            // the records under that lock cannot catch the object between the two states.
            LockObjectCreation();
            SetClassIDAndRegisterInstanceID(object);
            UnlockObjectCreation();
        }
        // Released before awakening, because awakening may call ReadObject, which takes m_Mutex.
        // The loading thread holds m_Mutex while it waits for this lock, so keeping it could
        // deadlock.
        m_IntegrationMutex.Unlock();
        if (object)
            object->AwakeFromLoad(kDidLoadThreaded);
        // The lock is not held at this point, so this returns without unlocking. Remaining records
        // wait for the next call.
        if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
            return;
        // Tested after a record is done, so even a limit of 0 lets one through per call. A single
        // slow awake can overrun the limit.
        if (m_IntegrationList.empty() || clock() - start > double(timeLimitSeconds))
            break;
    }
    m_IntegrationMutex.Unlock();
}

PathNamePersistentManager::IntegrateResult PathNamePersistentManager::IntegrateThreadedObject(int instanceID,
                                                                                              Object*& result)
{
    result = nullptr;
    m_IntegrationMutex.Lock();
    IntegrationIndex::iterator found = m_IntegrationIndex.find(instanceID);
    if (found == m_IntegrationIndex.end())
    {
        m_IntegrationMutex.Unlock();
        return kNoRecord;
    }
    IntegrationList::iterator record = found->second;
    // Reads and both callers hold m_Mutex, so an unfinished record is met here only when the
    // reading thread itself asks for the object in the middle of its read.
    if (!record->completed)
    {
        m_IntegrationMutex.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        return kNotCompleted;
    }
    Object* object = record->object;
    // Erased even if the read failed, which lets ReadObject go on to try the file itself.
    EraseRecord(record);
    if (!object)
    {
        m_IntegrationMutex.Unlock();
        return kReadFailed;
    }
    LockObjectCreation();
    SetClassIDAndRegisterInstanceID(object);
    UnlockObjectCreation();
    m_IntegrationMutex.Unlock();
    // Runs without the record lock, but the callers still hold m_Mutex, so a threaded batch cannot
    // start until the awake call returns.
    object->AwakeFromLoad(kDidLoadThreaded);
    result = object;
    return kIntegrated;
}

// Null covers a missing, unfinished or failed record; callers that must tell these apart use the
// other overload.
Object* PathNamePersistentManager::IntegrateThreadedObject(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    Object* object = nullptr;
    IntegrateThreadedObject(instanceID, object);
    return object;
}

// A failed read counts as pending too, until its empty record is erased.
bool PathNamePersistentManager::HasPendingIntegration()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return !m_IntegrationList.empty();
}

bool PathNamePersistentManager::IsLoadingThreaded(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    // The second test keeps the answer true for an on-demand object whose record has already been
    // integrated, until the marks are cleared at the end of a batch.
    return m_IntegrationIndex.count(instanceID) != 0 || m_OnDemand.count(instanceID) != 0;
}
