// A side file of a serialized file whose bytes class transfers reference by (offset, size)
// instead of storing them inline; the streamed kind only records its path for streaming media.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ResourceImage
{
public:
    // Streamed: keeps the path (and the file's size, for range checks) only. Otherwise reads the
    // whole file into memory; a file that can't be read completely logs "Resource image couldn't
    // be loaded completely" with its path and keeps no data, so nothing reads a half-filled image.
    ResourceImage(const std::string& path, bool streamed);

    // Null for a streamed image and for one that failed to load.
    const uint8_t* GetData() const { return m_Data.get(); }
    // The file's size in bytes (0 when it could not be read).
    size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Streamed; }
    // True when [offset, offset + size) lies inside the image.
    bool ContainsRange(uint64_t offset, uint64_t size) const { return offset <= m_Size && size <= m_Size - offset; }

private:
    struct AlignedFree
    {
        void operator()(uint8_t* data) const;
    };
    std::unique_ptr<uint8_t, AlignedFree> m_Data;
    size_t m_Size = 0;
    std::string m_Path;
    bool m_Streamed;
};

// The three images of a serialized file ("resG", "res" and the streamed "resS"); slots may be null.
struct ResourceImageGroup
{
    enum { kGPUData = 0, kDefault = 1, kStreamed = 2, kCount = 3 };
    ResourceImage* images[kCount] = {nullptr, nullptr, nullptr};
};

// The side-file extensions of the slots, in slot order.
extern const char* const kResourceImageExtensions[ResourceImageGroup::kCount];

// Where a streamed field's bytes lie in its image.
struct StreamedResource
{
    int32_t offset = 0;
    int32_t size = 0;
    std::string path;
};
