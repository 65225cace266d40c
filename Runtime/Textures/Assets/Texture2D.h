// Texture2D: one or more same-sized images (a cube map's six faces are six images), each with an
// optional mip chain, in one CPU pixel block; uploaded under the base's texture ID and, when the
// device cannot take the image as it is, also as a padded copy under a second ID. Serialized
// textures read on the loading thread reach the device through the upload queue.
#pragma once

#include "Runtime/BaseClasses/PPtrClassNames.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, 28, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum InitFlags
    {
        kMipMapFlag = 1,
        kKeepPreviousBlockFlag = 4, // the caller owns the old block; device textures stay
        kUploadFlag2 = 8,
    };
    // Largest side InitTexture accepts.
    enum { kMaxTextureSide = 10000 };
    // A queued batch above this many bytes is uploaded with the queue locked.
    enum { kUploadQueueUnlockedBytes = 0x80000 };

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(*this); }

    int GetDimension() const override { return m_TextureDimension; }
    bool CopyImageTo(ImageReference& destination, int image) override { return ExtractImage(destination, true, image); }
    TextureID GetPaddedTextureID() const override { return m_PaddedUploaded ? m_PaddedTexID : m_TexID; }
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMaps() const override { return m_MipMap; }
    int GetMipLevelCount() const override;
    void ApplySamplingSettings() override;
    void ReloadToDevice() override;

    virtual void UploadToDevice(bool replace);
    // Allocates the block for `imageCount` images; false (with one error) on a bad size or
    // format, or when the block cannot be had; then the texture is unchanged.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = kMipMapFlag, int imageCount = 1);
    virtual void ApplyImageData()
    {
        BuildMipChain();
        UploadToDevice(false);
    }
    virtual void ApplyImageDataKeepMips() { UploadToDevice(false); }
    virtual void BuildMipChain();

    // makeNoLongerReadable frees the CPU pixels after the upload and blocks later reloads.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // The next upload frees the CPU pixels, and the texture is never reloaded.
    void MarkNoLongerReadable()
    {
        m_IsReadable = false;
        m_NoReload = true;
    }
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, int arraySize, const ColorRGBAf* colors, int mipLevel = 0,
                   int image = 0);
    // A view of one level of one image; false without data or for a compressed format.
    bool GetImageReference(ImageReference* view, int image = 0, int mipLevel = 0) const;
    // Fills the view from the best-fitting level: scaled to it, or copied to its top-left and padded.
    bool ExtractImage(ImageReference& destination, bool scale, int image = 0) const;
    bool CheckReadable() const;
    void UnloadFromDevice();

    // Main thread, once per preload step: uploads what the loading thread queued.
    static void ProcessAsyncUploadQueue();
    // Queued textures not yet taken by the main thread (tests).
    static int GetUploadQueueLength();

    // Size the device allocates for one side under the format's multiple and NPOT support.
    static int GetDeviceSize(int size, bool mipMapped, TextureFormat format);

    uint8_t* GetRawImageData(int image = 0) const
    {
        return m_ImageData ? m_ImageData + size_t(image) * size_t(m_CompleteImageSize) : nullptr;
    }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsPaddedUploaded() const { return m_PaddedUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool IsNoReload() const { return m_NoReload; }
    // A texture whose pixels live only on the device (a dynamic font's) is never re-uploaded.
    void SetNoReload(bool noReload) { m_NoReload = noReload; }
    TextureID GetSecondTextureID() const { return m_PaddedTexID; }

protected:
    // The size every stored field implies for one image; 0 when the fields make no texture.
    size_t ExpectedImageSize() const;
    void FreeImageData();
    // Stores the block and sizes, as InitTexture's last steps and the serialized read do.
    void UpdateDeviceSize();
    int StoredMipCount() const { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }
    void UploadSource(TextureID texture, const uint8_t* data, int width, int height, TextureFormat format, bool replace);
    template<class TransferFunction>
    void TransferImageData(TransferFunction& transfer);
    bool IsStoredSizeInRange() const
    {
        return m_Width >= 0 && m_Height >= 0 && m_Width <= kMaxTextureSide && m_Height <= kMaxTextureSide;
    }

    uint8_t* m_ImageData = nullptr; // m_ImageCount images of m_CompleteImageSize bytes; owned
    int m_Width = 0, m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_PaddedTexID = 0;
    int m_ImageCount = 0;
    int m_TextureDimension = 0;
    int m_GLWidth = 0, m_GLHeight = 0;
    int m_InitFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_PaddedUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_NoReload = false;
};

// Allocates a Texture2D, gives it a runtime instance ID, resets and awakes it with the mode.
Texture2D* CreateTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label = kMemTexture);

template<class TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer)
{
    if (!transfer.IsReading())
    {
        int32_t byteCount = int32_t(size_t(m_CompleteImageSize) * size_t(m_ImageCount));
        if (!m_ImageData)
            byteCount = 0;
        transfer.TransferTypelessData(byteCount, "image data", 0);
        transfer.TransferTypelessDataBytes(byteCount, m_ImageData);
        return;
    }
    int32_t byteCount = 0;
    transfer.TransferTypelessData(byteCount, "image data", 0);
    // The stored image size must be the one the other fields imply, or every later level offset
    // and upload would read past the block.
    const size_t expected = ExpectedImageSize();
    const bool sizeMatches = expected != 0 && size_t(m_CompleteImageSize) == expected && m_ImageCount > 0 &&
                             size_t(byteCount) == expected * size_t(m_ImageCount);
    uint8_t* block = nullptr;
    if (sizeMatches)
        block = static_cast<uint8_t*>(AllocateMemory(size_t(byteCount) + GetBytesFromTextureFormat(m_TextureFormat), 32,
                                                     kMemTexture, kAllocateOptionReturnNullIfOutOfMemory));
    if (!block)
    {
        if (byteCount != 0 || m_CompleteImageSize != 0)
            ErrorStringObject(Format("Texture2D '%s': stored image size %d does not match %dx%d of format %d%s "
                                     "(%d images, %d bytes); the texture is left empty",
                                     GetName(), m_CompleteImageSize, m_Width, m_Height, m_TextureFormat,
                                     m_MipMap ? " with mip maps" : "", m_ImageCount, byteCount),
                              GetInstanceID());
        transfer.TransferTypelessDataBytes(byteCount, nullptr);
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        return;
    }
    transfer.TransferTypelessDataBytes(byteCount, block);
    m_ImageData = block;
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsReading())
    {
        UnloadFromDevice();
        FreeImageData();
    }
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
    transfer.Transfer(m_TextureFormat, "m_TextureFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed");
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount");
    transfer.Transfer(m_TextureDimension, "m_TextureDimension");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    // Stored sizes are bounded before anything sizes a block or a device texture by them: a side
    // beyond the limit would overflow the power-of-two rounding. Such a texture stays empty.
    if (transfer.IsReading() && !IsStoredSizeInRange())
    {
        ErrorStringObject(Format("Texture2D '%s': stored size %dx%d is outside 0..%d; the texture is left empty",
                                 GetName(), m_Width, m_Height, int(kMaxTextureSide)),
                          GetInstanceID());
        m_Width = m_Height = 0;
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        int32_t byteCount = 0;
        transfer.TransferTypelessData(byteCount, "image data", 0);
        transfer.TransferTypelessDataBytes(byteCount, nullptr);
    }
    else
        TransferImageData(transfer);
    if (transfer.IsReading())
        UpdateDeviceSize();
}
