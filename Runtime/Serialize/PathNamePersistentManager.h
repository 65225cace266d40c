// The persistent manager: the registry of serialized files, identified by path name, and of the
// instance IDs of the objects stored in them. It converts references between instance IDs and
// (file ID, local ID), loads objects on demand, reads batches on the loading thread and hands them
// to the main thread, which integrates them within a time budget.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Mutex.h"

class LoadedObjectActivationQueue;
class SerializedFile;

class PathNamePersistentManager : public PersistentManager
{
public:
    enum { kCacheBlockSize = 7168, kDefaultCacheBlockCount = 2 };
    // AwakeFromLoad modes of this manager: 1 after an on-demand load, 3 after integrating a batch.
    static const AwakeFromLoadMode kDidLoadFromDisk = AwakeFromLoadMode(1);
    static const AwakeFromLoadMode kDidLoadThreaded = AwakeFromLoadMode(3);

    explicit PathNamePersistentManager(int cacheBlockCount = kDefaultCacheBlockCount);
    ~PathNamePersistentManager() override;

    // Path table.
    virtual int InsertFileIdentifier(const FileIdentifier& identifier, bool create);
    // Index of the path, compared ignoring ASCII case; -1 when unknown and create is false.
    virtual int InsertPathName(const std::string& path, bool create);
    virtual std::string GetPathName(int fileIndex);
    virtual FileIdentifier GetFileIdentifier(int fileIndex);
    int GetFileCount();

    // Files.
    void SetPathRemap(const std::string& path, const std::string& target);
    std::string RemapPath(const std::string& path);
    // The open file of the path, opening it on first use; null when it cannot be opened. The caller
    // holds the manager mutex and must not keep the pointer past it.
    SerializedFile* GetSerializedFile(const std::string& path);
    bool IsStreamLoaded(const std::string& path);
    // Opens a file whose bytes are in equally sized memory blocks (borrowed; they must outlive
    // the file).
    bool LoadFromMemory(const std::string& path, uint8_t** blocks, size_t byteSize, uint32_t byteOffset,
                        size_t blockSize);
    bool HasMemoryStream(const std::string& path);
    void UnloadStream(const std::string& path);
    void UnloadUnusedStreams();

    // Identity.
    int GetInstanceIDFromPathAndLocalID(const std::string& path, int localID);
    // The stored class of the object, or -1 when the file or object is missing or the class is not
    // registered.
    int GetClassIDFromPathAndLocalID(const std::string& path, int localID);
    // (file index, local ID) of a persistent instance ID.
    bool InstanceIDToSerializedIdentifier(int instanceID, int& fileIndex, int& localID);
    // Conversions of references against the active file, for the transfer of PPtrs; the caller
    // holds the manager mutex and has pushed the active file.
    int PPtrIdentifierToInstanceID(int fileID, int pathID);
    void InstanceIDToPPtrIdentifier(int instanceID, int& fileID, int& pathID);
    void PushActiveFile(int fileIndex);
    void PopActiveFile();
    bool IsObjectAvailable(int instanceID) override;
    void MakeObjectUnpersistent(int instanceID, int markDestroyed) override;
    // File IDs continue from 10002 and runtime IDs from -10002 after the global managers.
    void ReserveInstanceIDRanges();
    Remapper& GetRemapper() { return m_Remapper; }

    // Main-thread loads.
    Object* ReadObject(int instanceID) override;
    bool ReloadFromDisk(Object* object);
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Loading-thread reads.
    Object* ReadObjectThreaded(int instanceID);
    Object* ReadObjectThreadSafe(int instanceID) override { return ReadObjectThreaded(instanceID); }
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress);
    // Loads the listed local IDs of one file, or all of them with count -1 (localIDs is then
    // filled); instanceIDs receives their IDs. 0 on success, 1 when the file cannot be opened.
    int LoadFileCompletelyThreaded(const std::string& path, std::vector<int>& localIDs, std::vector<int>& instanceIDs,
                                   int count, bool asScene, LoadProgress* progress);
    void AllowIntegrationAndWait();
    void MoveIntegrationListToAwakeQueue(LoadedObjectActivationQueue& queue);

    // Main-thread integration.
    void IntegrateThreadedObjects(float timeLimitSeconds);
    // Integrates one waiting object now; null when it has no record or its read failed.
    Object* IntegrateThreadedObject(int instanceID);
    bool HasPendingIntegration();
    bool IsLoadingThreaded(int instanceID);

    // Hook conversions of the object model: against the active file.
    bool InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& localID) override;
    int FileAndLocalIDToInstanceID(int fileID, int localID) override;

    // Clock of the integration budget, in seconds; tests inject their own.
    typedef double ClockFunction();
    static void SetIntegrationClock(ClockFunction* clock);
    static ClockFunction* GetIntegrationClock();

private:
    struct StreamEntry
    {
        std::unique_ptr<SerializedFile> file;
        int highestLocalID = 0;
    };
    struct IntegrationRecord
    {
        int instanceID;
        Object* object;
        bool completed;
    };
    // Nodes of both come from pools, not from the general heap: a level adds and drops one of
    // each per object.
    typedef std::list<IntegrationRecord, memory_pool_allocator<IntegrationRecord>> IntegrationList;
    typedef std::unordered_map<int, IntegrationList::iterator, std::hash<int>, std::equal_to<int>,
                               memory_pool_allocator<std::pair<const int, IntegrationList::iterator>>>
        IntegrationIndex;
    enum IntegrateResult { kNoRecord, kIntegrated, kReadFailed, kNotCompleted };

    void AddPathEntry();
    StreamEntry& GetStream(int fileIndex);
    SerializedFile* GetOpenFile(int fileIndex);
    bool IsBuiltinResourcesPath(const std::string& path) const;
    void MapExternalReferences(int fileIndex);
    void CloseFile(int fileIndex);
    int ActiveFile() const { return m_ActiveFiles.empty() ? -1 : m_ActiveFiles.back(); }
    void FilterAlreadyLoaded(std::vector<int>& instanceIDs);
    // Reads one object of the open file off the main thread into a new integration record; with
    // unlessAlreadyReading, an ID that has a record or is in the on-demand set is left alone
    // (false).
    bool ReadThreadedRecord(SerializedFile& file, int fileIndex, int localID, int instanceID, bool persistent,
                            bool unlessAlreadyReading);
    // Stores an object just produced by a threaded read in its record, before its fields are read.
    struct PublishTarget
    {
        PathNamePersistentManager* manager;
        IntegrationRecord* record;
    };
    static void PublishProducedObject(Object& object, void* userData);
    IntegrateResult IntegrateThreadedObject(int instanceID, Object*& result);
    void EraseRecord(IntegrationList::iterator record);

    // The stream table, the two map arrays and the path names always have the same length.
    std::vector<StreamEntry> m_Streams;
    std::vector<std::map<int, int>> m_GlobalToLocal;
    std::vector<std::map<int, int>> m_LocalToGlobal;
    Remapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap; // sorted ignoring ASCII case
    int m_CacheBlockCount;
    std::vector<int> m_ActiveFiles;
    std::set<std::string> m_MemoryFileNames;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryNamesMutex;

    std::atomic<bool> m_AllowIntegration;
    IntegrationList m_IntegrationList;
    IntegrationIndex m_IntegrationIndex;
    std::set<int> m_OnDemand;

    std::map<std::string, int> m_PathIndex; // lower-cased path -> file index
    std::vector<std::string> m_PathNames;   // in the spelling of the first registration
};

// The manager of the process, or null before creation and after destruction.
PathNamePersistentManager* GetPersistentManager();
