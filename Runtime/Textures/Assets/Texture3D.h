// Texture3D: a volume texture, one block of slices with an optional 3D mip chain. The built-in
// textures make them at run time; neither OpenGL ES device takes volumes, so one keeps its
// pixels in CPU memory without a device copy.
#pragma once

#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

class Texture3D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture, 117, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kMaxSide = 1024 };

    Texture3D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return m_DataSize; }

    int GetDimension() const override { return 3; }
    bool CopyImageTo(ImageReference& destination, int image) override;
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    bool HasMipMaps() const override { return m_MipMap; }
    int GetMipLevelCount() const override { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1; }
    void ReloadToDevice() override {}

    // Power-of-two sides up to 1024 and formats 1-9; false (one error) leaves the old data.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    void UploadToDevice(bool replace);
    void ApplyImageData(bool updateMipMaps)
    {
        if (updateMipMaps)
            BuildMipChain();
        UploadToDevice(false);
    }
    void BuildMipChain();
    // Bytes of every level of a volume of that size; 0 for sizes or formats InitTexture refuses.
    static size_t ComputeDataSize(int width, int height, int depth, TextureFormat format, bool mipMaps);

    uint8_t* GetImageDataPointer() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return TextureFormat(m_Format); }
    bool IsUploaded() const { return m_Uploaded; }

private:
    void FreeData();
    void UnloadFromDevice();

    int m_Width = 0, m_Height = 0, m_Depth = 0;
    uint32_t m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr; // levels back to back, each its slices back to back; owned
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

// Allocates a Texture3D, gives it a runtime instance ID, resets and awakes it with the mode.
Texture3D* CreateTexture3DObject(AwakeFromLoadMode mode);

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsReading())
    {
        UnloadFromDevice();
        FreeData();
    }
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    int32_t byteCount = int32_t(m_DataSize);
    transfer.TransferTypelessData(byteCount, "image data", 0);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessDataBytes(m_Data ? byteCount : 0, m_Data);
        return;
    }
    // The stored size must be the one the sizes imply: views and uploads are computed from them.
    const size_t expected = ComputeDataSize(m_Width, m_Height, m_Depth, TextureFormat(m_Format), m_MipMap);
    if (expected != 0 && uint32_t(byteCount) == m_DataSize && size_t(m_DataSize) == expected)
        m_Data = static_cast<uint8_t*>(AllocateMemory(size_t(byteCount) + GetBytesFromTextureFormat(TextureFormat(m_Format)),
                                                      32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory));
    transfer.TransferTypelessDataBytes(byteCount, m_Data);
    if (!m_Data)
    {
        if (byteCount != 0)
            ErrorStringObject("Texture3D: stored data size does not match its size and format; the texture is left empty",
                              GetInstanceID());
        m_DataSize = 0;
    }
    if (m_Width > 0 && m_Height > 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}
