// LightmapSettings: the level's list of baked lightmaps, which renderers address by an 8-bit index
// with their own tiling and offset. Beside it, the per-object set-up the render loops run before a
// draw: the lightmap keywords and textures of the object, and its world matrix.
#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <vector>

class Texture2D;

// The light-probe asset is not a class of this engine: the reference is kept as read and never
// resolves.
struct LightProbesReference
{
    static const char* GetClassStringStatic() { return "LightProbes"; }
};

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap; // not serialised

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kMaxLightmaps = 254 };
    enum { kSingleLightmapsMode = 0, kDualLightmapsMode = 1, kDirectionalLightmapsMode = 2 };
    enum { kTexturesPerLightmap = 3 }; // lightmap, indirect lightmap, third texture

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Appends what fits under the 254 limit (logging an error for the rest) and rebuilds the IDs.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    // Always null: there is no light-probe class.
    Object* GetLightProbes() const { return nullptr; }
    bool GetUseDualLightmapsInForward() const
    {
        return m_LightmapsMode == kDualLightmapsMode && m_UseDualLightmapsInForward;
    }

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    void SetUseDualLightmapsInForward(bool value) { m_UseDualLightmapsInForward = value; }

    // Device texture IDs of entry i (0 where a reference does not resolve); i below the count.
    int GetTextureIDCount() const { return m_TextureIDCount; }
    const uint32_t* GetTextureIDs(int index) const { return &m_TextureIDs[size_t(index) * kTexturesPerLightmap]; }
    // Entries to texture IDs again (awake and append).
    void RebuildTextureIDs();

private:
    std::vector<uint32_t> m_TextureIDs; // three per lightmap
    int m_TextureIDCount;
    PPtr<LightProbesReference> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    int m_BakedColorSpace;
    bool m_UseDualLightmapsInForward;
};

// The level's lightmap settings (game-manager slot 20), or null.
LightmapSettings* GetLightmapSettings();

// Lightmap keywords and textures of one object: true (lightmapped) when the index names a lightmap
// whose texture resolved; otherwise the keywords are switched off and false returned. tilingOffset
// is (scale x, scale y, offset x, offset y); setMatrix also writes "mirel_LightmapMatrix".
bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix);

// The "softVegetation" flag of the current quality level.
bool IsSoftVegetationEnabled();

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}
