// Texture upload and frame-buffer read-back on OpenGL ES 1.1: the per-format GL table, the
// fallback for formats the GPU lacks (decoded or converted on the CPU) and the mip-level loop.
#pragma once

#include "Runtime/GfxDevice/TextureLevelPreparer.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

typedef TextureUploadChoice UploadFormatChoiceGLES;

// Prints the decompression warning of the format's family when it has to be decoded.
UploadFormatChoiceGLES ChooseUploadFormatGLES(TextureFormat format);

// mipCount levels of data in the source format, largest first; skips min(mipCount - 1,
// levelsToSkip) levels and any level above the maximum texture size. Only 2D textures.
void UploadTexture2DGLES(int textureID, int dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, int levelsToSkip);
void UploadTextureSubData2DGLES(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format);

// Reads width x height pixels at (x, y) of the bound framebuffer into the image at (destX, destY).
// The rectangle is clipped to the image; false for image formats other than 1, 3, 4, 5 and 7 or
// when nothing of it lies inside the image.
bool ReadbackImageGLES(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
