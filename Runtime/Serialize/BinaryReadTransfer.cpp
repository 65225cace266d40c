/*
 * Decodes the variable-length, reference and image-backed fields of an object from its stream.
 * Counts read from the stream pass through a bounds check before a buffer is sized. Resource
 * images add a second source: the stream then holds a size or count with an offset, and the bytes
 * stay in the active image, which has to be activated before the field that uses it. A failure is
 * remembered by m_Cache, so a caller can read on and test HasFailed afterwards.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

int32_t BinaryReadTransfer::ReadCount(size_t minimumElementSize)
{
    int32_t count = 0;
    m_Cache.Read4(&count);
    // Dividing the bytes left avoids the overflow that multiplying the count could cause: with 40
    // bytes left and 4-byte elements, 10 passes and 11 is refused. A minimum size of 0 turns off
    // the upper bound and leaves just the sign test.
    if (count < 0 || (minimumElementSize && size_t(count) > m_Cache.BytesLeft() / minimumElementSize))
    {
        m_Cache.FailCorrupt(Format("count %d larger than the %zu bytes left", count, m_Cache.BytesLeft()).c_str());
        return 0;
    }
    return count;
}

void BinaryReadTransfer::TransferString(std::string& value)
{
    int32_t length = ReadCount(1);
    value.resize(size_t(length));
    if (length)
        m_Cache.Read(&value[0], size_t(length));
    // Padding is handled even for an empty string; "abc" from an aligned start takes 4 + 3 bytes
    // and 1 of padding.
    m_Cache.Align();
}

void BinaryReadTransfer::TransferTypelessData(int32_t& byteCount, const char*, int)
{
    // Only the count is read here, so the caller can size its buffer before asking for the bytes
    // with TransferTypelessDataBytes.
    byteCount = ReadCount(1);
}

void BinaryReadTransfer::TransferTypelessDataBytes(int32_t byteCount, void* data)
{
    if (byteCount > 0)
    {
        if (data)
            m_Cache.Read(data, size_t(byteCount));
        else
            m_Cache.Skip(size_t(byteCount));
    }
    m_Cache.Align();
}

int BinaryReadTransfer::TransferPPtrInstanceID()
{
    int32_t first = 0, second = 0;
    m_Cache.Read4(&first);
    m_Cache.Read4(&second);
    // Both numbers are consumed before this choice, so the stream advances by 8 bytes either way.
    // Without the flag, the first one already is the instance ID.
    if (!(m_Options & kReadWriteFromSerializedFile))
        return first;
    if (first == 0 && second == 0)
        return 0;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager ? manager->FileAndLocalIDToInstanceID(first, second) : 0;
}

const uint8_t* BinaryReadTransfer::FetchResourceImageData(uint32_t offset, size_t size)
{
    // After a failed read the offset and size mean nothing, so no second error is logged for them.
    if (m_Cache.IsOutOfRange())
        return nullptr;
    std::string path = m_Cache.GetCacher() ? m_Cache.GetCacher()->GetPathName() : std::string();
    if (!m_ActiveImage || !m_ActiveImage->GetData())
    {
        // The object's bytes are not all there: it must not load with this field left empty.
        ErrorString("Resource image for '" + path + "' couldn't be loaded!");
        m_Cache.StopReading();
        return nullptr;
    }
    // The range comes from the file: keep it inside the image.
    if (!m_ActiveImage->ContainsRange(offset, size))
    {
        m_Cache.FailCorrupt(Format("resource image range %u + %zu outside the image '%s' of %zu bytes", offset, size,
                                   m_ActiveImage->GetPath().c_str(), m_ActiveImage->GetSize()).c_str());
        return nullptr;
    }
    return m_ActiveImage->GetData() + offset;
}

void BinaryReadTransfer::AssignStreamedResource(StreamedResource& resource)
{
    int32_t size = 0, offset = 0;
    m_Cache.Read4(&size);
    m_Cache.Read4(&offset);
    if (m_Cache.IsOutOfRange())
        return;
    // An empty resource needs no image.
    if (size == 0 && offset == 0 && !m_ActiveImage)
    {
        resource = StreamedResource();
        return;
    }
    if (!m_ActiveImage)
    {
        std::string path = m_Cache.GetCacher() ? m_Cache.GetCacher()->GetPathName() : std::string();
        ErrorString("Resource image for '" + path + "' couldn't be loaded!");
        m_Cache.StopReading();
        return;
    }
    // Streaming reads these bytes later, straight from the file: check the range now.
    if (size < 0 || offset < 0 || !m_ActiveImage->ContainsRange(uint64_t(offset), uint64_t(size)))
    {
        m_Cache.FailCorrupt(Format("streamed range %d + %d outside the image '%s' of %zu bytes", offset, size,
                                   m_ActiveImage->GetPath().c_str(), m_ActiveImage->GetSize()).c_str());
        return;
    }
    // The record is filled only once the range has passed, so a failed read leaves it as the
    // caller gave it. The path names the image, not the file being read.
    resource.size = size;
    resource.offset = offset;
    resource.path = m_ActiveImage->GetPath();
}

const uint8_t* BinaryReadTransfer::ReadResourceImageArray(int32_t& count, size_t elementSize)
{
    int32_t pair[2] = {0, 0};
    m_Cache.Read4(&pair[0]);
    m_Cache.Read4(&pair[1]);
    // Cleared before any return, so the next container is read from the stream again. Whenever
    // null comes back, count is 0.
    m_HasActiveImage = false;
    count = 0;
    if (m_Cache.IsOutOfRange())
        return nullptr;
    if (pair[0] < 0 || pair[1] < 0)
    {
        m_Cache.FailCorrupt("negative resource image range");
        return nullptr;
    }
    if (pair[0] == 0)
        return nullptr;
    // The size is computed in 64 bits, so a huge count cannot wrap into a small range.
    const uint8_t* data = FetchResourceImageData(uint32_t(pair[1]), size_t(pair[0]) * elementSize);
    // A pair of (3, 64) with 4-byte elements asks for 12 bytes at offset 64, so count becomes 3
    // only if the image holds at least 76 bytes.
    if (data)
        count = pair[0];
    return data;
}
