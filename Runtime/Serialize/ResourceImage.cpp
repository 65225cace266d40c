#include "Runtime/Serialize/ResourceImage.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "Runtime/Utilities/LogAssert.h"

void ResourceImage::AlignedFree::operator()(uint8_t* data) const
{
    std::free(data);
}

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_Path(path), m_Streamed(streamed)
{
    if (streamed)
        return;
    struct stat info;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || fstat(fileno(file), &info) != 0)
    {
        ErrorString("Resource image couldn't be loaded completely");
        if (file)
            std::fclose(file);
        return;
    }
    m_Size = size_t(info.st_size);
    m_Data.reset(static_cast<uint8_t*>(std::aligned_alloc(16, (m_Size + 15) & ~size_t(15))));
    if (m_Size && (!m_Data || std::fread(m_Data.get(), 1, m_Size, file) != m_Size))
        ErrorString("Resource image couldn't be loaded completely");
    std::fclose(file);
}
