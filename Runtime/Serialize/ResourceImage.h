// A side file of a serialized file whose bytes class transfers reference by (offset, size)
// instead of storing them inline; the streamed kind only records its path for streaming media.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ResourceImage
{
public:
    // Streamed: keeps the path only. Otherwise reads the whole file into memory; a file that can't
    // be read completely logs "Resource image couldn't be loaded completely".
    ResourceImage(const std::string& path, bool streamed);

    const uint8_t* GetData() const { return m_Data.get(); }
    size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Streamed; }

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

// Where a streamed field's bytes lie in its image.
struct StreamedResource
{
    int32_t offset = 0;
    int32_t size = 0;
    std::string path;
};
