// ImageDecodeTarget: where the PNG and JPEG decoders put their pixels. Once the header is read
// the decoder asks the target for a view of the decoded size and format and writes the rows
// straight into it, bottom row first; a texture or an Image implements it.
#pragma once

#include "Runtime/Textures/ImageReference.h"

class Image;

// The largest side a decoder accepts from outside data.
enum { kMaxDecodedImageSize = 10000 };

class ImageDecodeTarget
{
public:
    virtual ~ImageDecodeTarget() {}
    // Makes room for width x height pixels of `format` and returns the view to fill. A null view,
    // or one of another size or format, fails the decode before any row is written.
    virtual ImageReference Prepare(int width, int height, TextureFormat format) = 0;
};

// Decodes into an Image, re-allocated at the decoded size and format.
class ImageDecodeImageTarget : public ImageDecodeTarget
{
public:
    explicit ImageDecodeImageTarget(Image& image) : m_Image(image) {}
    ImageReference Prepare(int width, int height, TextureFormat format) override;

private:
    Image& m_Image;
};

// True when `view` can take width x height pixels of `format`; logs the mismatch otherwise.
bool CheckDecodeView(const char* function, const ImageReference& view, int width, int height, TextureFormat format);
