// Light: one real-time light (spot, directional, point or area) with colour, intensity, range, spot
// angle, an optional cookie, shadow settings, halo and flare, a culling mask and its relation to the
// baked lightmaps. While enabled on an active GameObject it is linked into the light manager. It
// precomputes what the render loops need per frame whenever one of its inputs changes, and writes
// its own values for shaders.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

class Texture;
class RenderSettings;

// Flare assets belong to the lens-flare code; a light only keeps the reference.
struct FlareReference
{
    static const char* GetClassStringStatic() { return "Flare"; }
};

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3, // never lit in real time
    kLightTypeCount
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,   // always per-pixel
    kLightRenderModeNotImportant = 2 // always per-vertex
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2
};

// Which texture the light uses: spot cookie, point attenuation or cube cookie, directional cookie,
// none.
enum LightTextureKind
{
    kLightTextureSpotCookie = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureNone = 3
};

// The light-type keywords, the first five of the keyword table.
enum LightKeyword
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordCount = 5
};

struct ShadowSettings
{
    int m_Type = 0;          // 0 none; other values are shadow types of the shadow-map code
    int m_Resolution = -1;   // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", kDebugPropertyMask);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// The layer mask as it is stored ("BitField", one "m_Bits" word).
struct LightCullingMask
{
    uint32_t m_Bits = ~0u;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, 108, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    // Registers the transform-changed handler.
    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Re-caches the world-to-light matrix and position and precomputes again (the transform moved).
    void TransformChanged();

    // Derived values again: texture and keyword, final colour, spot-cone values, halo and flare.
    void Precalc();
    void SetupHalo();
    void SetupFlare();

    // The cookie or attenuation matrix for _LightMatrix0; out is left alone for kind "none".
    void GetMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // The light-type keyword alone among the five in the global keyword set.
    void SetLightKeyword() const;
    // _LightColor0 = final colour x factor; _LightTexture0 = the texture in use when it resolves.
    void SetLightShaderProperties(float factor) const;
    // The fixed-function record to the device's light slot (rebuilt first when stale).
    void SetupVertexLight(int index);
    // The fixed-function record from the current values.
    void GetGfxVertexLight(GfxVertexLight& out) const;
    // False when the light cannot light anything (spot range or angle below 0.001, point range
    // below 1e-8).
    bool IsValidToRender() const;
    int GetShadowResolution() const;

    // Setters that keep the derived values in step.
    void SetColor(const ColorRGBAf& color);
    void SetIntensity(float intensity);
    void SetType(int type);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCookie(PPtr<Texture> cookie);
    void SetRenderMode(int mode);
    void SetShadows(int type);
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetCookieSize(float size);
    void SetDrawHalo(bool drawHalo);
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    void SetActuallyLightmapped(bool value) { m_ActuallyLightmapped = value; }

    int GetType() const { return m_Type; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    bool HasCookie() const;
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    ShadowSettings& GetShadowSettingsForEditing() { return m_Shadows; }
    int GetShadows() const { return m_Shadows.m_Type; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    int GetRenderMode() const { return m_RenderMode; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    int GetLightmapping() const { return m_Lightmapping; }

    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int GetTextureKind() const { return m_TextureKind; }
    int GetLightKeyword() const { return m_LightKeyword; }
    // Instance ID of the texture in use (cookie, attenuation or default spot cookie), 0 for none.
    int GetTextureInUse() const { return m_TextureInUse; }
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLightMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The light's local axis in world space: (0, 0, 1) is where it shines.
    Vector3f GetWorldForward() const;
    // The Transform's position and rotation, without scale.
    Matrix4x4f GetPositionAndRotationMatrix() const;
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    // The instance ID of the flare's description (0: no flare).
    int GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }

    // Normalised to the viewport; written by the light culling of the last camera.
    const Rectf& GetScreenRect() const { return m_ScreenRect; }
    void SetScreenRect(const Rectf& rect) { m_ScreenRect = rect; }

    // The light manager's node.
    ListNode<Light>& GetListNode() { return m_ListNode; }
    bool IsInLightList() const { return m_ListNode.IsInList(); }

private:
    void CacheTransform();
    void InvalidateVertexLight() { m_VertexLightValid = false; }
    void ValuesChanged();

    // Serialised.
    int m_Type;
    ColorRGBAf m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;      // full cone, degrees
    float m_CookieSize;     // world size of a directional cookie's repeat
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    PPtr<FlareReference> m_Flare;
    int m_RenderMode;
    LightCullingMask m_CullingMask;
    int m_Lightmapping;

    // Derived.
    ListNode<Light> m_ListNode;
    Matrix4x4f m_WorldToLightMatrix;
    Vector3f m_WorldPosition;
    ColorRGBAf m_FinalColor;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int m_TextureInUse;     // instance ID
    int m_TextureKind;
    int m_LightKeyword;
    int m_HaloHandle;       // 0 = none
    int m_FlareHandle;      // -1 = none
    GfxVertexLight m_VertexLight;
    bool m_VertexLightValid;
    Rectf m_ScreenRect;
};

// The render settings' ambient colour, red, green and blue in linear space when the project's
// colour space is linear.
void GetAmbientLinear(ColorRGBAf& out, const RenderSettings& renderSettings);

template<class TransferFunction>
void LightCullingMask::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask | kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kDebugPropertyMask);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kDebugPropertyMask);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kDebugPropertyMask);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare", kHideInEditorMask);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}
