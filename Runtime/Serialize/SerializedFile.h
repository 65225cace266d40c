// A serialized file opened for reading: validates the big-endian header and the metadata (engine
// version, target platform, object table, external references), then reads single objects by
// local ID through the streamed read visitor. Files are outside input: every offset and count is
// checked before use, and a file that fails is not opened.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileFormat.h"

class SerializedFile
{
public:
    enum { kFileCacheBlockSize = 7168, kMemoryBlockSize = 102400 };

    SerializedFile() {}
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens a file on disk through a block cache.
    bool InitializeRead(const std::string& path, size_t cacheBlockSize, size_t cacheBlockCount, uint32_t options,
                        uint32_t baseOffset = 0);
    // Opens a stream held in equally sized memory blocks (borrowed; they must outlive the file).
    bool InitializeMemoryBlocks(uint8_t** blocks, size_t length, size_t blockSize, uint32_t baseOffset, uint32_t options);
    // Opens a contiguous byte range (borrowed); name is used in messages.
    bool InitializeMemory(const uint8_t* data, size_t length, uint32_t options, const std::string& name = "none");

    bool IsAvailable(int localID) const;
    // The record's class ID; 0 for an absent local ID.
    int GetClassID(int localID) const;
    // Local IDs of the records that exist and whose class can be produced, in table order.
    void GetAllFileIDs(std::vector<int>& output) const;
    int GetHighestID() const;
    bool DestroyObject(int localID);

    // Told of an object the read has just produced, before any of its fields are read.
    typedef void ObjectProducedCallback(Object& object, void* userData);

    // Reads the object stored under localID. Without an object passed in, produces one of the
    // record's class with the instance ID and creation mode, and tells `produced` of it before
    // reading its fields (so that what those fields load on demand can find it while it is being
    // read). Null when there is nothing to read or the data is corrupt (a produced object is then
    // destroyed again, so nothing half-read stays).
    Object* ReadObject(int localID, int instanceID, ObjectCreationMode mode, bool persistent, Object* object = nullptr,
                       ObjectProducedCallback* produced = nullptr, void* userData = nullptr);

    // The side files handed to every object read (borrowed; they must outlive the file).
    void SetResourceImages(const ResourceImageGroup& images) { m_ResourceImages = images; }
    // The same, owned by the file: they close with it. Any slot may be null.
    void AdoptResourceImages(std::unique_ptr<ResourceImage> (&images)[ResourceImageGroup::kCount]);

    int AddExternalRef(const FileIdentifier& reference);
    const std::deque<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    const std::vector<ObjectInfo>& GetObjects() const { return m_Objects; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    int GetFormatVersion() const { return m_Version; }
    const std::string& GetVersionText() const { return m_VersionText; }
    uint32_t GetOptions() const { return m_Options; }
    bool IsOpenedFromMemory() const { return m_OpenedFromMemory; }
    std::string GetPathName() const { return m_Cacher ? m_Cacher->GetPathName() : std::string(); }

private:
    bool Finish(uint32_t options, uint32_t baseOffset);
    bool ReadHeader();
    bool ParseMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint64_t bound);
    const ObjectInfo* Find(int localID) const;
    bool Fail();
    bool Reject(const char* reason);

    std::unique_ptr<CacheReaderBase> m_Cacher;
    std::vector<uint8_t*> m_MemoryBlockTable;  // for InitializeMemory
    std::vector<ObjectInfo> m_Objects;         // sorted by local ID
    std::deque<FileIdentifier> m_Externals;    // growing never moves existing records
    std::string m_VersionText;
    ResourceImageGroup m_ResourceImages;
    std::unique_ptr<ResourceImage> m_OwnedImages[ResourceImageGroup::kCount];
    uint32_t m_BaseOffset = 0;
    uint32_t m_Options = 0;
    int m_Version = 0;
    int m_TargetPlatform = -2;
    uint8_t m_Endianness = 0;
    bool m_OpenedFromMemory = false;
};
