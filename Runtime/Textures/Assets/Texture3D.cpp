/*
 * Keeps a volume's pixels in one CPU block and tracks whether the graphics device holds a copy.
 * InitTexture validates the request, swaps in a new block and drops the device copy, so the pixels
 * must be filled and uploaded again, with BuildMipChain run before UploadToDevice. m_Data,
 * m_DataSize and m_Uploaded are the shared state, and the destructor releases both copies.
 */
#include "Runtime/Textures/Assets/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/ImageReference.h"

#include <algorithm>

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
}

Texture3D::~Texture3D()
{
    UnloadFromDevice();
    FreeData();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In these two modes an object without pixels is left alone, to be filled later through
    // InitTexture. Other modes reach UploadToDevice, which tests m_Data itself.
    if ((mode == kDefaultAwakeFromLoad || mode == kInstantiateOrCreateFromCodeAwakeFromLoad) && !m_Data)
        return;
    UploadToDevice(false);
}

void Texture3D::FreeData()
{
    if (m_Data)
        FreeMemory(m_Data, kMemTexture);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture3D::UnloadFromDevice()
{
    // The device may be gone before the texture is, so the delete is skipped then, but the flag is
    // cleared either way.
    if (m_Uploaded && IsGfxDeviceValid())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

size_t Texture3D::ComputeDataSize(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth) || width > kMaxSide ||
        height > kMaxSide || depth > kMaxSide || format < 1 || format > 9 || !IsValidTextureFormat(format))
        return 0;
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    const size_t bytes = size_t(GetBytesFromTextureFormat(format));
    size_t total = 0;
    // Each side halves per level and stops at 1. A 4x4x4 volume with 4-byte pixels and three
    // levels takes 256 + 32 + 4 = 292 bytes.
    for (int i = 0; i < levels; ++i)
        total += bytes * size_t(std::max(1, width >> i)) * size_t(std::max(1, height >> i)) * size_t(std::max(1, depth >> i));
    return total;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture foramt for Texture3D", GetInstanceID());
        return false;
    }
    if (width > kMaxSide || height > kMaxSide || depth > kMaxSide)
    {
        ErrorStringObject("Texture3D has out of range widht / height / depth", GetInstanceID());
        return false;
    }
    const size_t size = ComputeDataSize(width, height, depth, format, mipMaps);
    // The new block is obtained before the old one is released, so running out of memory leaves
    // the texture as it was. It is one pixel longer than m_DataSize records, as in Transfer.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(size + GetBytesFromTextureFormat(format), 32, kMemTexture,
                                                          kAllocateOptionReturnNullIfOutOfMemory));
    if (!block)
        return false;
    UnloadFromDevice();
    FreeData();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = uint32_t(format);
    m_MipMap = mipMaps;
    m_Data = block;
    m_DataSize = uint32_t(size);
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture3D::UploadToDevice(bool /*replace*/)
{
    // Neither OpenGL ES device takes volumes: the pixels stay in CPU memory for the CPU users.
    if (!GetGraphicsCaps().has3DTextures || !IsGfxDeviceValid() || !m_Data)
        return;
    GetGfxDevice().UploadTexture3D();
    ApplySamplingSettings();
    m_Uploaded = true;
}

void Texture3D::BuildMipChain()
{
    if (!m_MipMap || !m_Data)
        return;
    // After this refusal ApplyImageData still uploads, with the lower levels as they stand.
    if (IsCompressedTextureFormat(TextureFormat(m_Format)))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, TextureFormat(m_Format));
}

bool Texture3D::CopyImageTo(ImageReference& destination, int /*image*/)
{
    if (!m_Data || !IsImageTextureFormat(TextureFormat(m_Format)))
        return false;
    const TextureFormat format = TextureFormat(m_Format);
    // The view starts at m_Data and spans one width by height, so the destination receives the
    // first slice of the top level whatever image index is passed.
    ImageReference slice(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, format), format, m_Data);
    destination.BlitImage(slice, kBlitScaleBilinear);
    return true;
}

Texture3D* CreateTexture3DObject(AwakeFromLoadMode mode)
{
    return CreateTextureObject<Texture3D>(mode, kMemTexture);
}
