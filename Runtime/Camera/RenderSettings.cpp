/*
 * Pushes the level's look into state that shaders and the graphics device read: built-in fog
 * vectors, global textures and the ambient colour. AwakeFromLoad applies the fog and textures
 * after loading, while SetupAmbient is a separate call. The setters in the header only store
 * values, so a changed fog or halo texture takes effect once ApplyFog or ApplyHaloTexture runs
 * again. The current fog mode and the spot cookie's id are file-wide, shared by all instances and
 * cleared by CleanupClass.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "External/prismal/Runtime/ShaderState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/GlobalServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
int gCurrentFogMode = 0;
int gSpotCookieInstanceID = 0; // the built-in "Soft.psd", once looked up

int BuiltinVector(const char* name)
{
    return BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name);
}

// Does no range check: the caller must have ruled out a negative index first.
void SetBuiltinVector(int index, float x, float y, float z, float w)
{
    float* vector = GetBuiltinShaderParamValues().vectors[index];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

// Repeats a scalar in all four components, so a shader may read it from whichever one it likes. A
// negative index, the mark of a name that was not found, is skipped.
void SetBuiltinVectorAll(int index, float value)
{
    if (index >= 0)
        SetBuiltinVector(index, value, value, value, value);
}
} // namespace

float ColorChannelToActiveSpace(float c)
{
    if (GetActiveColorSpace() != 1)
        return c;
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

int GetCurrentFogMode()
{
    return gCurrentFogMode;
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f), m_HaloStrength(0.5f), m_FlareStrength(1.0f),
      m_Fog(false), m_FogMode(kFogModeExp2), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f), m_LinearFogStart(0.0f),
      m_LinearFogEnd(300.0f), m_FogDensity(0.01f)
{
}

void RenderSettings::PostInitializeClass()
{
    AddTransferNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    LightManager::StaticInitialize();
}

void RenderSettings::CleanupClass()
{
    LightManager::StaticDestroy();
    gSpotCookieInstanceID = 0;
    gCurrentFogMode = 0;
}

// Repeats the constructor's defaults, so a changed default has to be edited in both places. The
// texture and skybox references are left as they are.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_Fog = false;
    m_FogMode = kFogModeExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // The setters do not clamp, so a value outside the range stays until this runs: -0.5 becomes 0
    // and 3 becomes 1.
    m_FogDensity = std::min(std::max(m_FogDensity, 0.0f), 1.0f);
    m_HaloStrength = std::min(std::max(m_HaloStrength, 0.0f), 1.0f);
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RenderTexture::SetGlobalShaderProperty(GetLightAttenuationTexture(), FastPropertyName("_LightTextureB0"));
    ApplyFog();
    ApplyHaloTexture();
    if (IsGfxDeviceValid())
        GetGfxDevice().DisableLights(0);
    if ((mode & 1) == 0)
        RefreshLightHalosAndFlares();
}

// Publishes the fog even when it is off, because shaders read these vectors regardless: a far-away
// range and density 0 then stand for no fog. Alpha is passed on without colour-space conversion.
void RenderSettings::ApplyFog()
{
    gCurrentFogMode = m_Fog ? m_FogMode : kFogModeNone;
    const bool off = gCurrentFogMode == kFogModeNone;
    // The indices are looked up on the first call only and kept for the life of the process.
    static const int start = BuiltinVector("mirel_FogStart");
    static const int end = BuiltinVector("mirel_FogEnd");
    static const int density = BuiltinVector("mirel_FogDensity");
    static const int color = BuiltinVector("mirel_FogColor");
    SetBuiltinVectorAll(start, off ? 10000.0f : m_LinearFogStart);
    SetBuiltinVectorAll(end, off ? 20000.0f : m_LinearFogEnd);
    SetBuiltinVectorAll(density, off ? 0.0f : m_FogDensity);
    if (color >= 0)
        SetBuiltinVector(color, ColorChannelToActiveSpace(m_FogColor.r),
                                        ColorChannelToActiveSpace(m_FogColor.g),
                                        ColorChannelToActiveSpace(m_FogColor.b), m_FogColor.a);
}

void RenderSettings::ApplyHaloTexture()
{
    Texture2D* halo = m_HaloTexture;
    RenderTexture::SetGlobalShaderProperty(halo ? halo : GetHaloFalloffTexture(), FastPropertyName("_HaloFalloff"));
}

// Collects ids first and resolves each one just before use, so an id that no longer leads to a
// Light is skipped.
void RenderSettings::RefreshLightHalosAndFlares()
{
    std::vector<int> lights;
    Object::FindAllDerivedObjects(Light::GetClassIDStatic(), &lights, true);
    for (int id : lights)
        if (Light* light = dynamic_pptr_cast<Light>(FindObjectInIDMap(id)))
        {
            light->SetupHalo();
            light->SetupFlare();
        }
}

void RenderSettings::SetupAmbient() const
{
    ColorRGBAf ambient;
    GetAmbientLinear(ambient, *this);
    const float value[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f};
    if (IsGfxDeviceValid())
        GetGfxDevice().SetAmbient(value);
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01 and distance 100 the exponent is -1, giving about 0.63; at distance 0 the
    // result is 0.
    return 1.0f - std::exp(-(distance * distance * m_FogDensity * m_FogDensity));
}

Texture2D* RenderSettings::GetSpotCookie()
{
    if (Texture2D* cookie = m_SpotCookie)
        return cookie;
    // The id is cached instead of a pointer, so a destroyed texture is not reached through a
    // dangling address. A failed lookup leaves 0 and is tried again on the next call.
    if (gSpotCookieInstanceID == 0)
    {
        Object* resource = GetBuiltinResourceManager().GetResource(Texture2D::GetClassIDStatic(), "Soft.psd");
        gSpotCookieInstanceID = resource ? resource->GetInstanceID() : 0;
    }
    return gSpotCookieInstanceID ? dynamic_pptr_cast<Texture2D>(FindObjectInIDMap(gSpotCookieInstanceID)) : nullptr;
}

RenderSettings* GetRenderSettings()
{
    return dynamic_cast<RenderSettings*>(GetGameManagerSlot(kRenderSettings));
}
