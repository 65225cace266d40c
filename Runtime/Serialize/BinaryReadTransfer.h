// The streamed read visitor: reads a class's fields from one object's byte range. Every count and
// length is checked against the bytes left before anything is allocated; a corrupt stream logs one
// error naming the file and leaves the remaining fields zero.
#pragma once

#include <string>

#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/TransferDefines.h"
#include "Runtime/Serialize/TransferOptions.h"

class BinaryReadTransfer
{
public:
    BinaryReadTransfer(CacheReaderBase& cacher, size_t position, size_t size, int options) : m_Options(options)
    {
        m_Cache.InitRead(cacher, position, size);
    }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    int GetFlags() const { return m_Options; }
    void SetVersion(int) {}
    void Align() { m_Cache.Align(); }
    BlockCacheReader& GetCache() { return m_Cache; }
    // Releases the reader; the final stream position.
    size_t End() { return m_Cache.End(); }
    bool HasFailed() const { return m_Cache.IsOutOfRange(); }

    void ReadDirect(void* data, size_t n) { m_Cache.Read(data, n); }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0);

    void TransferString(std::string& value);
    // Reads the byte count, refusing one larger than the bytes left (then 0).
    void TransferTypelessData(int32_t& byteCount, const char*, int = 0);
    // Null data skips the bytes.
    void TransferTypelessDataBytes(int32_t byteCount, void* data);
    int TransferPPtrInstanceID();

    // Reads a container count; a negative count or one that the bytes left cannot hold marks the
    // stream corrupt and gives 0.
    int32_t ReadCount(size_t minimumElementSize);

    // Resource images: a class transfer activates one for its next container-like field, which
    // the stream then holds as (count, offset into the image).
    void SetResourceImages(const ResourceImageGroup& images) { m_Images = images; }
    void SetActiveResourceImage(int slot) { m_ActiveImage = slot >= 0 && slot < ResourceImageGroup::kCount ? m_Images.images[slot] : nullptr; m_HasActiveImage = true; }
    bool HasActiveResourceImage() const { return m_HasActiveImage; }
    // The file being read comes with the image of this slot.
    bool HasResourceImage(int slot) const { return slot >= 0 && slot < ResourceImageGroup::kCount && m_Images.images[slot]; }
    // The address of [offset, offset + size) in the active image, or null (with one error) when
    // there is no image or the range lies outside it.
    const uint8_t* FetchResourceImageData(uint32_t offset, size_t size);
    // Consumes the active image's (count, offset) pair of an array of count elements of
    // elementSize bytes and clears the image: their address inside the image, or null (with one
    // error) when the range lies outside it; null without error for an empty array.
    const uint8_t* ReadResourceImageArray(int32_t& count, size_t elementSize);
    // Reads the (size, offset) pair of a streamed field into the record; keeps the image active.
    void AssignStreamedResource(StreamedResource& resource);

private:
    // Reads the pair of a field stored in the active image and clears the image; null when none.
    template<class Element>
    const Element* ReadFromResourceImage(int32_t& count);

    ResourceImageGroup m_Images;
    ResourceImage* m_ActiveImage = nullptr;
    bool m_HasActiveImage = false;
    BlockCacheReader m_Cache;
    int m_Options;
};

template<class Element>
const Element* BinaryReadTransfer::ReadFromResourceImage(int32_t& count)
{
    int32_t pair[2] = {0, 0};
    m_Cache.Read4(&pair[0]);
    m_Cache.Read4(&pair[1]);
    m_HasActiveImage = false;
    count = pair[0];
    if constexpr (!std::is_arithmetic<Element>::value)
        return nullptr;
    else
    {
        if (count < 0 || pair[1] < 0)
        {
            m_Cache.FailCorrupt("negative resource image range");
            return nullptr;
        }
        // An empty field needs no image.
        if (count == 0)
            return nullptr;
        const uint8_t* data = FetchResourceImageData(uint32_t(pair[1]), size_t(count) * sizeof(Element));
        return reinterpret_cast<const Element*>(data);
    }
}

template<class T>
void BinaryReadTransfer::Transfer(T& value, const char*, int)
{
    if constexpr (std::is_same<T, bool>::value)
    {
        uint8_t byte = 0;
        m_Cache.ReadByte(&byte);
        value = byte != 0;
    }
    else if constexpr (std::is_arithmetic<T>::value)
    {
        m_Cache.Read(&value, sizeof(T));
    }
    else if constexpr (std::is_same<T, std::string>::value)
    {
        TransferString(value);
    }
    else if constexpr (IsPPtr<T>::value)
    {
        value.SetInstanceID(TransferPPtrInstanceID());
    }
    else if constexpr (IsPair<T>::value)
    {
        Transfer(PairFirst(value), "first");
        Transfer(value.second, "second");
    }
    else if constexpr (ContainerTraits<T>::kIsContainer)
    {
        typedef typename ContainerTraits<T>::Element Element;
        if (m_HasActiveImage)
        {
            // Only arrays of plain values can take their elements from an image; others consume
            // the pair and stay as they are.
            int32_t count = 0;
            const Element* elements = ReadFromResourceImage<Element>(count);
            if constexpr (!ContainerTraits<T>::kIsSet && std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value)
            {
                if (elements)
                    value.assign(elements, elements + count);
                else if (count == 0)
                    value.clear();
            }
            return;
        }
        int32_t count = ReadCount(MinimumStreamSize<Element>());
        if constexpr (ContainerTraits<T>::kIsSet)
        {
            value.clear();
            for (int32_t i = 0; i < count; ++i)
            {
                Element element{};
                Transfer(element, "data");
                value.insert(element);
            }
        }
        else
        {
            value.resize(size_t(count));
            if constexpr (std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value)
            {
                if (count)
                    m_Cache.Read(value.data(), sizeof(Element) * size_t(count));
            }
            else
            {
                for (auto& element : value)
                    Transfer(element, "data");
            }
        }
    }
    else
    {
        value.Transfer(*this);
    }
}
