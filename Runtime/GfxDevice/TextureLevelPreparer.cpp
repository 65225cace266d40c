/*
 * Turns a texture level's source bytes into bytes for upload. ChooseTextureUploadFormat decides
 * between passing a format through, decompressing it and converting its pixels; Prepare carries
 * that choice out level by level with one reused scratch buffer. Its result is therefore either
 * the caller's own source or the scratch memory, which holds good only until the next Prepare call
 * or the preparer's end.
 */
#include "Runtime/GfxDevice/TextureLevelPreparer.h"

#include "Runtime/GfxDevice/DXTDecompressor.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

// Formats 13 to 29 and 37 fall in the gaps and count as uncompressed.
bool IsCompressedTextureFormatGLES(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
}

// The bound is the length of the supportsTextureFormat array, so a format that passes can index
// it.
bool IsValidTextureFormatGLES(TextureFormat format)
{
    return format >= 0 && format < static_cast<TextureFormat>(kTextureFormatCount);
}

int CompressedTextureLevelSizeGLES(TextureFormat format, int width, int height)
{
    // Partial blocks count as whole: 5x5 pixels make 2 * 2 = 4 blocks, which is 32 bytes in DXT1
    // and 64 in DXT5.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
    case kTexFormatETC_RGB4:
        return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return blocks * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // Small levels are sized as at least 16x8 pixels at 2 bits each: 4x4 gives (256 + 7) / 8 =
        // 32 bytes.
        return (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // At 4 bits the minimum is 8x8 pixels, so a 4x4 level again takes 32 bytes.
        return (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8;
    default:
        return 0;
    }
}

void PrintTextureDecompressionWarning(TextureFormat format)
{
    if (format >= 30 && format <= 33)
        PrintfConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (format >= 10 && format <= 12)
        PrintfConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (format == 34)
        PrintfConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (format == 35 || format == 36)
        PrintfConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
}

TextureUploadChoice ChooseTextureUploadFormat(TextureFormat format, bool hasGLForm, TextureFormat fallback)
{
    TextureUploadChoice choice;
    // Must come before the capability lookup, which uses the format as an array index.
    if (!IsValidTextureFormatGLES(format))
    {
        choice.uploadFormat = kTexFormatRGBA32;
        return choice;
    }
    if (hasGLForm && GetGraphicsCaps().supportsTextureFormat[format])
    {
        choice.uploadFormat = format;
        choice.compressed = IsCompressedTextureFormatGLES(format);
        return choice;
    }
    // An unsupported uncompressed format leaves decompress unset; Prepare converts it when it sees
    // that the upload format differs.
    if (IsCompressedTextureFormatGLES(format))
    {
        choice.decompress = true;
        PrintTextureDecompressionWarning(format);
    }
    // A fallback of 0 means that none was given.
    choice.uploadFormat = fallback != 0 ? fallback : kTexFormatRGBA32;
    return choice;
}

TextureLevelPreparer::~TextureLevelPreparer()
{
    MIREL_FREE(kMemTexture, m_Data);
}

// The buffer only grows: after a request for 4096 bytes, one for 1024 gets the same block. Growing
// frees the old block first, so its contents and earlier pointers to it are lost.
uint8_t* TextureLevelPreparer::Scratch(size_t bytes)
{
    if (bytes > m_Size)
    {
        MIREL_FREE(kMemTexture, m_Data);
        m_Data = static_cast<uint8_t*>(MIREL_MALLOC(kMemTexture, bytes));
        m_Size = bytes;
    }
    return m_Data;
}

const uint8_t* TextureLevelPreparer::Prepare(const TextureUploadChoice& choice, TextureFormat format,
                                             const uint8_t* source, int width, int height)
{
    // Tested before the format comparison below, since a level to decompress usually has a
    // differing upload format too and would otherwise go to the blit.
    if (choice.decompress)
    {
        // Block decoders may write whole 4x4 blocks: room for max(w, 4) x max(h, 4) pixels at every
        // level. Every decoder writes RGBA in true channel order, so no channel swap follows.
        const size_t pixelCount = static_cast<size_t>(std::max(width, 4)) * std::max(height, 4);
        // Four bytes per pixel: a 2x1 level reserves 4 * 4 * 4 = 64 bytes, not 8.
        uint8_t* pixels = Scratch(pixelCount * 4);
        bool decoded;
        if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
            decoded = DecompressDXT(format, width, height, source, pixels);
        else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
            decoded = DecompressATC(format, width, height, source, pixels);
        else
            decoded = DecompressNativeTextureFormat(format, width, height, source, pixels);
        // Null tells the caller to skip this level; the scratch buffer stays with the preparer.
        if (!decoded)
        {
            ErrorString(Format("%s: no CPU decoder for texture format %d; level %dx%d not uploaded", m_Caller, format,
                               width, height));
            return nullptr;
        }
        return pixels;
    }
    if (choice.uploadFormat != format)
    {
        uint8_t* pixels = Scratch(CalculateImageSize(width, height, choice.uploadFormat));
        ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, choice.uploadFormat),
                                   choice.uploadFormat, pixels);
        // The cast only satisfies ImageReference's pointer type; this image serves as the blit's
        // source. Both images have the same size, so no scaling is needed.
        ImageReference sourceImage(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                                   const_cast<uint8_t*>(source));
        destination.BlitImage(sourceImage, kBlitNoScale);
        return pixels;
    }
    // Handed back without a copy, so the caller's bytes must outlive the upload.
    return source;
}
