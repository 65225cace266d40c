/*
 * Holds a light's settings and derives from them what rendering needs: final colour, texture,
 * shader keyword, cone terms and a record for the graphics device. Setters and Transform changes
 * mark that record stale and run Precalc, which also refreshes the halo and flare; the record
 * itself is rebuilt when SetupVertexLight next needs it. Position and matrix are cached from the
 * Transform, so they are refreshed on joining the light manager and on each Transform change while
 * the light is listed. Halos and flares are reached through a replaceable table of function
 * pointers and tracked by handles.
 */
#include "Runtime/Camera/Light.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/Camera/LightEffects.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kCubemapClassID = 89;

// Shared by all lights. Each entry is tested before it is called, so an unset one simply skips
// that step.
LightEffectsCalls gLightEffects;

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    if (Light* light = dynamic_cast<Light*>(receiver))
        light->TransformChanged();
}

Texture* ResolveTexture(int instanceID)
{
    // ID 0 stands for no texture. Lights keep IDs and resolve them at each use, so no texture
    // pointer is held between calls.
    return instanceID ? dynamic_pptr_cast<Texture>(FindObjectInIDMap(instanceID)) : nullptr;
}

bool IsGameObjectActive(const Light& light)
{
    GameObject* gameObject = light.GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

uint32_t LayerMaskOf(const Light& light)
{
    GameObject* gameObject = light.GetGameObject();
    // Without a game object the mask is 1, the bit of layer 0.
    return gameObject ? gameObject->GetLayerMask() : 1u;
}
} // namespace

DECLARE_ENGINE_HOOK(SetLightEffectsCalls);
void SetLightEffectsCalls(const LightEffectsCalls& calls)
{
    gLightEffects = calls;
}

const LightEffectsCalls& GetLightEffectsCalls()
{
    return gLightEffects;
}

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Type(kLightPoint), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_Intensity(1.0f), m_Range(10.0f),
      m_SpotAngle(30.0f), m_CookieSize(10.0f), m_DrawHalo(false), m_ActuallyLightmapped(false),
      m_RenderMode(kLightRenderModeAuto), m_Lightmapping(kLightmappingAuto), m_ListNode(this),
      m_WorldPosition(0.0f, 0.0f, 0.0f), m_CotanHalfSpotAngle(3.7320509f), m_InvCosHalfSpotAngle(1.0352762f),
      m_TextureInUse(0), m_TextureKind(kLightTexturePoint), m_LightKeyword(kLightKeywordDirectional), m_HaloHandle(0),
      m_FlareHandle(-1), m_VertexLightValid(false), m_ScreenRect(0.0f, 0.0f, 0.0f, 0.0f)
{
    m_VertexLight.position[0] = m_VertexLight.position[1] = m_VertexLight.position[2] = 0.0f;
    m_VertexLight.position[3] = 1.0f;
    m_VertexLight.spotDirection[0] = m_VertexLight.spotDirection[1] = 0.0f;
    m_VertexLight.spotDirection[2] = m_VertexLight.spotDirection[3] = 1.0f;
    m_VertexLight.color[0] = m_VertexLight.color[1] = m_VertexLight.color[2] = 0.0f;
    m_VertexLight.color[3] = 1.0f;
    m_VertexLight.range = 0.0f;
    m_VertexLight.quadAtten = 0.0f;
    m_VertexLight.spotAngle = 0.0f;
    m_VertexLight.type = kLightDirectional;
}

Light::~Light()
{
    // The node must not stay linked after the light is gone, so it is unlinked here even when no
    // manager exists.
    if (m_ListNode.IsInList())
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
        m_ListNode.RemoveFromList();
    }
}

void Light::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &HandleTransformChanged, kIntMessageParameter);
}

void Light::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_Lightmapping = kLightmappingAuto;
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = ~0u;
    // Cotangent and inverse cosine of 15 degrees, half the default spot angle set above; they must
    // change together with that default.
    m_CotanHalfSpotAngle = 3.7320509f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    InvalidateVertexLight();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = ResolveTexture(m_Cookie.GetInstanceID()))
    {
        const bool cube = cookie->IsDerivedFrom(kCubemapClassID);
        // Point lights need a cubemap and the other types must not have one, so a mismatch either
        // way drops the reference.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetImageWidth() != cookie->GetImageHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    // A range or cookie size of 0 is allowed, which is why the code that divides by them tests for
    // 0. The spot angle stays within 1 to 179 degrees, so the half angle has a finite cotangent
    // and cosine inverse.
    m_Range = std::max(0.0f, m_Range);
    m_SpotAngle = Clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(0.0f, m_CookieSize);
    m_Shadows.m_Bias = Clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = Clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = Clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::CacheTransform()
{
    Transform* transform = QueryComponent<Transform>();
    // Without a Transform the last cached values stay in use.
    if (transform == nullptr)
        return;
    // Scale is left out so that a scaled object does not stretch the light's range or cone.
    m_WorldToLightMatrix = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With bit 0 of the mode set, or for an inactive or disabled light, the transform and manager
    // steps are skipped; the derived values are still recomputed below.
    if ((mode & 1) == 0 && GetEnabled() && IsGameObjectActive(*this))
    {
        CacheTransform();
        if (LightManager* manager = GetLightManagerPtr())
        {
            manager->LightTransformChanged(this);
            // A light is put up as main light only while it is in the manager's list.
            if (IsInLightList())
                manager->ConsiderMainLight(this);
        }
        SetupHalo();
        SetupFlare();
    }
    InvalidateVertexLight();
    // Loading writes the fields directly, past the setters, so the derived values have to be
    // recomputed here.
    Precalc();
}

void Light::AddToManager()
{
    // TransformChanged ignores unlisted lights, so the cached position may be out of date. It is
    // refreshed before the manager, halo and flare use it.
    CacheTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (IsInLightList())
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
        else
            m_ListNode.RemoveFromList();
    }
    // Halo handles use 0 for none, flare handles -1. Both are reset after deletion, so a second
    // call does nothing.
    if (m_HaloHandle != 0)
    {
        if (gLightEffects.deleteHalo)
            gLightEffects.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (gLightEffects.deleteFlare)
            gLightEffects.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged()
{
    // An unlisted light needs no update: AddToManager reads the Transform again when it joins.
    if (!IsInLightList())
        return;
    CacheTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->LightTransformChanged(this);
    InvalidateVertexLight();
    Precalc();
}

void Light::Precalc()
{
    Texture* cookie = ResolveTexture(m_Cookie.GetInstanceID());
    switch (m_Type)
    {
    case kLightPoint:
        if (cookie)
        {
            m_TextureInUse = cookie->GetInstanceID();
            m_LightKeyword = kLightKeywordPointCookie;
        }
        else
        {
            // Without a cookie the point light samples the built-in attenuation texture instead,
            // and the keyword tells the shader which of the two is bound.
            Texture2D* attenuation = GetLightAttenuationTexture();
            m_TextureInUse = attenuation ? attenuation->GetInstanceID() : 0;
            m_LightKeyword = kLightKeywordPoint;
        }
        m_TextureKind = kLightTexturePoint;
        break;
    case kLightDirectional:
        if (cookie)
        {
            m_TextureInUse = cookie->GetInstanceID();
            m_TextureKind = kLightTextureDirectionalCookie;
            m_LightKeyword = kLightKeywordDirectionalCookie;
        }
        else
        {
            m_TextureInUse = 0;
            m_TextureKind = kLightTextureNone;
            m_LightKeyword = kLightKeywordDirectional;
        }
        break;
    case kLightSpot:
    {
        Texture* texture = cookie;
        // A spot light without its own cookie falls back to the one in the render settings, so a
        // single keyword serves both cases.
        if (texture == nullptr)
            if (RenderSettings* settings = GetRenderSettings())
                texture = settings->GetSpotCookie();
        m_TextureInUse = texture ? texture->GetInstanceID() : 0;
        m_TextureKind = kLightTextureSpotCookie;
        m_LightKeyword = kLightKeywordSpot;
        break;
    }
    default:
        break; // area lights keep what they had
    }

    // Each colour channel is converted to the active colour space before the intensity multiplies
    // it; alpha is scaled but not converted.
    m_FinalColor = ColorRGBAf(ColorChannelToActiveSpace(m_Color.r) * m_Intensity,
                              ColorChannelToActiveSpace(m_Color.g) * m_Intensity,
                              ColorChannelToActiveSpace(m_Color.b) * m_Intensity, m_Color.a * m_Intensity);

    // Half the spot angle in radians: 30 degrees gives 0.2618, a cotangent of 3.732 and an inverse
    // cosine of 1.035.
    const float half = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(half);

    // Must follow the colour computation, since the flare is sent m_FinalColor.
    SetupHalo();
    SetupFlare();
}

void Light::SetupHalo()
{
    if (m_DrawHalo && GetEnabled() && IsGameObjectActive(*this))
    {
        if (m_HaloHandle == 0)
        {
            // If no halo can be created the handle stays 0, so the next call tries again.
            if (gLightEffects.addHalo == nullptr || (m_HaloHandle = gLightEffects.addHalo()) == 0)
                return;
        }
        RenderSettings* settings = GetRenderSettings();
        const float strength = settings ? settings->GetHaloStrength() : 0.5f;
        // Works from the raw colour, not m_FinalColor. At strength 0.5, intensity 1 and alpha 1
        // the halo gets half the light's colour, and a range of 10 gives it a size of 5.
        const float k = strength * m_Intensity * m_Color.a;
        const ColorRGBA32 color(ColorRGBAf(m_Color.r * k, m_Color.g * k, m_Color.b * k, m_Color.a * k));
        if (gLightEffects.updateHalo)
            gLightEffects.updateHalo(m_HaloHandle, m_WorldPosition, color, strength * m_Range, LayerMaskOf(*this));
    }
    else if (m_HaloHandle != 0)
    {
        // Reached when the halo is switched off or the light is disabled or inactive, so that it
        // does not outlast its light.
        if (gLightEffects.deleteHalo)
            gLightEffects.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::SetupFlare()
{
    Object* flare = m_Flare.GetInstanceID() ? FindObjectInIDMap(m_Flare.GetInstanceID()) : nullptr;
    if (flare && GetEnabled() && IsGameObjectActive(*this))
    {
        if (m_FlareHandle == -1)
        {
            // As with the halo, a failed creation leaves the handle at -1 and is tried again on
            // the next call.
            if (gLightEffects.addFlare == nullptr || (m_FlareHandle = gLightEffects.addFlare()) == -1)
                return;
        }
        const bool directional = m_Type == kLightDirectional;
        RenderSettings* settings = GetRenderSettings();
        // A directional light has no meaningful position, so it passes its forward direction in
        // that argument and the flag tells the two apart.
        if (gLightEffects.updateFlare)
            gLightEffects.updateFlare(m_FlareHandle, flare, directional ? GetWorldForward() : m_WorldPosition,
                                      directional, settings ? settings->GetFlareStrength() : 1.0f, m_FinalColor,
                                      LayerMaskOf(*this), 6);
    }
    else if (m_FlareHandle != -1)
    {
        if (gLightEffects.deleteFlare)
            gLightEffects.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

Vector3f Light::GetWorldForward() const
{
    // Row 2 of the world-to-light rotation is the light's z axis in world space.
    return Vector3f(m_WorldToLightMatrix.Get(2, 0), m_WorldToLightMatrix.Get(2, 1), m_WorldToLightMatrix.Get(2, 2));
}

Matrix4x4f Light::GetPositionAndRotationMatrix() const
{
    // Prefers the live Transform; without one, the cached world-to-light matrix is inverted. Both
    // results are free of scale.
    if (Transform* transform = QueryComponent<Transform>())
        return transform->GetLocalToWorldMatrixNoScale();
    Matrix4x4f matrix;
    Matrix4x4f::Invert(m_WorldToLightMatrix, matrix);
    return matrix;
}

bool Light::HasCookie() const
{
    // Asks only about the light's own cookie: a spot light using the render settings' fallback
    // reports false.
    return ResolveTexture(m_Cookie.GetInstanceID()) != nullptr;
}

void Light::GetMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    // A range of 0 collapses the coordinates to 0 instead of dividing by zero.
    const float invRange = m_Range != 0.0f ? 1.0f / m_Range : 0.0f;
    Matrix4x4f scale;
    switch (m_TextureKind)
    {
    case kLightTextureSpotCookie:
    {
        Matrix4x4f projection;
        // Makes w equal 2 * tan(half angle) * z / range, so after the divide by w the cone's edge
        // lands at 0.5 from the axis. For a 90 degree spot, x = z gives z / (2z) = 0.5.
        projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        out = projection * scale * worldToLight;
        break;
    }
    case kLightTexturePoint:
        // Light-space positions are divided by the range, so a point exactly at the range has
        // length 1.
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        out = scale * worldToLight;
        break;
    case kLightTextureDirectionalCookie:
    {
        const float invSize = m_CookieSize != 0.0f ? 1.0f / m_CookieSize : 0.0f;
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // Maps a square of the cookie's size, centred on the light, to 0..1: with size 10, x = -5
        // gives 0 and x = 5 gives 1. Depth is flattened, as the cookie does not vary along the
        // light's direction.
        scale.SetScale(Vector3f(invSize, invSize, 0.0f));
        out = translate * scale * worldToLight;
        break;
    }
    default:
        // `out` is left untouched, so the caller's matrix keeps its earlier contents.
        break;
    }
}

void Light::SetLightKeyword() const
{
    // Light keywords take the indices from 0 up to kLightKeywordCount. All are cleared first, so
    // that exactly one is on, whichever light was set before.
    for (int keyword = 0; keyword < kLightKeywordCount; ++keyword)
        g_ShaderKeywords.Disable(keyword);
    g_ShaderKeywords.Enable(m_LightKeyword);
}

void Light::SetLightShaderProperties(float factor) const
{
    // Looked up once and kept for the life of the process; a negative index means there is no such
    // parameter, and the colour is then skipped.
    static const int color = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "_LightColor0");
    if (color >= 0)
    {
        float* vector = GetBuiltinShaderParamValues().vectors[color];
        vector[0] = m_FinalColor.r * factor;
        vector[1] = m_FinalColor.g * factor;
        vector[2] = m_FinalColor.b * factor;
        vector[3] = m_FinalColor.a * factor;
    }
    static const FastPropertyName textureProperty("_LightTexture0");
    RenderTexture::SetGlobalShaderProperty(ResolveTexture(m_TextureInUse), textureProperty);
}

void Light::GetGfxVertexLight(GfxVertexLight& out) const
{
    out.type = m_Type;
    const Vector3f forward = GetWorldForward();
    // Times the squared distance this reaches 25 at the edge of the range: a range of 10 gives
    // 0.25, and 0.25 * 100 = 25.
    const float atten = m_Range != 0.0f ? 25.0f / (m_Range * m_Range) : 0.0f;
    switch (m_Type)
    {
    case kLightSpot:
        out.position[0] = m_WorldPosition.x, out.position[1] = m_WorldPosition.y, out.position[2] = m_WorldPosition.z;
        // The fourth component tells the kinds apart: 1 marks a position, 0 the direction that a
        // directional light stores in the same field.
        out.position[3] = 1.0f;
        out.spotDirection[0] = forward.x, out.spotDirection[1] = forward.y, out.spotDirection[2] = forward.z;
        out.spotDirection[3] = 0.0f;
        out.spotAngle = m_SpotAngle;
        out.quadAtten = atten;
        break;
    case kLightDirectional:
        out.position[0] = forward.x, out.position[1] = forward.y, out.position[2] = forward.z;
        out.position[3] = 0.0f;
        out.spotDirection[0] = 1.0f, out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadAtten = 0.0f;
        // Lights without a cone carry a spot angle of -1, and their spot direction is a fixed
        // filler.
        out.spotAngle = -1.0f;
        break;
    case kLightPoint:
        out.position[0] = m_WorldPosition.x, out.position[1] = m_WorldPosition.y, out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = 1.0f, out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.spotAngle = -1.0f;
        out.quadAtten = atten;
        break;
    case kLightArea:
        // Position, direction and attenuation keep what `out` held before; type, colour and range
        // are still written.
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    out.color[0] = m_FinalColor.r, out.color[1] = m_FinalColor.g, out.color[2] = m_FinalColor.b;
    out.color[3] = m_FinalColor.a;
    out.range = m_Range;
}

void Light::SetupVertexLight(int index)
{
    // Rebuilt only after a change, so setting an unchanged light again, even at another index,
    // reuses the record.
    if (!m_VertexLightValid)
    {
        GetGfxVertexLight(m_VertexLight);
        m_VertexLightValid = true;
    }
    if (IsGfxDeviceValid())
        GetGfxDevice().SetLight(index, m_VertexLight);
}

bool Light::IsValidToRender() const
{
    // A spot light needs both a range and an angle of at least 0.001, a point light only a tiny
    // range. The remaining types have no such limit and pass.
    if (m_Type == kLightSpot)
        return !(m_Range < 0.001f || m_SpotAngle < 0.001f);
    if (m_Type == kLightPoint)
        return !(m_Range < 1e-8f);
    return true;
}

int Light::GetShadowResolution() const
{
    // A resolution of -1 defers to the current quality level, read on each call, so a change of
    // level takes effect at once.
    return m_Shadows.m_Resolution == -1 ? GetCurrentQualityLevel().shadowResolution : m_Shadows.m_Resolution;
}

// Every setter: the record goes stale, the derived values follow, and the manager rescores.
void Light::ValuesChanged()
{
    InvalidateVertexLight();
    // Runs before the manager rescores, so that the scoring sees the new colour and keyword.
    Precalc();
    if (IsInLightList())
        if (LightManager* manager = GetLightManagerPtr())
            manager->ConsiderMainLight(this);
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    ValuesChanged();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    ValuesChanged();
}

void Light::SetType(int type)
{
    m_Type = type;
    ValuesChanged();
}

void Light::SetRange(float range)
{
    m_Range = range;
    ValuesChanged();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    ValuesChanged();
}

void Light::SetCookie(PPtr<Texture> cookie)
{
    m_Cookie = cookie;
    ValuesChanged();
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    ValuesChanged();
}

void Light::SetShadows(int type)
{
    m_Shadows.m_Type = type;
    ValuesChanged();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    ValuesChanged();
}

void Light::SetDrawHalo(bool drawHalo)
{
    // The flag affects nothing but the halo, so the vertex record and the main light choice stay
    // valid and only the halo is refreshed.
    m_DrawHalo = drawHalo;
    SetupHalo();
}

void GetAmbientLinear(ColorRGBAf& out, const RenderSettings& renderSettings)
{
    const ColorRGBAf& ambient = renderSettings.GetAmbientLight();
    // Alpha is copied as it is; only the colour channels are converted, as in Precalc.
    out = ColorRGBAf(ColorChannelToActiveSpace(ambient.r), ColorChannelToActiveSpace(ambient.g),
                     ColorChannelToActiveSpace(ambient.b), ambient.a);
}
