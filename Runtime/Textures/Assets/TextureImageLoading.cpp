#include "Runtime/Textures/Assets/TextureImageLoading.h"

#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Textures/JPEGImage.h"
#include "Runtime/Textures/PNGImage.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// The decoders write only into a view that InitTexture made for exactly the decoded size and
// format: a refused or failed InitTexture leaves the old, smaller block, which must not be written.
class TextureDecodeTarget : public ImageDecodeTarget
{
public:
    explicit TextureDecodeTarget(Texture2D& texture) : m_Texture(texture) {}
    ImageReference Prepare(int width, int height, TextureFormat format) override
    {
        if (m_Texture.GetImageWidth() != width || m_Texture.GetImageHeight() != height ||
            m_Texture.GetTextureFormat() != format || !m_Texture.GetRawImageData())
        {
            const int flags = m_Texture.HasMipMaps() ? Texture2D::kMipMapFlag : 0;
            if (!m_Texture.InitTexture(width, height, format, flags, 1))
                return ImageReference();
        }
        ImageReference view;
        if (!m_Texture.GetImageReference(&view, 0, 0))
            return ImageReference();
        return view;
    }

private:
    Texture2D& m_Texture;
};

// 8x8 RGB24, top row first as drawn; stored bottom row first.
const char* const kPlaceholderRows[8] = {"WWRRRRWW", "WRRWWRRW", "WRRWWRRW", "WWWWRRWW",
                                         "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWRRWWW"};

void FillPlaceholder(Texture2D& texture)
{
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
        return;
    uint8_t* pixels = texture.GetRawImageData();
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* pixel = pixels + ((7 - row) * 8 + x) * 3;
            const bool red = kPlaceholderRows[row][x] == 'R';
            pixel[0] = 255;
            pixel[1] = red ? 0 : 255;
            pixel[2] = red ? 0 : 255;
        }
}
} // namespace

bool LoadJPEGIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    TextureDecodeTarget target(texture);
    return data && size > 0 && DecodeJPEG(data, size, target);
}

bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    TextureDecodeTarget target(texture);
    return data && size >= 8 && DecodePNG(data, size, target);
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size, bool makeNonReadable)
{
    // JPEG first, then PNG; each only where its signature is, so that the other decoder's error
    // does not accompany every successful load.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    static const uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool decoded = false;
    if (bytes && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        decoded = LoadJPEGIntoTexture(texture, data, size);
    if (!decoded && bytes && size >= 8 && std::memcmp(bytes, kPNGSignature, 8) == 0)
        decoded = LoadPNGIntoTexture(texture, data, size);
    if (!decoded)
    {
        WarningStringObject("LoadMemoryBufferIntoTexture: the data is neither a JPEG nor a PNG; the texture shows a "
                            "question mark",
                            texture.GetInstanceID());
        FillPlaceholder(texture);
    }
    if (makeNonReadable)
        texture.MarkNoLongerReadable();
    if (texture.GetRawImageData())
        texture.ApplyImageData();
    return decoded;
}
