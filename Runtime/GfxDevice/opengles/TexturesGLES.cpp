/*
 * Uploads whole textures and sub-rectangles to OpenGL ES and reads framebuffer pixels back into
 * images. A table indexed by texture format gives GL's arguments for a format or names one to
 * convert to. For an upload, ChooseUploadFormatGLES turns a row into a choice,
 * TextureLevelPreparer delivers pixels to match, and the row of the chosen format supplies the GL
 * arguments. Source data is therefore measured in the original format and GL data in the chosen
 * one. Rows are packed without padding, so the alignment is set to 1 before transfers.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/DXTDecompressor.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureLevelPreparer.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <limits>

#ifndef GL_ATC_RGB_AMD
#define GL_ATC_RGB_AMD 0x8C92
#define GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD 0x87EE
#endif
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

namespace
{
// Compressed formats have an internal format but -1 for format and type, because
// glCompressedTexImage2D takes neither.
struct FormatRowGLES
{
    int32_t internalFormat; // -1: no GL form
    int32_t format;
    int32_t type;
    int32_t fallback; // 0: RGBA32
};

// A row's position is its format number, so rows must stay in enum order. Bare fallback numbers
// are such positions too: row 5 names 4, the RGBA byte row, and row 8 names 3, the RGB byte row.
const FormatRowGLES kFormatTableGLES[kTextureFormatCount] = {
    {-1, -1, -1, 0},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0},
    // ARGB4444 keeps alpha in the top nibble, which no GL 4444 layout reads: converted to RGBA4444.
    {-1, -1, -1, kTexFormatRGBA4444},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0},
    {-1, -1, -1, 4},
    {-1, -1, -1, 4},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0},
    {-1, -1, -1, 3},
    {-1, -1, -1, 1},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, -1, -1, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, -1, -1, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, -1, -1, 0},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0},
    {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
    {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
    {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, -1, -1, 0},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, -1, -1, 0},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, -1, -1, 0},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, -1, -1, 0},
    {GL_ETC1_RGB8_OES, -1, -1, 0},
    {GL_ATC_RGB_AMD, -1, -1, 0},
    {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, -1, -1, 0},
    {-1, -1, -1, 4},
    {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
};

void BindForUpload(int textureID)
{
    GetGfxDevice().SetTexture(0, 0, 0, textureID, kTexDim2D, std::numeric_limits<float>::infinity());
    // With GL's default alignment of 4, a row of three RGB24 pixels, 9 bytes, would be read as 12
    // and every later row would be shifted.
    GLES2().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Rounds down: 1024 gives 10 and 1000 gives 9. Values of 1 or less give 0.
int Log2Floor(int value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}
} // namespace

UploadFormatChoiceGLES ChooseUploadFormatGLES(TextureFormat format)
{
    // An invalid format must not index the table, so it is passed on as having no GL form and no
    // fallback.
    if (!IsValidTextureFormatGLES(format))
        return ChooseTextureUploadFormat(format, false, 0);
    const FormatRowGLES& row = kFormatTableGLES[format];
    return ChooseTextureUploadFormat(format, row.internalFormat > 0, row.fallback);
}

void UploadTexture2DGLES(int textureID, int dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, int levelsToSkip)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 || !IsValidTextureFormatGLES(format))
    {
        ErrorString(Format("UploadTexture2DGLES: bad arguments for texture %d (%dx%d, format %d, %d levels)",
                           textureID, width, height, format, mipCount));
        return;
    }
    const UploadFormatChoiceGLES choice = ChooseUploadFormatGLES(format);
    GLESFunctions& gl = GLES2();
    BindForUpload(textureID);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMipMaxLevel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1);

    // At least the last level is kept: with 5 levels, a request to skip 9 becomes 4, and a
    // negative request becomes 0.
    const int skip = std::min(mipCount - 1, std::max(levelsToSkip, 0));
    // The highest level number GL can hold: a maximum size of 2048 allows levels 0 to 11.
    const int maxLevel = Log2Floor(std::max(caps.maxTextureSize, 1));
    const int32_t internalFormat = kFormatTableGLES[choice.uploadFormat].internalFormat;
    TextureLevelPreparer preparer("UploadTexture2DGLES");
    const uint8_t* source = data;
    for (int level = 0; level < mipCount; ++level)
    {
        // Measured in the source format, because that is how the levels are packed in data, even
        // when the upload converts them.
        const size_t levelBytes = CalculateImageSize(width, height, format);
        // With two levels skipped, source level 2 becomes GL level 0.
        const int glLevel = level - skip;
        if (level >= skip && width <= caps.maxTextureSize && height <= caps.maxTextureSize && glLevel <= maxLevel)
        {
            if (internalFormat < 1)
            {
                ErrorString(Format("Format not supported: %d!", choice.uploadFormat));
                return;
            }
            const uint8_t* pixels = preparer.Prepare(choice, format, source, width, height);
            // Ends the whole upload; levels sent before this one stay in the texture.
            if (pixels == nullptr)
                return;
            // The byte count comes from the upload format, as the prepared pixels may no longer be
            // in the source format.
            if (choice.compressed)
                gl.glCompressedTexImage2D(GL_TEXTURE_2D, glLevel, static_cast<GLenum>(internalFormat), width, height,
                                          0, CompressedTextureLevelSizeGLES(choice.uploadFormat, width, height), pixels);
            else
            {
                const FormatRowGLES& row = kFormatTableGLES[choice.uploadFormat];
                gl.glTexImage2D(GL_TEXTURE_2D, glLevel, internalFormat, width, height, 0,
                                static_cast<GLenum>(row.format), static_cast<GLenum>(row.type), pixels);
            }
        }
        // Skipped levels advance the pointer and halve the size too, or later levels would read
        // the wrong bytes. Sizes stop at 1, so 8x2 goes to 4x1, 2x1 and 1x1.
        source += levelBytes;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
}

void UploadTextureSubData2DGLES(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format)
{
    if (data == nullptr || width <= 0 || height <= 0 || !IsValidTextureFormatGLES(format))
    {
        ErrorString(Format("UploadTextureSubData2DGLES: bad arguments for texture %d", textureID));
        return;
    }
    const UploadFormatChoiceGLES choice = ChooseUploadFormatGLES(format);
    // Refuses both a compressed upload and a compressed source that would first be unpacked. This
    // and the other checks run before the bind, so a refused update leaves the bound texture
    // alone.
    if (choice.compressed || choice.decompress)
    {
        ErrorString(Format("UploadTextureSubData2DGLES: compressed format %d cannot be updated in part", format));
        return;
    }
    const FormatRowGLES& row = kFormatTableGLES[choice.uploadFormat];
    if (row.internalFormat < 1)
    {
        ErrorString(Format("Format not supported: %d!", choice.uploadFormat));
        return;
    }
    BindForUpload(textureID);
    TextureLevelPreparer preparer("UploadTextureSubData2DGLES");
    // The data holds only the rectangle, with rows width pixels long, not the rows of the whole
    // texture.
    const uint8_t* pixels = preparer.Prepare(choice, format, data, width, height);
    if (pixels == nullptr)
        return;
    GLES2().glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, static_cast<GLenum>(row.format),
                            static_cast<GLenum>(row.type), pixels);
}

bool ReadbackImageGLES(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatRGB565)
    {
        ErrorString(Format("ReadbackImageGLES: image format %d cannot be read back", format));
        return false;
    }
    // The rectangle comes from scripts: keep it inside the image (64-bit so nothing wraps).
    int64_t left = destX, bottom = destY, readX = x, readY = y, readWidth = width, readHeight = height;
    // Cutting the part left of the image moves the read start by the same amount, so pixels keep
    // their places: destX -3, x 10 and width 8 become left 0, readX 13 and width 5.
    if (left < 0)
    {
        readX -= left;
        readWidth += left;
        left = 0;
    }
    if (bottom < 0)
    {
        readY -= bottom;
        readHeight += bottom;
        bottom = 0;
    }
    // Trims the far edges: in an image 64 wide, left 60 and width 10 leave 4 columns. A start
    // beyond the image gives zero or less and is refused below.
    readWidth = std::min<int64_t>(readWidth, image.GetWidth() - left);
    readHeight = std::min<int64_t>(readHeight, image.GetHeight() - bottom);
    // The upper bounds make the casts back to int exact, since the shift above can push a start
    // past the int range.
    if (readWidth <= 0 || readHeight <= 0 || readX > std::numeric_limits<int>::max() ||
        readY > std::numeric_limits<int>::max() || image.GetImageData() == nullptr)
    {
        ErrorString(Format("ReadbackImageGLES: the rectangle lies outside the %dx%d image", image.GetWidth(),
                           image.GetHeight()));
        return false;
    }
    x = static_cast<int>(readX);
    y = static_cast<int>(readY);
    width = static_cast<int>(readWidth);
    height = static_cast<int>(readHeight);

    GLESFunctions& gl = GLES2();
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ImageReference destination = image.ClipImage(static_cast<int>(left), static_cast<int>(bottom), width, height);
    GLint readFormat = 0, readType = 0;
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &readFormat);
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &readType);
    const FormatRowGLES& row = kFormatTableGLES[format];
    // Reading straight into the image needs GL's preferred format and type to equal the image's,
    // and full-width rows without padding. glReadPixels writes rows back to back here, so a
    // narrower rectangle would land in the wrong columns.
    if (row.format == readFormat && row.type == readType && width == image.GetWidth() &&
        image.GetRowBytes() == GetRowBytesFromWidthAndFormat(width, format))
    {
        gl.glReadPixels(x, y, width, height, static_cast<GLenum>(readFormat), static_cast<GLenum>(readType),
                        destination.GetImageData());
        return true;
    }
    dynamic_array<uint8_t> rgba(kMemTexture);
    // Widened to size_t before multiplying, so the product is not computed in int.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* pixels = rgba.data();
    // RGBA bytes are the pair glReadPixels has to accept in OpenGL ES; the blit then converts them
    // to the image's format and steps over its row padding.
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    ImageReference read(width, height, width * 4, kTexFormatRGBA32, pixels);
    destination.BlitImage(read, kBlitNoScale);
    return true;
}
