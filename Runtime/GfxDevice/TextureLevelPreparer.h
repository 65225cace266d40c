// What both OpenGL ES devices' texture uploads share: the format classification, compressed
// level sizes, the choice of the upload format with its decompression warnings, and the
// preparation of one level in that format (decoded or converted on the CPU into scratch memory
// reused by the smaller levels).
#pragma once

#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

struct TextureUploadChoice
{
    TextureFormat uploadFormat = 0;
    bool compressed = false; // sent with glCompressedTexImage2D
    bool decompress = false; // decoded on the CPU into RGBA32 first
};

bool IsCompressedTextureFormatGLES(TextureFormat format);
bool IsValidTextureFormatGLES(TextureFormat format);
// Bytes of one compressed level; 0 for formats that are not compressed.
int CompressedTextureLevelSizeGLES(TextureFormat format, int width, int height);
// The console warning of the format's family when it has to be decoded (none for formats 38-40).
void PrintTextureDecompressionWarning(TextureFormat format);
// The upload format of `format` on a device whose format table gives it a GL form (`hasGLForm`)
// and `fallback` (0: RGBA32): the format itself when it has a GL form and the capabilities support
// it; otherwise the fallback, compressed formats decoded on the CPU first after their family's
// warning. An invalid format gives RGBA32.
TextureUploadChoice ChooseTextureUploadFormat(TextureFormat format, bool hasGLForm, TextureFormat fallback);

class TextureLevelPreparer
{
public:
    // `caller` names the upload in error messages.
    explicit TextureLevelPreparer(const char* caller) : m_Caller(caller) {}
    ~TextureLevelPreparer();
    TextureLevelPreparer(const TextureLevelPreparer&) = delete;
    TextureLevelPreparer& operator=(const TextureLevelPreparer&) = delete;

    // The pixels to send for one level in the upload format, or null (logged) when they cannot be made.
    const uint8_t* Prepare(const TextureUploadChoice& choice, TextureFormat format, const uint8_t* source, int width,
                           int height);

private:
    uint8_t* Scratch(size_t bytes);

    const char* m_Caller;
    uint8_t* m_Data = nullptr; // kMemTexture
    size_t m_Size = 0;
};
