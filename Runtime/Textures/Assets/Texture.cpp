/*
 * Carries sampling settings from a texture to the device and to the texture environments bound to
 * it, and holds the process-wide quality state. A changed setting goes through
 * ApplySamplingSettings, which sends filter, wrap and effective anisotropy to the device and the
 * mip bias to the environments. Each environment stores its texture and its index in that
 * texture's user array, and the two sides must stay in step. The global anisotropy limits are read
 * whenever settings are applied, so changing them takes effect only once textures are applied
 * again.
 */
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
const int kForcedMinimumAniso = 9;
const int kMaximumAniso = 16;

// Main-thread quality state.
int g_MasterTextureLimit = 0;
// These three start as mode 1 would set them, so a first unforced SetAnisoLimit(1) can return
// early with the limits already right.
int g_AnisoMode = 1;
int g_UserMinAniso = 1;
int g_UserMaxAniso = 16;

void (*g_ReloadProceduralMaterials)() = nullptr;

// Resolves each ID (loading from its file when it is not in memory) and re-uploads it, then has
// the procedural materials generate again.
void ReloadTextures(const std::vector<int>& instanceIDs)
{
    for (int instanceID : instanceIDs)
        if (Texture* texture = dynamic_pptr_cast<Texture>(ResolveInstanceID(instanceID)))
            texture->ReloadToDevice();
    if (g_ReloadProceduralMaterials)
        g_ReloadProceduralMaterials();
}
} // namespace

void GLTextureSettings::CheckConsistency()
{
    // Out-of-range values go to the nearest valid one: a filter mode of 7 becomes 2, and -1
    // becomes 0.
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::EffectiveAniso() const
{
    // An anisotropy of 0 or point filtering opts out even when anisotropy is forced on. Otherwise
    // the limits decide: under 9 to 16 a requested 1 becomes 9, under 1 to 16 a requested 4 stays
    // 4, and under 1 to 1 everything becomes 1. std::clamp requires the minimum not to exceed the
    // maximum.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    return std::clamp(m_Aniso, g_UserMinAniso, g_UserMaxAniso);
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMaps, int /*colorSpace*/) const
{
    // The device's sampler call has no colour-space argument: the colour space travels with
    // the upload, which is where the GL format (sRGB or not) is chosen.
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, EffectiveAniso(), hasMipMaps);
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The ID is reserved at construction, so it can be handed out before any image is uploaded.
    m_TexID = GfxDevice::CreateTextureID();
}

Texture::~Texture()
{
    UnloadTexture();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::UnloadTexture()
{
    // Zeroing the ID keeps the destructor from freeing it again after an explicit unload.
    if (m_TexID != 0)
    {
        GfxDevice::FreeTextureID(m_TexID);
        m_TexID = 0;
    }
    // Environments are not owned and may outlive the texture, so their back pointers are cleared
    // before the array is emptied.
    for (Prismal::TexEnv* user : m_TexEnvUsers)
    {
        user->userOf = nullptr;
        user->userIndex = -1;
    }
    m_TexEnvUsers.clear();
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySamplingSettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMaps(), GetActiveTextureColorSpace());
    // The device call in Apply takes no mip bias; the bias reaches rendering through the
    // environments instead.
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (mode == m_TextureSettings.m_FilterMode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySamplingSettings();
}

void Texture::SetWrapMode(int mode)
{
    if (mode == m_TextureSettings.m_WrapMode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySamplingSettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (level == m_TextureSettings.m_Aniso)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySamplingSettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (format == m_LightmapFormat)
        return;
    m_LightmapFormat = format;
    ApplySamplingSettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (colorSpace == m_ColorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySamplingSettings();
}

// Copies values at the time of the call. Width and height are the device size, which a subclass
// may make different from the image size.
void Texture::Describe(Prismal::TextureDescription& description) const
{
    description.instanceID = GetInstanceID();
    description.textureID = unsigned(m_TexID);
    description.dimension = GetDimension();
    description.width = GetGLWidth();
    description.height = GetGLHeight();
    description.texelWidth = m_TexelSizeX;
    description.texelHeight = m_TexelSizeY;
    description.uvScaleX = m_UVScaleX;
    description.uvScaleY = m_UVScaleY;
    description.mipBias = m_TextureSettings.m_MipBias;
}

// Does not detach the environment from an earlier texture; the caller must have removed it there
// first, or that texture's array keeps a pointer to it.
void Texture::AddTexEnvUser(Prismal::TexEnv* environment)
{
    environment->userOf = this;
    environment->userIndex = int(m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(environment);
}

void Texture::RemoveTexEnvUser(Prismal::TexEnv* environment, int index)
{
    if (index < 0 || index >= int(m_TexEnvUsers.size()) || m_TexEnvUsers[index] != environment)
    {
        ErrorStringObject("Texture::RemoveTexEnvUser: the environment is not at the index it stored", GetInstanceID());
        return;
    }
    // Removes in constant time by moving the last user into the gap: taking A out of [A, B, C]
    // gives [C, B], and C's index changes from 2 to 0. User order is therefore not kept.
    Prismal::TexEnv* moved = m_TexEnvUsers.back();
    m_TexEnvUsers[index] = moved;
    moved->userOf = this;
    moved->userIndex = index;
    m_TexEnvUsers.pop_back();
    // Cleared last because the removed environment may itself be the last user, in which case the
    // lines above have just written its back pointer.
    environment->userOf = nullptr;
    environment->userIndex = -1;
}

void Texture::NotifyMipBiasChanged()
{
    for (Prismal::TexEnv* user : m_TexEnvUsers)
        user->SetMipBias(m_TextureSettings.m_MipBias);
}

// SetUVScale only stores the values, so this must be called afterwards for bound environments to
// see them.
void Texture::NotifyUVScaleChanged()
{
    for (Prismal::TexEnv* user : m_TexEnvUsers)
        user->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == g_MasterTextureLimit)
        return;
    // Stored before the reload, so that GetMasterTextureLimit already returns the new limit while
    // textures are re-uploaded.
    g_MasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    std::vector<int> textures;
    Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &textures, false);
    ReloadTextures(textures);
}

// Null is accepted and makes ReloadTextures skip the regeneration step.
DECLARE_ENGINE_HOOK(Texture::SetProceduralReloadFunction);
void Texture::SetProceduralReloadFunction(void (*reload)())
{
    g_ReloadProceduralMaterials = reload;
}

Texture::ProceduralReloadFunction Texture::GetProceduralReloadFunction()
{
    return g_ReloadProceduralMaterials;
}

int Texture::GetMasterTextureLimit()
{
    return g_MasterTextureLimit;
}

void Texture::SetAnisoLimit(int mode, bool force)
{
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    // The limits must be in place before the loop below, since each texture's EffectiveAniso reads
    // them.
    if (mode == 0)
        SetGlobalAnisoLimits(1, 1);
    else if (mode == 1)
        SetGlobalAnisoLimits(1, kMaximumAniso);
    else
        SetGlobalAnisoLimits(kForcedMinimumAniso, kMaximumAniso);
    std::vector<Object*> textures;
    Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), textures);
    for (Object* texture : textures)
        static_cast<Texture*>(texture)->ApplySamplingSettings();
}

int Texture::GetAnisoMode()
{
    return g_AnisoMode;
}

void Texture::SetGlobalAnisoLimits(int minimum, int maximum)
{
    // Values are stored as given, and one out of range is only reported. Textures are not
    // re-applied here; SetAnisoLimit does that itself.
    g_UserMinAniso = minimum;
    g_UserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetGlobalAnisoLimits(int& minimum, int& maximum)
{
    minimum = g_UserMinAniso;
    maximum = g_UserMaxAniso;
}

void Texture::ReloadAll()
{
    std::vector<int> textures;
    Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &textures, true);
    ReloadTextures(textures);
}

bool IsNPOTSupported(bool mipMapped)
{
    const int npot = GetGraphicsCaps().npot;
    return mipMapped ? npot == kNPOTFull : npot != kNPOTNone;
}
