// The streamed write visitor: writes a class's fields little-endian through a block writer, with
// length-prefixed strings, counted containers, PPtr pairs and explicit 4-byte alignment points.
#pragma once

#include <string>

#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/TransferDefines.h"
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

    // Resource images: the serialized-file writer hands over one byte sink per slot (borrowed;
    // null slots have none). A class transfer activates a slot for its next container field,
    // whose elements then go to that image while the stream holds (count, byte offset).
    void SetResourceImageSinks(dynamic_array<uint8_t>* const sinks[ResourceImageGroup::kCount]);
    void SetActiveResourceImage(int slot) { m_ActiveImage = slot; }
    bool HasActiveResourceImage() const { return m_ActiveImage != -1; }
    // The file being written has a sink for the image of this slot.
    bool HasResourceImageSink(int slot) const { return slot >= 0 && slot < ResourceImageGroup::kCount && m_ImageSinks[slot]; }
    // The write side of a streamed resource: appends the bytes to the streamed image and writes
    // their (size, offset) pair.
    void WriteStreamedResource(const void* data, size_t size);
    // True after a field could not be placed in its image (no sink, or the image would pass the
    // 2 GB an offset can address); one error was logged.
    bool HasFailed() const { return m_Failed; }

private:
    // Appends size bytes to the active image (each blob starts 16-byte aligned) and returns the
    // offset, or -1 with one logged error; clears the active image.
    int32_t AppendToResourceImage(int slot, const void* data, size_t size);
    template<class Container>
    void WriteToResourceImage(Container& value);

    dynamic_array<uint8_t>* m_ImageSinks[ResourceImageGroup::kCount] = {nullptr, nullptr, nullptr};
    int m_ActiveImage = -1;
    bool m_Failed = false;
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
        if (m_ActiveImage != -1)
        {
            WriteToResourceImage(value);
            return;
        }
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

template<class Container>
void BinaryWriteTransfer::WriteToResourceImage(Container& value)
{
    typedef typename ContainerTraits<Container>::Element Element;
    int slot = m_ActiveImage;
    int32_t pair[2] = {int32_t(value.size()), 0};
    // Only arrays of plain values can live in an image; the reader leaves any other container as
    // it is, so its elements are not written at all.
    if constexpr (!ContainerTraits<Container>::kIsSet && std::is_arithmetic<Element>::value &&
                  !std::is_same<Element, bool>::value)
    {
        int32_t offset = AppendToResourceImage(slot, value.data(), sizeof(Element) * value.size());
        if (offset < 0)
            pair[0] = 0;
        else
            pair[1] = offset;
    }
    m_ActiveImage = -1;
    m_Cache.Write4(&pair[0]);
    m_Cache.Write4(&pair[1]);
}
