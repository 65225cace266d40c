// The texture-format numbering shared by every texture, image and upload path, and the size
// rules that follow from it (bytes per pixel, row bytes, level and mip-chain sizes, mip counts).
#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit format number; 0 and 14-29 are invalid, so plain integers travel through the API.
typedef int32_t TextureFormat;

enum : TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatRGB24Alt = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatNoData38 = 38, // 38-40 carry no pixel data: every size is 0
    kTexFormatNoData39 = 39,
    kTexFormatNoData40 = 40,
};

bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// Formats 1-8, 13 and 37: the only ones that can be viewed, converted and scaled on the CPU.
bool IsImageTextureFormat(TextureFormat format);

int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
int GetTextureSizeAllowedMultiple(TextureFormat format);

size_t CalculateImageSize(int width, int height, TextureFormat format);
int CalculateMipMapCount3D(int width, int height, int depth);
size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
size_t CalculateImageMipMapSize(int width, int height, TextureFormat format);

// Fills levels 1 and up of a mip chain whose level 0 is filled; image formats only.
void CreateMipMap(uint8_t* pixels, int width, int height, int depth, TextureFormat format);

// Copies the block rows of a block-compressed image into the top-left of a larger one.
void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill);
