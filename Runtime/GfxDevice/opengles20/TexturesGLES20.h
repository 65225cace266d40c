// Texture upload and frame-buffer read-back on OpenGL ES 2.0: the per-format GL table, the choice
// of a fallback for formats the GPU lacks (converted or decoded on the CPU), compressed sizes,
// the mip-level loop and the read-back into images.
#pragma once

#include "Runtime/GfxDevice/TextureLevelPreparer.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

typedef TextureUploadChoice UploadFormatChoiceGLES20;

UploadFormatChoiceGLES20 ChooseUploadFormatGLES20(TextureFormat format);
// Bytes of one compressed level; 0 for formats that are not compressed.
int CompressedImageSizeGLES20(TextureFormat format, int width, int height);

// mipCount levels of data in the source format, largest first; skips `levelsToSkip` levels and
// any level above the maximum texture size. colorSpace 1 or 2 picks the sRGB formats.
void UploadTexture2DGLES20(int textureID, int dimension, const uint8_t* data, int width, int height,
                           TextureFormat format, int mipCount, int levelsToSkip, int colorSpace);
void UploadTextureSubData2DGLES20(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width,
                                  int height, TextureFormat format, int colorSpace);
// faceDataSize: bytes of one face's whole mip chain; faces in the GL order +X, -X, +Y, -Y, +Z, -Z.
void UploadTextureCubeGLES20(int textureID, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                             int mipCount, int colorSpace);

// Reads width x height pixels at (x, y) of the bound framebuffer into the image at (destX, destY).
// The rectangle is clipped to the image; false for image formats other than 1, 3, 4, 5 and 7 or
// when nothing of it lies inside the image.
bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
