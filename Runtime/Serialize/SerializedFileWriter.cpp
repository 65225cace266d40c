/*
 * Builds a serialized file in memory from objects or ready-made object data and can put it on
 * disk. AddObject and AddObjectData append an object's bytes to m_Data and note it in m_Objects,
 * and AddObject also collects resource image bytes in m_Images. Finish then orders the objects by
 * local ID, gives each its place, has WriteMetadata lay out the metadata and joins the parts
 * behind the header. It changes none of the collected state, so it can run again after more
 * objects are added. WriteToFile saves the result together with the images.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
class ByteSink
{
public:
    ByteSink(dynamic_array<uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap) {}
    void Bytes(const void* data, size_t n)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + n);
    }
    void U32(uint32_t value)
    {
        if (m_Swap)
            value = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
        Bytes(&value, 4);
    }
    void U16(uint16_t value)
    {
        if (m_Swap)
            value = uint16_t((value >> 8) | (value << 8));
        Bytes(&value, 2);
    }
    // Copies the terminating zero too, which is what the reader's ReadText looks for; an empty
    // text is one zero byte.
    void Text(const std::string& text) { Bytes(text.c_str(), text.size() + 1); }

private:
    dynamic_array<uint8_t>& m_Out;
    bool m_Swap;
};

void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// The alignment must be a power of two for the mask to work: 13 aligned to 8 is 20 & ~7, which is
// 16, and 16 stays 16.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Appends a stream to a byte array from an 8-byte aligned base, so that every object's stream
// lands in one buffer without a copy; the stream's alignment points stay those of position 0.
class AppendingCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    AppendingCacheWriter(dynamic_array<uint8_t>& bytes, size_t base) : m_Bytes(bytes), m_Base(base) {}
    // Cuts off the unused rest of the last block: with base 8 and size 100, one block had grown
    // the array to 264 bytes and it shrinks to 108.
    bool CompleteWriting(size_t size) override
    {
        m_Bytes.resize(m_Base + size);
        return true;
    }
    // Grows the array to the end of the block: block 1 at base 16 needs 528 bytes and starts at
    // 272. Growing may move the array, so pointers from an earlier lock must not be used after
    // another one.
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override
    {
        size_t needed = m_Base + kBlockSize * (block + 1);
        if (m_Bytes.size() < needed)
        {
            if (m_Bytes.capacity() < needed)
                m_Bytes.reserve(std::max(needed, m_Bytes.capacity() * 2));
            m_Bytes.resize(needed);
        }
        *start = m_Bytes.data() + m_Base + kBlockSize * block;
        *end = *start + kBlockSize;
    }
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "SerializedFileWriter"; }
    size_t GetStreamLength() const override { return m_Bytes.size() - m_Base; }

private:
    dynamic_array<uint8_t>& m_Bytes;
    size_t m_Base;
};
} // namespace

bool SerializedFileWriter::AddObject(Object& object, int localID)
{
    const size_t base = AlignUp(uint32_t(m_Data.size()), 8);
    size_t imageSizes[ResourceImageGroup::kCount];
    dynamic_array<uint8_t>* sinks[ResourceImageGroup::kCount];
    for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
    {
        // The image sizes before the write are what a failure goes back to.
        imageSizes[slot] = m_Images[slot].size();
        sinks[slot] = &m_Images[slot];
    }
    bool written;
    {
        AppendingCacheWriter cacher(m_Data, base);
        BinaryWriteTransfer transfer(cacher, kReadWriteFromSerializedFile);
        transfer.SetResourceImageSinks(sinks);
        written = TransferObjectWrite(object, transfer) && !transfer.HasFailed();
        // Trims m_Data to the stream's end, which the size computed below depends on.
        transfer.CompleteWriting();
    }
    if (!written)
    {
        // Nothing of a failed object stays, in the file or in its images.
        m_Data.resize(base);
        for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
            m_Images[slot].resize(imageSizes[slot]);
        return false;
    }
    m_Objects.push_back(PendingObject{localID, object.GetClassIDVirtual(), false, base, m_Data.size() - base});
    return true;
}

void SerializedFileWriter::AddObjectData(int localID, int classID, const dynamic_array<uint8_t>& data, bool destroyed)
{
    const size_t base = AlignUp(uint32_t(m_Data.size()), 8);
    m_Data.resize(base);
    m_Data.insert(m_Data.end(), data.begin(), data.end());
    m_Objects.push_back(PendingObject{localID, classID, destroyed, base, data.size()});
}

// order and starts run in parallel: starts[i] is the place of *order[i]. The fields and their
// version conditions must match SerializedFile::ParseMetadata, or the reader takes one field for
// another.
void SerializedFileWriter::WriteMetadata(dynamic_array<uint8_t>& out, const std::vector<const PendingObject*>& order,
                                         const std::vector<uint32_t>& starts) const
{
    const int v = m_Options.version;
    ByteSink sink(out, m_Options.bigEndianMetadata);
    if (v >= 7)
        sink.Text(m_Options.versionText);
    if (v >= 8)
        sink.U32(uint32_t(m_Options.targetPlatform));
    sink.U32(m_Options.typeTreeCount);
    // Versions below 7 have no field that announces long IDs, so the option is ignored there.
    const bool longIDs = v >= 7 && m_Options.longObjectIDs;
    if (v >= 7)
        sink.U32(longIDs ? 1 : 0);
    sink.U32(uint32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
    {
        const PendingObject& object = *order[i];
        if (longIDs)
        {
            // The low word comes first in the file's byte order.
            if (m_Options.bigEndianMetadata)
            {
                sink.U32(0);
                sink.U32(uint32_t(object.localID));
            }
            else
            {
                sink.U32(uint32_t(object.localID));
                sink.U32(0);
            }
        }
        else
            sink.U32(uint32_t(object.localID));
        sink.U32(starts[i]);
        sink.U32(uint32_t(object.size));
        sink.U32(uint32_t(object.classID));
        sink.U16(uint16_t(object.classID));
        sink.U16(object.destroyed ? 1 : 0);
    }
    sink.U32(uint32_t(m_Externals.size()));
    for (const FileIdentifier& reference : m_Externals)
    {
        if (v >= 5)
        {
            if (v >= 6)
                sink.Text("");
            for (uint32_t word : reference.guid)
                sink.U32(word);
            sink.U32(uint32_t(reference.type));
        }
        sink.Text(reference.pathName);
    }
    if (v >= 5)
        sink.Text("");
}

bool SerializedFileWriter::Finish(dynamic_array<uint8_t>& output) const
{
    std::vector<const PendingObject*> order;
    for (const PendingObject& object : m_Objects)
        order.push_back(&object);
    // The reader refuses a table that isn't strictly ascending, and sorting puts equal IDs side by
    // side for the check below.
    std::sort(order.begin(), order.end(), [](const PendingObject* a, const PendingObject* b) { return a->localID < b->localID; });
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i]->localID == order[i - 1]->localID)
        {
            ErrorString(Format("SerializedFileWriter::Finish: local ID %d is used twice", order[i]->localID));
            return false;
        }

    // Object starts, relative to the data offset; each object starts on an 8-byte boundary so that
    // the stream's 4-byte alignment points hold within the file.
    const bool v9 = m_Options.version >= 9;
    std::vector<uint32_t> starts;
    // Version 9 counts starts from the data offset, older versions from the file's start, behind
    // the header. Objects of 10 and 5 bytes get 0 and 16 in version 9, 24 and 40 before it, with
    // dataSize 21 and 45.
    uint32_t position = v9 ? 0 : kSerializedFileHeaderSize;
    for (const PendingObject* object : order)
    {
        position = AlignUp(position, 8);
        starts.push_back(position);
        position += uint32_t(object->size);
    }
    const uint32_t dataSize = position;

    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    WriteMetadata(metadata, order, starts);

    output.clear();
    output.resize(kSerializedFileHeaderSize);
    uint32_t metadataSize, fileSize, dataOffset;
    if (v9)
    {
        output.insert(output.end(), metadata.begin(), metadata.end());
        metadataSize = uint32_t(metadata.size());
        // With 100 bytes of metadata the data begins at 128, the next multiple of 16 after 120.
        // That keeps the 8-byte boundaries chosen above.
        dataOffset = AlignUp(uint32_t(output.size()), 16);
        output.resize(dataOffset + dataSize);
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->size)
                std::memcpy(output.data() + dataOffset + starts[i], m_Data.data() + order[i]->offset, order[i]->size);
        fileSize = uint32_t(output.size());
        output[16] = m_Options.bigEndianMetadata ? 1 : 0;
    }
    else
    {
        dataOffset = 0;
        output.resize(dataSize);
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->size)
                std::memcpy(output.data() + starts[i], m_Data.data() + order[i]->offset, order[i]->size);
        // The endianness byte stands right before the metadata and counts in its size, since the
        // reader finds it at file size minus metadata size.
        output.push_back(m_Options.bigEndianMetadata ? 1 : 0);
        output.insert(output.end(), metadata.begin(), metadata.end());
        metadataSize = uint32_t(metadata.size() + 1);
        fileSize = uint32_t(output.size());
    }
    // Filled in last, when the sizes are known, and big-endian even if the metadata isn't.
    PutBigEndian32(output.data() + 0, metadataSize);
    PutBigEndian32(output.data() + 4, fileSize);
    PutBigEndian32(output.data() + 8, uint32_t(m_Options.version));
    PutBigEndian32(output.data() + 12, dataOffset);
    return true;
}

namespace
{
// Writes under a temporary name and renames when complete, so a failed write leaves an existing
// file at path as it was.
bool WriteWholeFile(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what is still buffered, so an error here means the data isn't complete
    // either.
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        ErrorString(Format("SerializedFileWriter::WriteToFile: could not write '%s'", path.c_str()));
        return false;
    }
    return true;
}
} // namespace

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!Finish(bytes))
        return false;
    // The images go first, so the file never appears on disk without the images it points into.
    for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
    {
        std::string imagePath = path + "." + kResourceImageExtensions[slot];
        // An image left by an earlier save would no longer belong to the file, so it is removed;
        // it is no error if there was none.
        if (m_Images[slot].empty())
            std::remove(imagePath.c_str());
        else if (!WriteWholeFile(imagePath, m_Images[slot]))
            return false;
    }
    return WriteWholeFile(path, bytes);
}
