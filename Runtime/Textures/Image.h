// Image: an ImageReference that owns its pixels (16-byte aligned, 16 spare bytes after the rows).
// A non-image format, a zero size or a failed allocation leaves it without pixels.
#pragma once

#include <string>

#include "Runtime/Textures/ImageReference.h"

class Image : public ImageReference
{
public:
    Image() {}
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Re-allocates at the new size and format and blits the old pixels in; no-op when unchanged.
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitNoScale);
    void ReformatImageFrom(const ImageReference& source, int width, int height, TextureFormat format,
                           BlitMode mode = kBlitNoScale);

    // Encodes as PNG and writes the file; false when encoding or writing fails.
    bool SaveAsPNG(const std::string& path) const;

private:
    void Allocate(int width, int height, TextureFormat format);
    void Release();
};
