/*
 * Turns a byte stream, from disk or from memory, into a table of object records and then reads
 * single objects out of it. The Initialize methods differ in the cacher they build; once it is
 * there, they go through Finish and ReadHeader, which checks the header, finds the metadata and
 * hands it to ParseMetadata. That fills m_Objects and m_Externals, and a refusal empties both
 * again. Lookups and ReadObject rely on m_Objects being strictly ascending by local ID, and
 * ReadObject needs the cacher of a successful Initialize call.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

const char* const kMirelVersionString = "1.0.0f1";

namespace
{
uint32_t SwapUInt32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// Built from single bytes, so the platform's byte order doesn't matter: 00 00 00 14 gives 20.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Walks the metadata; any read past its end sets failed and yields zeros.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, size_t size, bool swap) : m_Cursor(data), m_End(data + size), m_Swap(swap) {}

    uint32_t Read32()
    {
        uint32_t value = 0;
        ReadBytes(&value, 4);
        return m_Swap ? SwapUInt32(value) : value;
    }
    uint16_t Read16()
    {
        uint16_t value = 0;
        ReadBytes(&value, 2);
        return m_Swap ? uint16_t((value >> 8) | (value << 8)) : value;
    }
    void ReadBytes(void* destination, size_t n)
    {
        if (n == 0)
            return;
        if (size_t(m_End - m_Cursor) < n)
        {
            m_Failed = true;
            // Staying at the end makes later number reads fail as well, so callers can read
            // several fields and test Failed once.
            m_Cursor = m_End;
            std::memset(destination, 0, n);
            return;
        }
        std::memcpy(destination, m_Cursor, n);
        m_Cursor += n;
    }
    // Up to the terminating zero or the end of the metadata.
    std::string ReadText()
    {
        if (m_Cursor == m_End)
            return std::string();
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(m_Cursor, 0, size_t(m_End - m_Cursor)));
        // Text without a terminator runs to the end and isn't a failure; the loss shows up when a
        // number is read after it.
        const uint8_t* stop = zero ? zero : m_End;
        std::string text(reinterpret_cast<const char*>(m_Cursor), size_t(stop - m_Cursor));
        m_Cursor = zero ? zero + 1 : m_End;
        return text;
    }
    size_t Left() const { return size_t(m_End - m_Cursor); }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
    bool m_Failed = false;
};

// Accepts the exact engine version or, when the text has a line feed, anything before it as long
// as the rest is exactly "1": "abc\n1" passes, "abc\n12" doesn't.
bool VersionTextAccepted(const std::string& text)
{
    size_t lineFeed = text.find('\n');
    if (lineFeed != std::string::npos)
        return text.compare(lineFeed + 1, std::string::npos, "1") == 0;
    return text == kMirelVersionString;
}
} // namespace

bool SerializedFile::InitializeRead(const std::string& path, size_t cacheBlockSize, size_t cacheBlockCount,
                                    uint32_t options, uint32_t baseOffset)
{
    FileCacherRead* cacher = new FileCacherRead(path, cacheBlockSize, cacheBlockCount);
    m_Cacher.reset(cacher);
    if (!cacher->IsOpen())
        return false;
    return Finish(options, baseOffset);
}

bool SerializedFile::InitializeMemoryBlocks(uint8_t** blocks, size_t length, size_t blockSize, uint32_t baseOffset,
                                            uint32_t options)
{
    m_OpenedFromMemory = true;
    m_Cacher.reset(new MemoryCacherReadBlocks(blocks, length, blockSize));
    return Finish(options, baseOffset);
}

bool SerializedFile::InitializeMemory(const uint8_t* data, size_t length, uint32_t options, const std::string& name)
{
    m_MemoryBlockTable.clear();
    // One pointer per block, the last block possibly shorter: 250000 bytes give blocks at 0,
    // 102400 and 204800. A length of 0 leaves the table empty, and ReadHeader then refuses the
    // stream.
    for (size_t offset = 0; offset < length; offset += kMemoryBlockSize)
        m_MemoryBlockTable.push_back(const_cast<uint8_t*>(data) + offset);
    m_OpenedFromMemory = true;
    MemoryCacherReadBlocks* cacher = new MemoryCacherReadBlocks(m_MemoryBlockTable.data(), length, kMemoryBlockSize);
    cacher->SetPathName(name);
    m_Cacher.reset(cacher);
    return Finish(options, 0);
}

// The options and base offset must be stored before ReadHeader runs, because it and ParseMetadata
// work from the members.
bool SerializedFile::Finish(uint32_t options, uint32_t baseOffset)
{
    m_Options = options | kSerializedFileReadFlag;
    m_BaseOffset = baseOffset;
    return ReadHeader();
}

bool SerializedFile::Fail()
{
    ErrorString(Format("Failed to read file '%s' because it is corrupted.", GetPathName().c_str()));
    m_Objects.clear();
    m_Externals.clear();
    return false;
}

bool SerializedFile::Reject(const char* reason)
{
    ErrorString(Format("Failed to read file '%s': %s.", GetPathName().c_str(), reason));
    m_Objects.clear();
    m_Externals.clear();
    return false;
}

// Two layouts exist. Version 9 has the metadata right after the header and the object data at
// dataOffset; older versions have the object data first and the metadata at the end, led by the
// endianness byte. Each branch reduces its layout to metadataStart, parsedSize, dataOffset and
// bound, so the code after them is shared.
bool SerializedFile::ReadHeader()
{
    const uint64_t streamLength = m_Cacher->GetStreamLength();
    if (streamLength < uint64_t(m_BaseOffset) + kSerializedFileHeaderSize)
        return Reject("the stream is shorter than the 20-byte header");
    uint8_t header[kSerializedFileHeaderSize];
    m_Cacher->DirectRead(header, m_BaseOffset, sizeof(header));
    uint32_t metadataSize = ReadBigEndian32(header + 0);
    uint32_t fileSize = ReadBigEndian32(header + 4);
    uint32_t version = ReadBigEndian32(header + 8);
    uint32_t dataOffset = ReadBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu)
        return Reject("the header's metadata size is invalid");
    if (version == 1 || version > kCurrentSerializedFileVersion)
        return Reject(Format("format version %u is not supported", version).c_str());
    m_Version = int(version);

    uint64_t metadataStart;
    uint64_t parsedSize;
    uint64_t bound;
    if (version == 9)
    {
        if (uint64_t(m_BaseOffset) + fileSize > streamLength)
            return Reject("the file is truncated (its header gives a larger size)");
        if (dataOffset > fileSize)
            return Reject("the data offset lies beyond the end of the file");
        metadataStart = kSerializedFileHeaderSize;
        parsedSize = metadataSize;
        // The metadata must lie inside the file (the header's metadata size is outside input too).
        if (metadataStart + parsedSize > fileSize)
            return Reject("the metadata runs past the end of the file");
        m_Endianness = header[16];
        bound = fileSize;
    }
    else
    {
        if (metadataSize == 0)
            return Reject("the metadata is empty");
        if (uint64_t(m_BaseOffset) + fileSize > streamLength)
            return Reject("the file is truncated (its header gives a larger size)");
        if (metadataSize > fileSize)
            return Reject("the metadata is larger than the file");
        // Can't go below zero after the check above. With a file size of 1000 and a metadata size
        // of 200, the endianness byte is at 800, the metadata takes the 199 bytes from 801, and
        // object data must end by 800.
        uint64_t m = uint64_t(fileSize) - metadataSize;
        m_Cacher->DirectRead(&m_Endianness, m_BaseOffset + m, 1);
        metadataStart = m + 1;
        parsedSize = metadataSize - 1;
        // Object starts in these versions already count from the start of the file, so the
        // header's data offset is dropped.
        dataOffset = 0;
        bound = m;
    }
    if (m_Endianness > 1)
        return Reject("the endianness byte is neither 0 nor 1");

    // The size was checked against the file size and the stream length first, so a false header
    // can't ask for more memory than the stream has bytes.
    std::vector<uint8_t> metadata(static_cast<size_t>(parsedSize));
    if (parsedSize)
        m_Cacher->DirectRead(metadata.data(), size_t(m_BaseOffset + metadataStart), size_t(parsedSize));
    if (!ParseMetadata(metadata.data(), metadata.size(), dataOffset, bound))
        return Fail();

    if (m_Endianness == 1)
    {
        // Object data of a big-endian file would be read with every value byte-swapped, or the
        // objects left default-valued; refuse the file instead.
        return Reject("its data is big-endian, which this platform can't read");
    }
    return true;
}

// Which fields are present depends on the version, and SerializedFileWriter::WriteMetadata must
// keep the same order. Returning false leaves the clean-up to Fail, called from ReadHeader.
bool SerializedFile::ParseMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint64_t bound)
{
    MetadataCursor cursor(data, size, m_Endianness == 1);
    const int v = m_Version;
    if (v >= 7)
        m_VersionText = cursor.ReadText();
    if (v >= 8)
    {
        m_TargetPlatform = int32_t(cursor.Read32());
        // Tested before the comparison, or metadata that ends too early would be reported as a
        // wrong build target of 0.
        if (cursor.Failed())
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not "
                               "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                               "target platform that it is used by.\nFile's Build target is: %d\n",
                               m_TargetPlatform));
            return false;
        }
    }
    uint32_t typeTreeCount = cursor.Read32();
    if (cursor.Failed())
        return false;
    if (typeTreeCount != 0)
        ErrorString("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");
    bool longObjectIDs = false;
    if (v >= 7)
        longObjectIDs = cursor.Read32() != 0;

    uint32_t objectCount = cursor.Read32();
    // ID, start, size, type ID, class ID and destroyed flag take 20 bytes with short IDs and 24
    // with long ones. With 100 bytes left, at most 5 short records are accepted.
    const size_t recordSize = (longObjectIDs ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    // Refuse the count before reserving storage for it.
    if (cursor.Failed() || objectCount > cursor.Left() / recordSize)
        return false;
    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        ObjectInfo info;
        if (longObjectIDs)
        {
            // A braced list is evaluated left to right, so words[0] is the first word in the file;
            // function arguments would have no such order.
            uint32_t words[2] = {cursor.Read32(), cursor.Read32()};
            // Only the low 32 bits count: the first word little-endian, the second big-endian.
            info.localID = int32_t(m_Endianness == 1 ? words[1] : words[0]);
        }
        else
            info.localID = int32_t(cursor.Read32());
        uint32_t start = cursor.Read32();
        uint32_t byteSize = cursor.Read32();
        info.typeID = int32_t(cursor.Read32());
        info.classID = int16_t(cursor.Read16());
        info.isDestroyed = cursor.Read16();
        if (cursor.Failed())
            return false;
        // Widened to 64 bits so the sum can't wrap: start 16 with data offset 4096 gives 4112.
        // Once it is within bound, it fits 32 bits again.
        uint64_t absoluteStart = uint64_t(start) + dataOffset;
        if (int32_t(start) < 0 || int32_t(byteSize) < 0 || absoluteStart + byteSize > bound)
            return false;
        // The table is searched by binary search, so it must be strictly ascending.
        if (!m_Objects.empty() && info.localID <= m_Objects.back().localID)
            return false;
        info.byteStart = uint32_t(absoluteStart);
        info.byteSize = byteSize;
        if (info.typeID == 1012)
            info.typeID = 1011;
        if (info.classID == 1012)
            info.classID = 1011;
        m_Objects.push_back(info);
    }

    // The version text matters when there are objects to read, the type tree count is 0 and the
    // file isn't opened as builtin resources; otherwise any text passes.
    if (!m_Objects.empty() && typeTreeCount == 0 && !(m_Options & kBuiltinResourcesFlag) &&
        !VersionTextAccepted(m_VersionText))
    {
        ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                           GetPathName().c_str(), kMirelVersionString, m_VersionText.c_str()));
        return false;
    }

    uint32_t externalCount = cursor.Read32();
    // Each reference takes at least one byte (its path's terminator).
    if (cursor.Failed() || externalCount > cursor.Left())
        return false;
    m_Externals.clear();
    m_Externals.resize(externalCount);
    for (FileIdentifier& reference : m_Externals)
    {
        if (v >= 5)
        {
            if (v >= 6)
                cursor.ReadText();
            for (uint32_t& word : reference.guid)
                word = cursor.Read32();
            reference.type = int32_t(cursor.Read32());
        }
        reference.pathName = cursor.ReadText();
        if (cursor.Failed())
            return false;
    }
    // A closing text, read and dropped. If the metadata ends before it, ReadText returns an empty
    // text and the file is still accepted.
    if (v >= 5)
        cursor.ReadText();
    return !cursor.Failed();
}

// lower_bound gives the first record whose ID isn't smaller, which may be the end or a larger ID,
// hence both tests. The pointer goes stale when DestroyObject inserts a record.
const ObjectInfo* SerializedFile::Find(int localID) const
{
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                                  [](const ObjectInfo& info, int id) { return info.localID < id; });
    return found != m_Objects.end() && found->localID == localID ? &*found : nullptr;
}

bool SerializedFile::IsAvailable(int localID) const
{
    const ObjectInfo* info = Find(localID);
    return info && !info->isDestroyed;
}

// A destroyed record still answers with its class ID; one that DestroyObject inserted has 0.
int SerializedFile::GetClassID(int localID) const
{
    const ObjectInfo* info = Find(localID);
    return info ? info->classID : 0;
}

void SerializedFile::GetAllFileIDs(std::vector<int>& output) const
{
    for (const ObjectInfo& info : m_Objects)
    {
        RTTI* rtti = Object::ClassIDToRTTI(info.classID);
        if (!info.isDestroyed && rtti && rtti->factory)
            output.push_back(info.localID);
    }
}

int SerializedFile::GetHighestID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().localID;
}

// Marks the record but keeps it in the table. An absent ID gets a new destroyed record at the
// place where lower_bound stopped, which keeps the table ascending: 5 goes between 3 and 8. The
// result tells whether the record was there before.
bool SerializedFile::DestroyObject(int localID)
{
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                                  [](const ObjectInfo& info, int id) { return info.localID < id; });
    if (found != m_Objects.end() && found->localID == localID)
    {
        found->isDestroyed = 1;
        return true;
    }
    ObjectInfo info;
    info.localID = localID;
    info.isDestroyed = 1;
    m_Objects.insert(found, info);
    return false;
}

// Ownership moves into m_OwnedImages, while m_ResourceImages gets the plain pointers that
// ReadObject hands to the transfer. The caller's array is left with nulls, and images owned before
// are destroyed.
void SerializedFile::AdoptResourceImages(std::unique_ptr<ResourceImage> (&images)[ResourceImageGroup::kCount])
{
    for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
    {
        m_OwnedImages[slot] = std::move(images[slot]);
        m_ResourceImages.images[slot] = m_OwnedImages[slot].get();
    }
}

// The result is the new reference's file ID, counted from 1: the third reference gives 3.
int SerializedFile::AddExternalRef(const FileIdentifier& reference)
{
    m_Externals.push_back(reference);
    return int(m_Externals.size());
}

// A missing or destroyed record gives back the object passed in, unchanged, which may be null. The
// producedCallback isn't called for an object passed in.
Object* SerializedFile::ReadObject(int localID, int instanceID, ObjectCreationMode mode, bool persistent, Object* object,
                                   ObjectProducedCallback* producedCallback, void* userData)
{
    const ObjectInfo* info = Find(localID);
    if (!info || info->isDestroyed)
        return object;
    bool produced = false;
    if (!object)
    {
        object = Object::Produce(info->classID, instanceID, kMemBaseObject, mode);
        if (!object)
        {
            ErrorString(Format("Could not produce class with ID %d", int(info->classID)));
            return nullptr;
        }
        produced = true;
    }
    object->SetIsPersistent(persistent);
    if (produced && producedCallback)
        producedCallback(*object, userData);

    int options = int(m_Options) | kReadWriteFromSerializedFile;
    if (mode == kCreateObjectFromNonMainThread)
        options |= kThreadedSerializationFlag;
    size_t start = size_t(m_BaseOffset) + info->byteStart;
    BinaryReadTransfer transfer(*m_Cacher, start, info->byteSize, options);
    transfer.SetResourceImages(m_ResourceImages);
    bool known = TransferObjectRead(*object, transfer);
    bool corrupt = transfer.HasFailed();
    size_t consumed = transfer.End() - start;

    if (!known || corrupt)
    {
        // One error naming the file was logged already; keep nothing half-read.
        if (produced)
        {
            // Reached just for an object produced above; one passed in isn't destroyed, though the
            // result is null all the same. The creation mode picks the way of removal.
            if (mode == kCreateObjectDefault)
                DestroySingleObject(object);
            else
                DeleteObjectNoUnregister(object);
        }
        return nullptr;
    }
    // A wrong length is reported, but the object is kept, since its fields were read without
    // failure.
    if (consumed != info->byteSize)
    {
        if (info->classID == 114)
            ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d bytes but "
                               "expected %d bytes)\nDid you #ifdef MIREL_EDITOR a section of your serialized properties "
                               "in any of your scripts?",
                               int(consumed), int(info->byteSize)));
        else
            ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                               Object::ClassIDToString(info->classID).c_str(), int(consumed), int(info->byteSize)));
    }
    if (m_Options & kBuiltinResourcesFlag)
        object->SetHideFlags(kHideInHierarchy | kHideInspector | kDontSave | kNotEditable);
    return object;
}
