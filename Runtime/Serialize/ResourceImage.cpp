/*
 * Loads a side file whole into an aligned buffer, or for a streamed image records only its size.
 * Failures are logged and leave the size at 0 and the data null, so a caller can test for them
 * afterwards.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "Runtime/Utilities/LogAssert.h"

const char* const kResourceImageExtensions[ResourceImageGroup::kCount] = {"resG", "res", "resS"};

void ResourceImage::AlignedFree::operator()(uint8_t* data) const
{
    std::free(data);
}

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_Path(path), m_Streamed(streamed)
{
    struct stat info;
    if (streamed)
    {
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            m_Size = size_t(info.st_size);
        else
            ErrorString("Resource image couldn't be loaded completely: '" + path + "' can't be opened");
        return;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        ErrorString("Resource image couldn't be loaded completely: '" + path + "' can't be opened");
        if (file)
            std::fclose(file);
        return;
    }
    // The allocation is rounded up to a multiple of 16, so 20 bytes take 32. An empty file still
    // gets 16, which keeps its data pointer non-null, unlike a failed load.
    size_t size = size_t(info.st_size);
    // 16-byte aligned, so vertex and pixel data taken from the image are aligned for any element.
    m_Data.reset(static_cast<uint8_t*>(std::aligned_alloc(16, size ? (size + 15) & ~size_t(15) : 16)));
    if (!m_Data || (size && std::fread(m_Data.get(), 1, size, file) != size))
    {
        ErrorString("Resource image couldn't be loaded completely: '" + path + "' is shorter than its size or unreadable");
        // Drops a partly filled buffer; with size 0, ContainsRange then rejects every non-empty
        // range.
        m_Data.reset();
        size = 0;
    }
    m_Size = size;
    std::fclose(file);
}
