// The PNG path: libpng decoding from memory into ARGB32 pixels and encoding of images, both with
// rows turned over (images are stored bottom row first, PNG files top row first).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class Image;
class ImageReference;
class ImageDecodeTarget;

// Decodes a PNG of any colour type and bit depth into the target as ARGB32 (images without alpha
// get 255). False, with one logged error, for data that is not a complete PNG, an image above
// kMaxDecodedImageSize or a target that cannot take it.
bool DecodePNG(const void* data, size_t size, ImageDecodeTarget& target);
// On failure the image may hold a partly written picture; callers must not use it.
bool LoadPNGIntoImage(Image& image, const void* data, size_t size);

// Encodes an image as PNG (8-bit RGB for RGB24 and RGB565 sources, 8-bit RGBA otherwise) into
// `buffer`; true when the buffer holds any bytes.
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& buffer);
