#include "Runtime/Serialize/BinaryReadTransfer.h"

#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Utilities/Word.h"

int32_t BinaryReadTransfer::ReadCount(size_t minimumElementSize)
{
    int32_t count = 0;
    m_Cache.Read4(&count);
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
    m_Cache.Align();
}

void BinaryReadTransfer::TransferTypelessData(int32_t& byteCount, const char*, int)
{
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
    if (!(m_Options & kReadWriteFromSerializedFile))
        return first;
    if (first == 0 && second == 0)
        return 0;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager ? manager->FileAndLocalIDToInstanceID(first, second) : 0;
}
