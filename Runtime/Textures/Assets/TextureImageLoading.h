// Encoded images into Texture2D pixels: JPEG, then PNG, then a question-mark placeholder, as the
// web-download texture of the script API and the shell's player photos use it.
#pragma once

#include <cstddef>

class Texture2D;

// Fills and uploads the texture. The texture always ends up with pixels (the 8x8 question mark
// when neither decoder takes the data), but the result says whether the data decoded, so that
// scripts can tell a broken download from a picture.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size, bool makeNonReadable);
// Each decodes straight into the texture's block, re-initialising it (RGB24, ARGB32) when the
// size or format differs; false, leaving no half-written block in use, when it cannot.
bool LoadJPEGIntoTexture(Texture2D& texture, const void* data, size_t size);
bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size);
