// RenderTexture: a texture the device renders into: a colour and a depth surface created on
// demand, bound as the render target by cameras, filters and grab passes and sampled afterwards.
// Also the binding of render targets and the size estimate of a render texture.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/LinkedList.h"

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kFormatDepth = 1,
        kFormatHalf = 2,
        kFormatShadowMap = 3,
        kFormatDefault = 7,
        kFormatDefaultHDR = 9,
        kFormatCount = 20
    };

    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const override;

    int GetDimension() const override { return m_Dimension; }
    bool CopyImageTo(ImageReference&, int) override { return false; }
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    bool HasMipMaps() const override { return m_MipMap; }
    int GetMipLevelCount() const override { return 1; }
    void ApplySamplingSettings() override;
    void ReloadToDevice() override {}

    static bool IsEnabled();

    // Each is refused (one error, value kept) once the texture has surfaces.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetSRGB(bool sRGB);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    void SetPoolDepthFlag(bool flag) { m_PoolDepthFlag = flag; }
    void SetDiscardOnReuse(bool flag) { m_DiscardOnReuse = flag; }
    void SetMipMap(bool mipMap) { m_MipMap = mipMap; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetPoolDepthFlag() const { return m_PoolDepthFlag; }
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }
    bool HasSeparateDepthTexture() const { return m_SeparateDepthTexture; }

    // Creates the device surfaces (halving an oversized power-of-two size to fit); false with one
    // error, the texture then without surfaces.
    bool Create();
    void Release();
    void DiscardContents();
    // The texture with its surfaces, or null when render textures are unavailable or creation failed.
    static RenderTexture* EnsureCreated(RenderTexture* texture);

    // Binds the texture (null: the back buffer) as the render target.
    static void SetActive(RenderTexture* texture, int face = -1, int flags = 0);
    static RenderTexture* GetActive();
    // The back buffer, then every render texture releases its surfaces (device reset, shutdown).
    static void ReleaseAll();
    static void GrabPixels(RenderTexture* texture, int x, int y, int width, int height);
    static void SetSRGBWriteForTarget(const RenderTexture* texture);
    // Assigns the texture to a texture property of the global property sheet, where every shader
    // that declares the property finds it. Nothing changes without a texture or before the global
    // sheet exists.
    static void SetGlobalShaderProperty(const Texture* texture, const FastPropertyName& name);
    void UpdateTexelSize();
    // Makes the vertical texel size positive (rows run upwards, as the camera rendered them) or
    // negative (a flipped picture, which a blit draws with v reversed).
    void CorrectVerticalTexelSize(bool shouldBePositive);

private:
    int m_Width = 256, m_Height = 256;
    int m_VolumeDepth = 1;
    int m_ColorFormat = 0;
    int m_DepthFormat = 2;
    int m_Dimension = 2;
    bool m_MipMap = false;
    bool m_SRGB = false;
    bool m_DiscardOnReuse = false;
    bool m_PoolDepthFlag = false;
    TextureID m_DepthTexID = 0;
    RenderSurfaceHandle m_ColorHandle = nullptr; // owned by the device
    RenderSurfaceHandle m_DepthHandle = nullptr;
    ListNode<RenderTexture> m_RenderTexturesNode;
    bool m_SeparateDepthTexture = false;
};

// Binds the surfaces (all null: the back buffer); false when nothing changed.
bool SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture* texture,
                      int width, int height, int face, int flags);
size_t EstimateRenderTextureSize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                 int dimension, bool mipMapped);
bool IsDepthRenderTextureFormat(int format);

// The window rectangle the back buffer's viewport is set to (the render manager's; none installed
// until rendering exists: the viewport then stays as it is).
typedef bool (*BackBufferRectQuery)(int rect[4]);
void SetBackBufferRectQuery(BackBufferRectQuery query);
BackBufferRectQuery GetBackBufferRectQuery();

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
