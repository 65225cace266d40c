/*
 * Keeps one procedural output on the graphics device, filled from a placeholder pixel, baked
 * pixels or a generated image. Waking from load uploads baked pixels when there are some and the
 * placeholder otherwise; generated images arrive through UploadGeneratedImage, and a later wake
 * does not replace them. The upload state records which source was used last, while the recorded
 * size, level count and format decide whether the next generated image reuses the device texture.
 * A clone copies no pixels and takes over its source's material slots at its first generated
 * image.
 */
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"
#include "Runtime/Utilities/GlobalServices.h"

#include <cstring>
#include <vector>

namespace
{
const int kDimension2D = 2;
} // namespace

int GetProceduralUploadFormat(int format)
{
    return format != 0 ? kTexFormatARGB32 : kTexFormatPVRTC_RGBA4;
}

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    // Without an owner pointer, the material is looked up by its saved instance ID, so that
    // ForgetTexture below can still reach it.
    if (!m_Owner)
        m_Owner = dynamic_pptr_cast<ProceduralMaterial>(FindObjectInIDMap(m_SubstanceMaterial.GetInstanceID()));
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->UnregisterTextureMaterial(*this);
    // A material left without this output would otherwise reach it again at its next request.
    if (m_Owner)
        m_Owner->ForgetTexture(*this);
    UnloadFromDevice();
    std::vector<uint8_t>().swap(m_BakedData);
}

void ProceduralTexture::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void ProceduralTexture::SetFormat(int format)
{
    // The unsigned cast turns negatives into huge values, so -1 and 2 both become 0 while 0 and 1
    // pass.
    m_Format = unsigned(format) > 1 ? 0 : format;
    m_UploadFormat = GetProceduralUploadFormat(m_Format);
}

void ProceduralTexture::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Transfer writes m_Format directly, bypassing SetFormat, so the upload format has to be
    // derived again after loading.
    m_UploadFormat = GetProceduralUploadFormat(m_Format);
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
}

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!(mode & 2))
        GetSubstanceMaterial();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Baked pixels replace only nothing or the placeholder, never a generated image.
        if (m_UploadState == kNothingUploaded || m_UploadState == kPlaceholder)
            UploadBakedData();
    }
    else if (m_UploadState == kNothingUploaded)
        UploadPlaceholder();
    AwakeFromLoadThreaded();
}

ProceduralMaterial* ProceduralTexture::GetSubstanceMaterial()
{
    return m_SubstanceMaterial.Get();
}

void ProceduralTexture::SetOwnerMaterial(ProceduralMaterial* material)
{
    // The first owner wins: another material is ignored until ClearOwnerMaterial has run.
    if (!m_Owner)
        m_Owner = material;
}

void ProceduralTexture::SetSubstanceTextureUID(uint32_t uid)
{
    const uint64_t current = m_SubstanceTextureUID.load();
    // Only the low half changes: 0x0000000500000007 with uid 9 becomes 0x0000000500000009, keeping
    // package UID 5.
    m_SubstanceTextureUID.store((current & 0xFFFFFFFF00000000ull) | uint64_t(uid));
}

ProceduralTexture* ProceduralTexture::CloneForMaterial(ProceduralTexture& old, ProceduralMaterial* material)
{
    ProceduralTexture* texture = CreateProceduralTexture(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
    if (!texture)
        return nullptr;
    texture->m_SubstanceMaterial.SetInstanceID(material ? material->GetInstanceID() : 0);
    texture->m_Owner = material;
    texture->m_SubstanceTextureUID.store(old.m_SubstanceTextureUID.load());
    texture->m_Type = old.m_Type;
    texture->m_AlphaSource = old.m_AlphaSource;
    texture->SetFormat(old.m_Format);
    // The source's device ID is how RebindMaterialProperties later recognises the material slots
    // to take over; the flag set next makes the first generated upload call it.
    texture->m_SourceTextureID = old.GetTextureID();
    texture->SetFlag(kRebindMaterial);
    texture->SetLightmapFormat(old.GetLightmapFormat());
    return texture;
}

void ProceduralTexture::UnloadFromDevice()
{
    if ((m_Flags.load() & kUploaded) && IsGfxDeviceValid())
        GetGfxDevice().DeleteTexture(m_TexID);
}

// Leaves the recorded size and format alone. On a fresh texture they stay 0 and 41, so the first
// generated image differs from them and the one-pixel texture is deleted first.
void ProceduralTexture::UploadPlaceholder()
{
    UnloadFromDevice();
    // One opaque blue pixel, in ARGB byte order.
    static const uint8_t kBlue[4] = {0xFF, 0x00, 0x00, 0xFF};
    if (IsGfxDeviceValid())
        GetGfxDevice().UploadTexture2D(m_TexID, kDimension2D, kBlue, 1, 1, kTexFormatARGB32, 1, GetMasterTextureLimit(),
                                       0);
    SetFlag(kUploaded);
    m_UploadState = kPlaceholder;
    if (IsGfxDeviceValid())
        m_TextureSettings.Apply(m_TexID, kDimension2D, false, 0);
}

void ProceduralTexture::UploadBakedData()
{
    UnloadFromDevice();
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const TextureParameters& baked = m_BakedParameters;
    // The device reads the levels the parameters name: never hand it a buffer that holds fewer.
    const size_t needed = CalculateMipMapOffset(baked.width, baked.height, TextureFormat(baked.textureFormat),
                                                baked.mipLevels);
    // The offset just past the last level is the size of the whole chain: 4x4 ARGB32 with 3 levels
    // needs 64 + 16 + 4 = 84 bytes.
    if (IsGfxDeviceValid() && needed <= m_BakedData.size())
        GetGfxDevice().UploadTexture2D(m_TexID, kDimension2D, m_BakedData.data(), baked.width, baked.height,
                                       TextureFormat(baked.textureFormat), baked.mipLevels, GetMasterTextureLimit(),
                                       colorSpace);
    SetFlag(kUploaded);
    m_UploadState = kBakedData;
    if (IsGfxDeviceValid())
        m_TextureSettings.Apply(m_TexID, kDimension2D, baked.mipLevels != 1, colorSpace);
    m_UploadedWidth = baked.width;
    m_UploadedHeight = baked.height;
    m_UploadedMipCount = baked.mipLevels;
    m_UploadedFormat = baked.textureFormat;
    // The empty buffer keeps AwakeFromLoad from uploading again and sends ReloadToDevice to the
    // disk; the parameters stay to show that baked pixels exist.
    m_BakedData.resize(0);
}

void ProceduralTexture::ReloadToDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        if (PathNamePersistentManager* manager = GetPersistentManager())
            manager->ReloadFromDisk(this);
        return;
    }
    UploadBakedData();
}

// Makes the next generated image re-create the device texture, since no image has 0 levels or
// format 41 by the time it is compared.
void ProceduralTexture::ResetUploadState()
{
    m_UploadedWidth = 0;
    m_UploadedHeight = 0;
    m_UploadedMipCount = 0;
    m_UploadedFormat = kNothingUploadedFormat;
}

void ProceduralTexture::UploadGeneratedImage(ProceduralGeneratedImage& image)
{
    const int w = image.width, h = image.height;
    // A count of 0 asks for the full chain, and the result is written back for the caller: 256x64
    // gives 9 levels.
    if (image.mipCount == 0)
        image.mipCount = uint8_t(CalculateMipMapCount3D(w, h, 1));
    const int m = image.mipCount;
    const int f = m_UploadFormat;
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    // The device's upload has no flags: re-creating is deleting the device texture first, and an
    // upload of the same size and format replaces the contents of the one it has.
    if (w != m_UploadedWidth || h != m_UploadedHeight || m != m_UploadedMipCount || f != m_UploadedFormat)
        UnloadFromDevice();
    if (IsGfxDeviceValid())
        GetGfxDevice().UploadTexture2D(m_TexID, kDimension2D, image.pixels, w, h, TextureFormat(f), m,
                                       GetMasterTextureLimit(), colorSpace);
    SetFlag(kUploaded);
    m_UploadedWidth = w;
    m_UploadedHeight = h;
    m_UploadedMipCount = m;
    m_UploadedFormat = f;

    // A readable material keeps the top level of every image. The copy records one level: it
    // holds one, and a later baked upload of it must not read levels that are not there.
    if (m_Owner && (m_Owner->GetFlags() & ProceduralMaterial::kReadable) &&
        (f == kTexFormatRGBA32 || f == kTexFormatARGB32))
    {
        // Four bytes per pixel holds for both formats admitted above; widening before multiplying
        // avoids int overflow.
        m_BakedData.resize(size_t(w) * size_t(h) * 4);
        std::memcpy(m_BakedData.data(), image.pixels, m_BakedData.size());
        m_BakedParameters.width = w;
        m_BakedParameters.height = h;
        m_BakedParameters.mipLevels = 1;
        m_BakedParameters.textureFormat = f;
    }
    // Rebinding waits until the pixels are uploaded, so the material keeps its source texture
    // until this one has an image.
    if (m_Flags.load() & kRebindMaterial)
        RebindMaterialProperties();
    if (IsGfxDeviceValid())
        m_TextureSettings.Apply(m_TexID, kDimension2D, m != 1, colorSpace);
    m_UploadState = kGeneratedImage;
}

void ProceduralTexture::RebindMaterialProperties()
{
    if (m_Owner)
    {
        Prismal::PropertySheet& sheet = m_Owner->GetProperties();
        // Matches are collected first because SetTexture works on the material whose texture map
        // is being walked.
        std::vector<int> rebind;
        for (const auto& entry : sheet.Textures())
            if (entry.second.texEnv && entry.second.texEnv->textureID == unsigned(m_SourceTextureID))
                rebind.push_back(entry.first);
        for (int property : rebind)
            m_Owner->SetTexture(property, GetInstanceID());
    }
    // Cleared even without an owner or a match, so the search is not repeated for every image.
    ClearFlag(kRebindMaterial);
}
