/*
 * Specialises Texture2D for six square faces that are held in one image block and uploaded
 * together. InitTexture fixes the shape, BuildMipChain fills the smaller levels face by face, and
 * UploadToDevice checks the shape again before handing the block to the device.
 */
#include "Runtime/Textures/Assets/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6)
{
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int /*imageCount*/)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    // The size checks come first, so a rejected size never reaches the base allocation. The
    // caller's imageCount is ignored in favour of 6.
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadToDevice(bool /*replace*/)
{
    if (!GetGraphicsCaps().hasCubemaps || !IsGfxDeviceValid())
        return;
    // Six faces of m_CompleteImageSize go to the device: a file with fewer images, or faces that
    // are not square on the device, would make it read past the block.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6 || !m_ImageData)
    {
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
        return;
    }
    GetGfxDevice().UploadTextureCube(m_TexID, m_ImageData, m_CompleteImageSize, GetGLWidth(), m_TextureFormat,
                                     GetMipLevelCount(), GetActiveTextureColorSpace());
    m_TextureSettings.m_WrapMode = 1;
    ApplySamplingSettings();
    m_Uploaded = true;
    // A cubemap that is not readable gives up its CPU pixels once the device has them, and the
    // size is zeroed to match.
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::BuildMipChain()
{
    if (!m_ImageData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_ImageCount != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // Each face carries its own mip chain, so the chain is built from that face's start; the width
    // stands in for the height because faces are square.
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData(face), m_Width, m_Width, 1, m_TextureFormat);
}

Cubemap* CreateCubemapObject(AwakeFromLoadMode mode)
{
    return CreateTextureObject<Cubemap>(mode, kMemTexture);
}
