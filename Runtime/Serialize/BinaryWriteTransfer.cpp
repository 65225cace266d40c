/*
 * Writes the fields that need more than a plain copy: object references, and blocks of bytes
 * placed in side images while the stream keeps just their size and offset. The sinks must be set
 * before such a field is transferred. A streamed resource that cannot be placed sets m_Failed and
 * is written as (0, 0), so the stream keeps its layout and the caller has to check HasFailed.
 */
#include "Runtime/Serialize/BinaryWriteTransfer.h"

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

void BinaryWriteTransfer::TransferPPtrInstanceID(int instanceID)
{
    int32_t first = instanceID;
    int32_t second = 0;
    if (m_Options & kReadWriteFromSerializedFile)
    {
        // A reference to nothing, or to an object that belongs to no file, is (0, 0).
        int fileID = 0, localID = 0;
        PersistentManager* manager = GetPersistentManagerPtr();
        if (instanceID == 0 || !manager || !manager->InstanceIDToFileAndLocalID(instanceID, fileID, localID))
            fileID = localID = 0;
        first = fileID;
        second = localID;
    }
    m_Cache.Write4(&first);
    m_Cache.Write4(&second);
}

void BinaryWriteTransfer::SetResourceImageSinks(dynamic_array<uint8_t>* const sinks[ResourceImageGroup::kCount])
{
    // Copies the pointers, not the buffers, so each sink must outlive the writing.
    for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
        m_ImageSinks[slot] = sinks[slot];
}

int32_t BinaryWriteTransfer::AppendToResourceImage(int slot, const void* data, size_t size)
{
    // Cleared before any return, so a failed field cannot divert the next container into the
    // image.
    m_ActiveImage = -1;
    // An empty field needs no image.
    if (size == 0)
        return 0;
    dynamic_array<uint8_t>* sink = slot >= 0 && slot < ResourceImageGroup::kCount ? m_ImageSinks[slot] : nullptr;
    if (!sink)
    {
        ErrorString(Format("BinaryWriteTransfer: no resource image '%s' to write a field into",
                           slot >= 0 && slot < ResourceImageGroup::kCount ? kResourceImageExtensions[slot] : "?"));
        m_Failed = true;
        return -1;
    }
    // Rounds up to a multiple of 16: a sink of 20 bytes puts the blob at 32, and the resize below
    // fills the 12 bytes between with zeros.
    size_t offset = (sink->size() + 15) & ~size_t(15);
    // Subtracting from INT32_MAX keeps the test itself from overflowing, as offset + size might.
    if (offset > size_t(INT32_MAX) || size > size_t(INT32_MAX) - offset)
    {
        ErrorString(Format("BinaryWriteTransfer: resource image '%s' would pass %d bytes", kResourceImageExtensions[slot],
                           INT32_MAX));
        m_Failed = true;
        return -1;
    }
    sink->resize(offset + size, 0);
    if (size)
        std::memcpy(sink->data() + offset, data, size);
    return int32_t(offset);
}

void BinaryWriteTransfer::WriteStreamedResource(const void* data, size_t size)
{
    int32_t offset = AppendToResourceImage(ResourceImageGroup::kStreamed, data, size);
    int32_t pair[2] = {offset < 0 ? 0 : int32_t(size), offset < 0 ? 0 : offset};
    m_Cache.Write4(&pair[0]);
    m_Cache.Write4(&pair[1]);
}
