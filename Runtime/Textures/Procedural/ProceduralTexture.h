// ProceduralTexture: one output of a procedural material: a 2D texture whose pixels come from the
// generation system, from baked pixels stored with it, or until then from one blue placeholder
// pixel. It knows its output UIDs, its kind, where its alpha comes from and its upload format.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ProceduralMaterial;
struct ProceduralGeneratedImage;

// Description of baked pixels; width 0 means none.
struct TextureParameters
{
    int width = 0;
    int height = 0;
    int mipLevels = 0;
    int textureFormat = 41;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// 5 (ARGB32) for a non-zero Format, 33 (PVRTC_RGBA4) for 0.
int GetProceduralUploadFormat(int format);

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Flags { kDependsOnAlteringInput = 0x1, kUploaded = 0x2, kRebindMaterial = 0x4 };
    enum UploadState { kNothingUploaded = 0, kPlaceholder = 1, kBakedData = 3, kGeneratedImage = 4 };
    enum { kNothingUploadedFormat = 41 };

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    int GetDimension() const override { return 2; }
    bool CopyImageTo(ImageReference&, int) override { return false; }
    int GetImageWidth() const override { return m_UploadedWidth; }
    int GetImageHeight() const override { return m_UploadedHeight; }
    bool HasMipMaps() const override { return m_UploadedMipCount != 1; }
    int GetMipLevelCount() const override { return m_UploadedMipCount; }
    void ReloadToDevice() override;

    // A texture for `material` standing for `old` until its first generated image.
    static ProceduralTexture* CloneForMaterial(ProceduralTexture& old, ProceduralMaterial* material);

    void SetOwnerMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetOwnerMaterial() const { return m_Owner; }
    // The owner is being destroyed before this texture.
    void ClearOwnerMaterial() { m_Owner = nullptr; }
    ProceduralMaterial* GetSubstanceMaterial();
    void SetSubstanceMaterialReference(int instanceID) { m_SubstanceMaterial.SetInstanceID(instanceID); }

    uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID.load(); }
    void SetFullSubstanceTextureUID(uint64_t uid) { m_SubstanceTextureUID.store(uid); }
    // Low half: the output's UID in the linked data.
    void SetSubstanceTextureUID(uint32_t uid);
    uint32_t GetLinkedUID() const { return uint32_t(m_SubstanceTextureUID.load()); }
    uint32_t GetPackageUID() const { return uint32_t(m_SubstanceTextureUID.load() >> 32); }
    uint32_t GetSourceUID() const { return m_SourceUID; }
    void SetSourceUID(uint32_t uid) { m_SourceUID = uid; }

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int type) { m_AlphaSource = type; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format);
    int GetUploadFormat() const { return m_UploadFormat; }
    uint32_t GetFlags() const { return m_Flags.load(); }
    void SetFlag(uint32_t flag) { m_Flags.fetch_or(flag); }
    void ClearFlag(uint32_t flag) { m_Flags.fetch_and(~flag); }
    int GetUploadState() const { return m_UploadState; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }

    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }

    void UploadGeneratedImage(ProceduralGeneratedImage& image);
    void UploadBakedData();
    void UploadPlaceholder();
    void UnloadFromDevice();
    void RebindMaterialProperties();
    void ResetUploadState();

private:
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner = nullptr;
    std::atomic<uint64_t> m_SubstanceTextureUID{0}; // linked UID low, package UID high; relinked on the worker
    uint32_t m_SourceUID = 0;  // the linked UID before the channel shuffle
    int m_Type = 0;
    int m_AlphaSource = 0;
    std::atomic<uint32_t> m_Flags{0}; // set at link on the worker, read on the main thread
    int m_UploadState = kNothingUploaded;
    int m_Format = 0;
    int m_UploadFormat = kTexFormatPVRTC_RGBA4;
    int m_UploadedWidth = 0, m_UploadedHeight = 0, m_UploadedMipCount = 0, m_UploadedFormat = kNothingUploadedFormat;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID = 0;
};

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    uint64_t uid = m_SubstanceTextureUID.load();
    transfer.Transfer(uid, "m_SubstanceTextureUID");
    m_SubstanceTextureUID.store(uid);
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_Format, "Format");
    // Only 0 and 1 mean something; anything else, read unsigned, is 0.
    if (unsigned(m_Format) > 1)
        m_Format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}
