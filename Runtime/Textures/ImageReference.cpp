/*
 * Works on uncompressed pixels in memory that it neither allocates nor frees, reached through a
 * base pointer, a row pitch and a format. The constructor keeps the pointer only for positive
 * sizes and image formats, so a null test is enough before rows are indexed. Clipping yields
 * another view of the same memory, and blitting hands both views to the pixel-format blitter.
 * Single-pixel and block writes share one per-format colour writer, but the block write takes a
 * raw pointer and so checks its own arguments.
 */
#include "Runtime/Textures/ImageReference.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* kUnsupportedFormatMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// Below 0 (and NaN) gives 0, above 1 gives 255, otherwise value x 255 + 0.5 truncated.
inline uint8_t ChannelToByte(float v)
{
    // Negated because every comparison with NaN is false; a plain v < 0 test would let NaN reach
    // the integer cast.
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    return uint8_t(v * 255.0f + 0.5f);
}

// Writes one colour into a pixel of the four writable formats; false for any other format.
bool WriteColor(uint8_t* p, TextureFormat format, const ColorRGBAf& c)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = ChannelToByte(c.a);
        return true;
    case kTexFormatRGB24:
        p[0] = ChannelToByte(c.r);
        p[1] = ChannelToByte(c.g);
        p[2] = ChannelToByte(c.b);
        return true;
    case kTexFormatRGBA32:
        p[0] = ChannelToByte(c.r);
        p[1] = ChannelToByte(c.g);
        p[2] = ChannelToByte(c.b);
        p[3] = ChannelToByte(c.a);
        return true;
    case kTexFormatARGB32:
        p[0] = ChannelToByte(c.a);
        p[1] = ChannelToByte(c.r);
        p[2] = ChannelToByte(c.g);
        p[3] = ChannelToByte(c.b);
        return true;
    default:
        return false;
    }
}

// Brings a coordinate into 0..size-1. With size 4, repeat maps 5 to 1 and -1 to 3, the remainder
// -1 being lifted by size; any other mode clamps, giving 3 and 0.
int WrapCoordinate(int v, int size, int wrapMode)
{
    if (v >= 0 && v < size)
        return v;
    if (wrapMode == kTexWrapRepeat)
    {
        if (size == 0)
            return 0;
        int m = v % size;
        return m < 0 ? m + size : m;
    }
    if (v < 0 || size == 0)
        return 0;
    return std::min(v, size - 1);
}
} // namespace

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (pixels && width > 0 && height > 0 && IsImageTextureFormat(format))
        m_Image = static_cast<uint8_t*>(pixels);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
        return ImageReference();
    // The origin is clamped before the extent is measured, so a negative x moves the rectangle
    // instead of trimming it: x -2 with width 5 becomes columns 0 to 4.
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The sum is 64-bit so that a huge width cannot overflow. In a 10 wide image, x 8 and width 5
    // give min(13, 10) - 8 = 2; a negative width gives 0.
    const int w = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(x) + width, m_Width) - x));
    const int h = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(y) + height, m_Height) - y));
    // With x or y at the far edge this points outside the pixels, but the size is then 0 and the
    // constructor drops the pointer.
    uint8_t* corner = m_Image + intptr_t(y) * m_RowBytes + intptr_t(x) * GetBytesFromTextureFormat(m_Format);
    return ImageReference(w, h, m_RowBytes, m_Format, corner);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (!m_Image || !source.m_Image)
        return;
    BlitSurface dst, src;
    InitBlitSurface(dst, m_Width, m_Height, m_RowBytes, GetBlitPixelFormat(m_Format), m_Image);
    InitBlitSurface(src, source.m_Width, source.m_Height, source.m_RowBytes, GetBlitPixelFormat(source.m_Format),
                    source.m_Image);
    BlitSurfaces(dst, src, mode);
}

void ImageReference::SetPixel(int x, int y, int wrapMode, const ColorRGBAf& color)
{
    if (!m_Image)
        return;
    x = WrapCoordinate(x, m_Width, wrapMode);
    y = WrapCoordinate(y, m_Height, wrapMode);
    uint8_t* p = GetRowPtr(y) + intptr_t(x) * GetBytesFromTextureFormat(m_Format);
    if (!WriteColor(p, m_Format, color))
        ErrorString(kUnsupportedFormatMessage);
}

void ImageReference::SetPixelBlock(uint8_t* pixels, int width, int height, TextureFormat format, int x, int y,
                                   int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedFormatMessage);
        return;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return;
    }
    // In 32 bits, 65536 x 65536 would wrap to 0 and pass this test.
    if (int64_t(blockWidth) * blockHeight > arraySize)
    {
        ErrorString("Array size must be at least width*height");
        return;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return;
    }
    // Tested before the loop, so a bad format is logged once with nothing written, and
    // WriteColor's result can be ignored below.
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32)
    {
        ErrorString(kUnsupportedFormatMessage);
        return;
    }
    if (!pixels || !colors)
        return;
    const int bpp = GetBytesFromTextureFormat(format);
    // No pitch is passed in, so the rows must be laid out exactly as this function computes for
    // the full width.
    const intptr_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    for (int j = 0; j < blockHeight; ++j)
    {
        uint8_t* row = pixels + rowBytes * (y + j) + intptr_t(x) * bpp;
        // Colours are packed by block width, not texture width: in a block 3 wide, row 2, column 1
        // reads colors[7].
        for (int i = 0; i < blockWidth; ++i)
            WriteColor(row + intptr_t(i) * bpp, format, colors[intptr_t(j) * blockWidth + i]);
    }
}

// Repeats the last filled column to the right, then the last filled row over the remaining ones.
// With 3 of 5 columns filled, columns 3 and 4 copy column 2.
void ImageReference::PadImage(int filledWidth, int filledHeight)
{
    if (!m_Image)
        return;
    const int a = std::min(filledWidth, m_Width);
    const int b = std::min(filledHeight, m_Height);
    // With no filled pixel there is nothing to repeat, and a - 1 or b - 1 would index before the
    // image.
    if (a <= 0 || b <= 0)
        return;
    const int bpp = GetBytesFromTextureFormat(m_Format);
    for (int y = 0; y < b; ++y)
    {
        uint8_t* row = GetRowPtr(y);
        const uint8_t* last = row + intptr_t(a - 1) * bpp;
        for (int x = a; x < m_Width; ++x)
            std::memcpy(row + intptr_t(x) * bpp, last, bpp);
    }
    // Row b - 1 is now padded to the right edge: copying it whole gives the filled pixels followed
    // by its last filled pixel repeated.
    const uint8_t* lastRow = GetRowPtr(b - 1);
    // Copies only the pixel bytes, so any bytes between the row's end and the pitch stay
    // untouched.
    for (int y = b; y < m_Height; ++y)
        std::memcpy(GetRowPtr(y), lastRow, size_t(m_Width) * bpp);
}
