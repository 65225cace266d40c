// RenderSettings: the level's scene-wide look (fog, ambient light, skybox material, halo and flare
// strength, the halo falloff texture and the default spot cookie). At awake it pushes the fog to the
// device's built-in values and two textures into the global property sheet; the forward loops ask
// it for the ambient colour before drawing.
#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"

class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The shader language's fog modes.
    enum { kFogModeNone = 0, kFogModeLinear = 1, kFogModeExp = 2, kFogModeExp2 = 3 };

    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    // Registers the "m_Ambient" conversion and creates the light manager; clean-up destroys it.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    void ApplyFog();
    void ApplyHaloTexture();
    // Every live Light sets up its halo and flare again.
    void RefreshLightHalosAndFlares();
    // The ambient colour in linear space, halved, to the device.
    void SetupAmbient() const;
    // 1 - exp(-(d d density density)) while fog is on, else 0 (whatever the mode).
    float CalcFogFactor(float distance) const;
    // m_SpotCookie when it resolves, else the built-in "Soft.psd" texture (null when there is none).
    Texture2D* GetSpotCookie();

    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color) { m_AmbientLight = color; }
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float value) { m_HaloStrength = value; }
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float value) { m_FlareStrength = value; }
    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog) { m_Fog = fog; }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float value) { m_LinearFogStart = value; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float value) { m_LinearFogEnd = value; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float value) { m_FogDensity = value; }
    PPtr<Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(PPtr<Material> material) { m_SkyboxMaterial = material; }
    PPtr<Texture2D> GetSpotCookieReference() const { return m_SpotCookie; }
    void SetSpotCookieReference(PPtr<Texture2D> cookie) { m_SpotCookie = cookie; }
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }
    void SetHaloTexture(PPtr<Texture2D> texture) { m_HaloTexture = texture; }

private:
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength;   // [0, 1]
    float m_FlareStrength;
    bool m_Fog;
    int m_FogMode;          // kFogModeLinear .. kFogModeExp2
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;     // [0, 1]
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
};

// The level's render settings (game-manager slot 18), or null.
RenderSettings* GetRenderSettings();

// 0 while fog is off, else the mode of the last applied settings; read by passes without their
// own fog mode.
int GetCurrentFogMode();

// Gamma-to-linear of a colour channel when the project's colour space is linear; the value itself
// otherwise.
float ColorChannelToActiveSpace(float value);

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kDebugPropertyMask);
    transfer.Transfer(m_FogMode, "m_FogMode", kDebugPropertyMask);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kDebugPropertyMask);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kDebugPropertyMask);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kDebugPropertyMask);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kDebugPropertyMask);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kDebugPropertyMask);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}
