/*
 * Gives a pixel view ownership of its memory. A change of size or format builds a second image,
 * blits into it and swaps all five fields, so the old pixels leave with the temporary and are
 * freed by its destructor. Saving encodes into a memory buffer first and touches the file only if
 * that succeeded.
 */
#include "Runtime/Textures/Image.h"

#include <utility>

#include "Runtime/Textures/PNGImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/MemoryManager.h"

Image::Image(int width, int height, TextureFormat format)
{
    Allocate(width, height, format);
}

Image::~Image()
{
    Release();
}

void Image::Allocate(int width, int height, TextureFormat format)
{
    // Size and format are recorded even when no memory follows, so the pixel pointer, not the
    // width, tells whether there are pixels.
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = 0;
    m_Image = nullptr;
    if (!IsImageTextureFormat(format) || width <= 0 || height <= 0)
        return;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // Widened before multiplying: 160000 bytes per row times 20000 rows is 3.2 billion, past a
    // 32-bit int.
    const size_t bytes = size_t(m_RowBytes) * size_t(height) + 16;
    // Sizes can come from outside data: a refused allocation leaves the image without pixels.
    m_Image = static_cast<uint8_t*>(MIREL_MALLOC_NULL(kMemTexture, bytes));
}

void Image::Release()
{
    if (m_Image)
        MIREL_FREE(kMemTexture, m_Image);
    m_Image = nullptr;
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatImageFrom(*this, width, height, format, mode);
}

void Image::ReformatImageFrom(const ImageReference& source, int width, int height, TextureFormat format, BlitMode mode)
{
    Image replacement(width, height, format);
    // Copies nothing if either side has no pixels; the swaps still follow, so the old pixels go in
    // that case too.
    replacement.BlitImage(source, mode);
    // `source` may be this image: its pixels are released only after the blit.
    std::swap(m_Format, replacement.m_Format);
    std::swap(m_Width, replacement.m_Width);
    std::swap(m_Height, replacement.m_Height);
    std::swap(m_RowBytes, replacement.m_RowBytes);
    std::swap(m_Image, replacement.m_Image);
}

bool Image::SaveAsPNG(const std::string& path) const
{
    dynamic_array<uint8_t> buffer(kMemDynamicArray);
    if (!ConvertImageToPNGBuffer(*this, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
