/*
 * Maps engine texture formats to OpenGL ES 2.0 uploads and copies frame-buffer pixels back into
 * images. A static table supplies the GL enums of a format and the format to fall back on; the
 * choice made from its row steers both the preparer, which yields the pixels to send, and the GL
 * call that takes them. The upload functions validate, choose, bind the texture, set the row
 * alignment and only then send data, because the GL calls act on the bound texture and not on an
 * ID. Read-back clips the rectangle first, then reads RGBA bytes either straight into the image or
 * through a temporary buffer.
 */
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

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

#include <algorithm>
#include <limits>

#ifndef GL_COMPRESSED_SRGB_S3TC_DXT1_EXT
// These defines fill in for GL headers that lack the extensions. Only the first name of each group
// is tested, so a header that has it is expected to define the rest of that group too.
#define GL_COMPRESSED_SRGB_S3TC_DXT1_EXT 0x8C4C
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif
#ifndef GL_SRGB_EXT
#define GL_SRGB_EXT 0x8C40
#define GL_SRGB_ALPHA_EXT 0x8C42
#endif
#ifndef GL_ATC_RGB_AMD
#define GL_ATC_RGB_AMD 0x8C92
#define GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD 0x87EE
#endif

namespace
{
// One table row. Values below 1 in linear or srgb mean that GL has no format to offer, and
// UploadLevel refuses them.
struct FormatRow
{
    int32_t linear;
    // Used for color spaces 1 and 2. Rows without a separate sRGB enum either repeat the linear
    // one, as for alpha and 5-6-5, or hold -1, which stops an upload in those color spaces.
    int32_t srgb;
    // Component type for glTexImage2D; -1 in the compressed rows, whose GL call takes no type.
    int32_t type;
    int32_t fallback; // 0: none, read as RGBA32
};

// Indexed directly by the TextureFormat value, so the row order must follow that enum. Rows left
// off the end would compile and read as zeros. Example: row 5 has no GL format and names fallback
// 4, and row 4 is plain GL_RGBA with unsigned bytes.
const FormatRow kFormatTable[kTextureFormatCount] = {
    {0, 0, 0, 0},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0},
    {GL_RGB, GL_SRGB_EXT, GL_UNSIGNED_BYTE, 0},
    {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE, 0},
    {-1, -1, -1, 4},
    {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_HALF_FLOAT_OES, 4},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0},
    {-1, -1, -1, 3},
    {-1, -1, -1, 1},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, -1, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, -1, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, -1, 0},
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
    {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
};

// Does no range check, so the caller must pass a format that indexes the table. The result may be
// 0 or -1 and has to be tested before it is cast to GLenum.
int32_t GLFormat(TextureFormat format, int colorSpace)
{
    const FormatRow& row = kFormatTable[format];
    return (colorSpace == 1 || colorSpace == 2) ? row.srgb : row.linear;
}

// False (logged) when the format has no GL format: the upload stops there.
bool UploadLevel(GLenum target, int level, const UploadFormatChoiceGLES20& choice, int colorSpace, int width,
                 int height, const uint8_t* pixels)
{
    GLESFunctions& gl = GLES2();
    const TextureFormat upload = choice.uploadFormat;
    const int32_t glFormat = GLFormat(upload, colorSpace);
    // Catches both the 0 and the -1 rows, before the cast to GLenum would turn -1 into a huge enum
    // value.
    if (glFormat < 1)
    {
        ErrorString(Format("Format not supported: %u!", static_cast<unsigned>(upload)));
        return false;
    }
    // Uncompressed uploads pass the same enum as internal format and as pixel format, which is
    // what ES 2.0 expects. BGRA32 is the exception: it is stored as GL_RGBA while GL_BGRA_EXT
    // describes the byte order of the incoming pixels.
    if (choice.compressed)
        gl.glCompressedTexImage2D(target, level, static_cast<GLenum>(glFormat), width, height, 0,
                                  CompressedImageSizeGLES20(upload, width, height), pixels);
    else
        gl.glTexImage2D(target, level, upload == kTexFormatBGRA32 ? GL_RGBA : glFormat, width, height, 0,
                        static_cast<GLenum>(glFormat), static_cast<GLenum>(kFormatTable[upload].type), pixels);
    return true;
}
} // namespace

UploadFormatChoiceGLES20 ChooseUploadFormatGLES20(TextureFormat format)
{
    // Must come before the table lookup, since an invalid value would index outside the array.
    // Such a format is passed on as having neither a GL format nor a fallback.
    if (!IsValidTextureFormatGLES(format))
        return ChooseTextureUploadFormat(format, false, 0);
    const FormatRow& row = kFormatTable[format];
    return ChooseTextureUploadFormat(format, row.linear > 0, row.fallback);
}

int CompressedImageSizeGLES20(TextureFormat format, int width, int height)
{
    return CompressedTextureLevelSizeGLES(format, width, height);
}

void UploadTexture2DGLES20(int textureID, int dimension, const uint8_t* data, int width, int height,
                           TextureFormat format, int mipCount, int levelsToSkip, int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 || !IsValidTextureFormatGLES(format))
    {
        ErrorString(Format("UploadTexture2DGLES20: bad arguments for texture %d (%dx%d, format %d, %d levels)",
                           textureID, width, height, format, mipCount));
        return;
    }
    const UploadFormatChoiceGLES20 choice = ChooseUploadFormatGLES20(format);
    GfxDevice& device = GetGfxDevice();
    GLESFunctions& gl = GLES2();
    // UploadLevel addresses GL_TEXTURE_2D, not textureID, so the texture has to be bound before
    // any parameter or level is set.
    device.SetTexture(0, 0, 0, textureID, kTexDim2D, std::numeric_limits<float>::infinity());
    // Rows are packed without padding. With GL's default alignment of 4, an RGB24 level 3 pixels
    // wide would be read as 12 bytes per row instead of 9.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clamped to 0..mipCount - 1, so the smallest level always stays a candidate: 10 levels with
    // levelsToSkip 12 give first = 9.
    const int first = std::min(mipCount - 1, std::max(levelsToSkip, 0));
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMipMaxLevel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1 - first);

    TextureLevelPreparer preparer("UploadTexture2DGLES20");
    // Counts levels dropped for exceeding the GPU's size limit, on top of those dropped through
    // first.
    int extraSkips = 0;
    const uint8_t* source = data;
    for (int i = 0; i < mipCount; ++i)
    {
        // Measured in the source format, not the upload format, because it is the step through the
        // caller's data. It must be taken before width and height are halved below.
        const size_t levelBytes = CalculateImageSize(width, height, format);
        if (i >= first)
        {
            if (width > caps.maxTextureSize || height > caps.maxTextureSize)
                ++extraSkips;
            else
            {
                const uint8_t* pixels = preparer.Prepare(choice, format, source, width, height);
                if (pixels == nullptr)
                    return;
                // GL levels have to start at 0 whatever was skipped. Sizes only shrink, so the
                // oversized levels all come before the fitting ones and leave no gap. Example: a
                // 4096 texture with first = 1 and a limit of 1024 drops level 0 through first and
                // level 1 (2048) through extraSkips; level 2 becomes 2 - 1 - 1 = 0.
                if (!UploadLevel(GL_TEXTURE_2D, i - first - extraSkips, choice, colorSpace, width, height, pixels))
                    return;
            }
        }
        // Skipped levels are stepped over as well, otherwise the next one would read the wrong
        // bytes.
        source += levelBytes;
        // Each side stops at 1 on its own, so 8x2 continues as 4x1, 2x1, 1x1.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
}

// Replaces a rectangle of an existing level. The data holds just that rectangle, tightly packed in
// the source format; x, y and mipLevel go to GL unchecked.
void UploadTextureSubData2DGLES20(int textureID, const uint8_t* data, int mipLevel, int x, int y, int width,
                                  int height, TextureFormat format, int colorSpace)
{
    if (data == nullptr || width <= 0 || height <= 0 || !IsValidTextureFormatGLES(format))
    {
        ErrorString(Format("UploadTextureSubData2DGLES20: bad arguments for texture %d", textureID));
        return;
    }
    UploadFormatChoiceGLES20 choice = ChooseUploadFormatGLES20(format);
    // Also turns away formats that would be decoded on the CPU, not just those sent to GL in
    // compressed form.
    if (choice.compressed || choice.decompress)
    {
        ErrorString(Format("UploadTextureSubData2DGLES20: compressed format %d cannot be updated in part", format));
        return;
    }
    GfxDevice& device = GetGfxDevice();
    GLESFunctions& gl = GLES2();
    device.SetTexture(0, 0, 0, textureID, kTexDim2D, std::numeric_limits<float>::infinity());
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TextureLevelPreparer preparer("UploadTextureSubData2DGLES20");
    const uint8_t* pixels = preparer.Prepare(choice, format, data, width, height);
    const int32_t glFormat = GLFormat(choice.uploadFormat, colorSpace);
    if (pixels == nullptr || glFormat < 1)
        return;
    gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, static_cast<GLenum>(glFormat),
                       static_cast<GLenum>(kFormatTable[choice.uploadFormat].type), pixels);
}

// Uploads six square mip chains. Unlike the 2D path it skips no levels, so source level and GL
// level are the same number. A failure returns at once and leaves the levels already sent in
// place.
void UploadTextureCubeGLES20(int textureID, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                             int mipCount, int colorSpace)
{
    if (data == nullptr || size <= 0 || mipCount <= 0 || !IsValidTextureFormatGLES(format))
    {
        ErrorString(Format("UploadTextureCubeGLES20: bad arguments for texture %d", textureID));
        return;
    }
    const UploadFormatChoiceGLES20 choice = ChooseUploadFormatGLES20(format);
    GetGfxDevice().SetTexture(0, 0, 0, textureID, kTexDimCUBE, std::numeric_limits<float>::infinity());
    GLES2().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TextureLevelPreparer preparer("UploadTextureCubeGLES20");
    for (int face = 0; face < 6; ++face)
    {
        // The cast makes the multiplication run in size_t, so large faces do not overflow int.
        // Each face starts from its own offset, independent of where the previous chain ended.
        const uint8_t* source = data + static_cast<size_t>(face) * faceDataSize;
        int levelSize = size;
        for (int level = 0; level < mipCount; ++level)
        {
            const uint8_t* pixels = preparer.Prepare(choice, format, source, levelSize, levelSize);
            if (pixels == nullptr ||
                !UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, choice, colorSpace, levelSize, levelSize, pixels))
                return;
            source += CalculateImageSize(levelSize, levelSize, format);
            levelSize = std::max(levelSize / 2, 1);
        }
    }
}

bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatRGB565)
    {
        ErrorString(Format("ReadbackImageGLES20: image format %d cannot be read back", format));
        return false;
    }
    // Keep the rectangle inside the image: sizes come from scripts. 64-bit arithmetic so that
    // extreme values cannot wrap around.
    int64_t left = destX, bottom = destY, readX = x, readY = y, readWidth = width, readHeight = height;
    // A negative destination cuts off the part before the image edge and moves the read position
    // by the same amount. Example: destX -10, x 0, width 100 become left 0, readX 10, readWidth
    // 90; in an image 64 wide the width then drops to 64.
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
    readWidth = std::min<int64_t>(readWidth, image.GetWidth() - left);
    readHeight = std::min<int64_t>(readHeight, image.GetHeight() - bottom);
    // The 64-bit values are narrowed only after this test. A zero size sends the rejected cases to
    // the error exit below.
    if (readWidth <= 0 || readHeight <= 0 || readX > std::numeric_limits<int>::max() ||
        readY > std::numeric_limits<int>::max())
        width = height = 0;
    else
    {
        x = static_cast<int>(readX);
        y = static_cast<int>(readY);
        width = static_cast<int>(readWidth);
        height = static_cast<int>(readHeight);
        destX = static_cast<int>(left);
        destY = static_cast<int>(bottom);
    }
    if (width <= 0 || height <= 0 || image.GetImageData() == nullptr)
    {
        ErrorString(Format("ReadbackImageGLES20: the rectangle lies outside the %dx%d image", image.GetWidth(),
                           image.GetHeight()));
        return false;
    }
    GLESFunctions& gl = GLES2();
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ImageReference destination = image.ClipImage(destX, destY, width, height);
    // glReadPixels writes rows back to back, so reading in place works only if the rectangle spans
    // full rows and the image has no row padding. The height may still be partial, since
    // destination already starts at the right row.
    if (format == kTexFormatRGBA32 && width == image.GetWidth() && image.GetRowBytes() == width * 4)
    {
        gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination.GetImageData());
        return true;
    }
    // Other cases read RGBA bytes, a combination ES 2.0 guarantees for glReadPixels, and let the
    // blit write them into the image's format and row layout. The read reference only wraps this
    // buffer, which must therefore outlive the blit.
    dynamic_array<uint8_t> rgba(kMemTexture);
    rgba.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* pixels = rgba.data();
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    ImageReference read(width, height, width * 4, kTexFormatRGBA32, pixels);
    destination.BlitImage(read, kBlitNoScale);
    return true;
}
