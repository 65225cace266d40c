// ImageReference: a view of uncompressed pixel memory owned elsewhere, through which pixels are
// read, converted (via the blitter) and written on the CPU. Rows are stored bottom row first.
#pragma once

#include <cstdint>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/TextureFormat.h"

struct ColorRGBAf;

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

class ImageReference
{
public:
    ImageReference() {}
    // Holds the pointer only for a non-null pointer, positive sizes and an image format;
    // otherwise the view is null and every operation on it does nothing.
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    // Sub-rectangle view; an empty result is a null view.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    // Converts and copies `source` into this view through BlitSurfaces.
    void BlitImage(const ImageReference& source, BlitMode mode);

    void SetPixel(int x, int y, int wrapMode, const ColorRGBAf& color);
    // Writes block width x block height colours (rows in order from row y) into raw pixels.
    static void SetPixelBlock(uint8_t* pixels, int width, int height, TextureFormat format, int x, int y,
                              int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors);
    // Replicates the right-most filled column and the bottom filled row into the rest of the view.
    void PadImage(int filledWidth, int filledHeight);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + intptr_t(y) * m_RowBytes; }

protected:
    TextureFormat m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Image = nullptr; // may be null; owned elsewhere (or by Image)
};
