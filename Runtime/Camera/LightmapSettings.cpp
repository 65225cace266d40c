/*
 * Keeps a flat table of device texture IDs beside the level's lightmap entries, three IDs per
 * entry, so that per-object set-up reads plain numbers instead of resolving references. Awaking,
 * replacing and appending each end in a rebuild, which keeps the table and its count in step with
 * the list. SetupLightmaps turns an object's index into shader keywords, built-in texture slots
 * and a tiling vector. When the index leads to no usable texture, it selects the unlightmapped
 * keywords and returns false.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct LightmapKeywords
{
    ShaderKeyword off, on, dirOff, dirOn;
    LightmapKeywords()
        : off(ShaderKeywordMap::GetOrCreate("LIGHTMAP_OFF")), on(ShaderKeywordMap::GetOrCreate("LIGHTMAP_ON")),
          dirOff(ShaderKeywordMap::GetOrCreate("DIRLIGHTMAP_OFF")), dirOn(ShaderKeywordMap::GetOrCreate("DIRLIGHTMAP_ON"))
    {
    }
};

const LightmapKeywords& Keywords()
{
    // Built on the first call, so the keyword map is not touched during static initialisation and
    // the four lookups are not repeated per object.
    static const LightmapKeywords keywords;
    return keywords;
}

// The conversion to a pointer resolves the reference. A result of 0 stands for one that did not
// resolve, and SetupLightmaps tests for that value.
uint32_t TextureIDOf(PPtr<Texture2D> reference)
{
    Texture2D* texture = reference;
    return texture ? uint32_t(texture->GetTextureID()) : 0u;
}

void SetBuiltinTexture(const char* name, uint32_t textureID)
{
    const int index = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kTexEnv, name);
    // A name that is not found gives a negative index and the write is skipped, since it would
    // land outside texEnvs.
    if (index >= 0)
        GetBuiltinShaderParamValues().texEnvs[index].SetTextureInfo(textureID, 2, nullptr, nullptr);
}
} // namespace

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_TextureIDCount(0), m_LightmapsMode(kDualLightmapsMode), m_BakedColorSpace(0),
      m_UseDualLightmapsInForward(false)
{
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RebuildTextureIDs();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureIDs();
}

void LightmapSettings::RebuildTextureIDs()
{
    const size_t count = m_Lightmaps.size();
    // Drops the old IDs and zero-fills the new table. Entry i owns slots 3i to 3i + 2, so entry 2
    // uses slots 6, 7 and 8.
    m_TextureIDs.assign(count * kTexturesPerLightmap, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        m_TextureIDs[i * kTexturesPerLightmap + 0] = TextureIDOf(m_Lightmaps[i].m_Lightmap);
        m_TextureIDs[i * kTexturesPerLightmap + 1] = TextureIDOf(m_Lightmaps[i].m_IndirectLightmap);
        m_TextureIDs[i * kTexturesPerLightmap + 2] = TextureIDOf(m_Lightmaps[i].m_ThirdLightmap);
    }
    // Counts entries, not IDs: two lightmaps give six IDs and a count of 2. SetupLightmaps checks
    // its index against this number.
    m_TextureIDCount = int(count);
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int current = int(m_Lightmaps.size());
    int added = int(lightmaps.size());
    if (current + added > kMaxLightmaps)
    {
        // With 250 entries present and 10 to add, 260 exceeds 254 and 4 are allowed. A list
        // already at or over the limit gives 0, never a negative count that would break the insert
        // range.
        const int allowed = current < kMaxLightmaps ? kMaxLightmaps - current : 0;
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only "
                           "%i lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                           added, int(kMaxLightmaps), allowed));
        added = allowed;
    }
    if (added <= 0)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + added);
    RebuildTextureIDs();
}

LightmapSettings* GetLightmapSettings()
{
    return dynamic_cast<LightmapSettings*>(GetGameManagerSlot(kLightmapSettings));
}

bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix)
{
    const LightmapKeywords& keywords = Keywords();
    const uint32_t* ids = nullptr;
    if (settings && lightmapIndex >= 0 && lightmapIndex < settings->GetTextureIDCount())
        ids = settings->GetTextureIDs(lightmapIndex);
    // The first texture alone decides whether the object is lightmapped; a missing second or third
    // one is replaced by black further down.
    if (ids == nullptr || ids[0] == 0)
    {
        // Keyword state is global and outlives this object, so both halves of a pair are written;
        // otherwise the choice made for the previous object would stay enabled.
        g_ShaderKeywords.Enable(keywords.off);
        g_ShaderKeywords.Disable(keywords.on);
        g_ShaderKeywords.Enable(keywords.dirOff);
        g_ShaderKeywords.Disable(keywords.dirOn);
        return false;
    }

    g_ShaderKeywords.Enable(keywords.on);
    g_ShaderKeywords.Disable(keywords.off);
    const bool directional = settings->GetLightmapsMode() == LightmapSettings::kDirectionalLightmapsMode;
    g_ShaderKeywords.Enable(directional ? keywords.dirOn : keywords.dirOff);
    g_ShaderKeywords.Disable(directional ? keywords.dirOff : keywords.dirOn);

    const uint32_t black = GetBlackTextureID();
    SetBuiltinTexture("mirel_Lightmap", ids[0]);
    // Writing black rather than skipping the slot keeps the previous object's texture from being
    // sampled here.
    SetBuiltinTexture("mirel_LightmapInd", ids[1] ? ids[1] : black);
    SetBuiltinTexture("mirel_LightmapThird", ids[2] ? ids[2] : black);

    BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
    // Looked up once, on the first lightmapped object, and kept from then on, including a negative
    // result.
    static const int scaleOffset = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "mirel_LightmapST");
    if (scaleOffset >= 0)
        std::copy(&tilingOffset.x, &tilingOffset.x + 4, values.vectors[scaleOffset]);
    if (setMatrix)
    {
        static const int matrixIndex =
            BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, "mirel_LightmapMatrix");
        if (matrixIndex >= 0)
        {
            Matrix4x4f matrix;
            matrix.Get(0, 0) = tilingOffset.x;
            matrix.Get(1, 1) = tilingOffset.y;
            matrix.Get(0, 3) = tilingOffset.z;
            matrix.Get(1, 3) = tilingOffset.w;
            std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, values.matrices[matrixIndex]);
        }
    }
    return true;
}

bool IsSoftVegetationEnabled()
{
    return GetCurrentQualityLevel().softVegetation;
}
