// The JPEG path: libjpeg (6b interface) decoding from memory into RGB24 pixels, bottom row first.
#pragma once

#include <cstddef>
#include <cstdint>

#include <stdio.h> // jpeglib.h needs FILE
#include <jpeglib.h>

class Image;
class ImageDecodeTarget;

// Installs a source that reads `size` bytes at `data`; running out inserts an end-of-image marker
// (with the library's premature-end warning), so a truncated file decodes to its end.
void jpeg_memory_src(j_decompress_ptr cinfo, const uint8_t* data, size_t size);

// Decodes a JPEG into the target as RGB24 (grey samples g become g, g, g). False, with one logged
// error, for data that is not a decodable JPEG, an image above kMaxDecodedImageSize or a target
// that cannot take it.
bool DecodeJPEG(const void* data, size_t size, ImageDecodeTarget& target);
// On failure the image may hold a partly written picture; callers must not use it.
bool LoadJPEGIntoImage(Image& image, const void* data, size_t size);
