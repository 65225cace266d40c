// The streamed write visitor: writes a class's fields little-endian through a block writer, with
// length-prefixed strings, counted containers, PPtr pairs and explicit 4-byte alignment points.
#pragma once

#include <string>

#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferOptions.h"

class BinaryWriteTransfer
{
public:
    BinaryWriteTransfer(CacheWriterBase& cacher, int options, int targetPlatform = -2)
        : m_Options(options), m_TargetPlatform(targetPlatform)
    {
        m_Cache.InitWrite(cacher);
    }

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsReadingPPtr() const { return false; }
    int GetFlags() const { return m_Options; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    void SetVersion(int) {}
    void Align() { m_Cache.Align(); }
    BlockCacheWriter& GetCache() { return m_Cache; }
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }

    void WriteDirect(const void* data, size_t n) { m_Cache.Write(data, n); }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0);

    void TransferString(const std::string& value)
    {
        int32_t length = int32_t(value.size());
        m_Cache.Write4(&length);
        m_Cache.Write(value.data(), value.size());
        m_Cache.Align();
    }
    void TransferTypelessData(int32_t byteCount, const char*, int = 0) { m_Cache.Write4(&byteCount); }
    void TransferTypelessDataBytes(int32_t byteCount, const void* data)
    {
        if (byteCount > 0)
            m_Cache.Write(data, size_t(byteCount));
        m_Cache.Align();
    }
    void TransferPPtrInstanceID(int instanceID);

private:
    BlockCacheWriter m_Cache;
    int m_Options;
    int m_TargetPlatform;
};

template<class T>
void BinaryWriteTransfer::Transfer(T& value, const char*, int)
{
    if constexpr (std::is_arithmetic<T>::value)
    {
        m_Cache.Write(&value, sizeof(T));
    }
    else if constexpr (std::is_same<T, std::string>::value)
    {
        TransferString(value);
    }
    else if constexpr (IsPPtr<T>::value)
    {
        TransferPPtrInstanceID(value.GetInstanceID());
    }
    else if constexpr (IsPair<T>::value)
    {
        Transfer(PairFirst(value), "first");
        Transfer(value.second, "second");
    }
    else if constexpr (ContainerTraits<T>::kIsContainer)
    {
        typedef typename ContainerTraits<T>::Element Element;
        int32_t count = int32_t(value.size());
        m_Cache.Write4(&count);
        if constexpr (!ContainerTraits<T>::kIsSet && std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value)
        {
            if (count)
                m_Cache.Write(value.data(), sizeof(Element) * value.size());
        }
        else
        {
            // A set's elements are const; a map's are pairs with a const key (handled as a pair).
            typedef std::remove_const_t<std::remove_reference_t<decltype(*value.begin())>> Stored;
            for (auto& element : value)
                Transfer(const_cast<Stored&>(element), "data");
        }
    }
    else
    {
        value.Transfer(*this);
    }
}
