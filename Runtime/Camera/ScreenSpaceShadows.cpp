/*
 * Uploads the per-cascade shadow parameters and softens a collected screen-space shadow texture
 * with an eight-tap blur. The blur picks a material, sizes its kernel from the viewport, draws one
 * quad into a temporary texture and gives the source back to the pool. The caller must go on with
 * the returned texture, which is the untouched source whenever blurring is not possible.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndex.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cstring>

// Offsets within -1 to 1 on both axes, before scaling by kernel size and texel size. The count
// must match the eight offset properties set in BlurScreenShadowMap.
const float kScreenShadowBlurTaps[8][2] = {
    {-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},  {0.599230f, -0.881100f},
    {-0.288248f, -0.855525f}, {0.038728f, 0.890072f},  {0.954100f, -0.130284f}, {-0.455428f, 0.317178f},
};

namespace
{
// The storage index of a built-in parameter's property ID.
// Built-in parameters set per shadowed light, resolved once (see BuiltinVectorIndex).
const int kLightSplitsFarParam = BuiltinVectorIndex("_LightSplitsFar");
const int kLightSplitsNearParam = BuiltinVectorIndex("_LightSplitsNear");
const int kShadowSplitSqRadiiParam = BuiltinVectorIndex("mirel_ShadowSplitSqRadii");
const int kShadowSplitSpheresParams[4] = {
    BuiltinVectorIndex("mirel_ShadowSplitSpheres0"), BuiltinVectorIndex("mirel_ShadowSplitSpheres1"),
    BuiltinVectorIndex("mirel_ShadowSplitSpheres2"), BuiltinVectorIndex("mirel_ShadowSplitSpheres3")};
// Three entries for four cascades: the matrix of cascade 0 is not written through this table.
const int kWorld2ShadowCascadeParams[3] = {BuiltinMatrixIndex("_World2Shadow1"), BuiltinMatrixIndex("_World2Shadow2"),
                                           BuiltinMatrixIndex("_World2Shadow3")};

void SetBuiltinVector(int index, float x, float y, float z, float w)
{
    GetGfxDevice().SetBuiltinVector(index, x, y, z, w);
}

// A blur material, made once its shader exists and kept by reference for the program's life; a
// missing shader is looked up again on the next call.
Material* GetBlurMaterial(PPtr<Material>& material, const char* shaderName)
{
    if (Material* existing = material.Get())
        return existing;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* created = Material::CreateMaterial(shader, kHideAndDontSave);
    // An ID of 0 after a failed creation leaves the reference empty, so the next call tries again.
    material = PPtr<Material>(created != nullptr ? created->GetInstanceID() : 0);
    return created;
}
} // namespace

// Five distances bound four cascades, cascade i reaching from splitDistances[i] to
// splitDistances[i + 1]. With 0.3, 10, 25, 50, 100 the near vector is (0.3, 10, 25, 50) and the
// far vector (10, 25, 50, 100), so the second cascade covers 10 to 25.
void SetCascadedShadowShaderParams(const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                                   const Vector4f splitSpheres[4])
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Entry i takes matrix i + 1; worldToShadow[0] is not read here.
    for (int i = 0; i < 3; ++i)
        std::memcpy(values.matrices[kWorld2ShadowCascadeParams[i]], worldToShadow[i + 1].GetPtr(), sizeof(float) * 16);
    SetBuiltinVector(kLightSplitsNearParam, splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    SetBuiltinVector(kLightSplitsFarParam, splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(kShadowSplitSpheresParams[i], splitSpheres[i].x, splitSpheres[i].y, splitSpheres[i].z, splitSpheres[i].w);
    // The w components are passed on as given, nothing is squared here.
    SetBuiltinVector(kShadowSplitSqRadiiParam, splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w,
                     splitSpheres[3].w);
}

// Grows the kernel with the viewport's area relative to 640x480, clamped to 1 to 2: 800x600 gives
// 1.5625, while 1024x768 would give 2.56 and is held at 2. The sides become floats before
// multiplying, so a large viewport cannot overflow an int.
float CalculateScreenShadowBlurScale(int viewportWidth, int viewportHeight)
{
    const float area = static_cast<float>(viewportWidth) * static_cast<float>(viewportHeight) / (640.0f * 480.0f);
    return std::min(std::max(area, 1.0f), 2.0f);
}

// Takes over screenShadowMap only when the blur runs: it is then released and a different texture
// returned. On a fallback the same pointer comes back unreleased, and null gives null. The unnamed
// int is ignored.
RenderTexture* BlurScreenShadowMap(RenderTexture* screenShadowMap, int, float farClip, float softness,
                                   float softnessFade)
{
    if (screenShadowMap == nullptr)
        return nullptr;
    static PPtr<Material> plainMaterial;
    static PPtr<Material> rotatedMaterial;
    Material* rotated = GetBlurMaterial(rotatedMaterial, "Hidden/Shadow-ScreenBlurRotated");
    Material* plain = GetBlurMaterial(plainMaterial, "Hidden/Shadow-ScreenBlur");
    Material* material = plain;
    // The rotated variant wins when its shader is supported, with softness cut to 80 percent;
    // otherwise the plain one is used, which may itself be null.
    if (rotated != nullptr && rotated->GetShader() != nullptr && rotated->GetShader()->IsSupported())
    {
        material = rotated;
        softness *= 0.8f;
    }
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Nothing to blur with: the collected shadows are used as they are.
    if (material == nullptr || pool == nullptr)
        return screenShadowMap;

    GfxDevice& device = GetGfxDevice();
    // Both values are divided by farClip, which must not be zero. With farClip 100 and
    // softnessFade 1 they are 0.002 and 0.04.
    if (Prismal::GlobalProperties != nullptr)
        Prismal::GlobalProperties->SetVector(FastPropertyName::GetID("mirel_ShadowBlurParams"), 0.2f / farClip,
                                             4.0f * softnessFade / farClip, 0.0f, 0.0f);
    screenShadowMap->SetFilterMode(0);
    RenderTexture* destination = pool->GetTemporary(-1, -1, 0, 0, 0, 1);
    // Leaving here is still harmless to device state: the active target and the render flag have
    // not been changed yet.
    if (destination == nullptr)
        return screenShadowMap;
    RenderTexture::SetActive(destination);
    const bool savedPassFlag = device.GetDeviceRenderFlag();
    device.SetDeviceRenderFlag(false);

    // The viewport the camera renders into sizes the kernel.
    int viewport[4];
    device.GetViewport(viewport);
    // With softness 1, the rotated material and an 800x600 viewport, k is 0.8 * 1.5625 = 1.25, so
    // the first tap lies about 1.2 texels to the left.
    const float k = softness * CalculateScreenShadowBlurScale(viewport[2], viewport[3]);
    // The lower bound of 1 keeps a zero-sized texture from causing a division by zero.
    const float texelX = 1.0f / static_cast<float>(std::max(screenShadowMap->GetWidth(), 1));
    const float texelY = 1.0f / static_cast<float>(std::max(screenShadowMap->GetHeight(), 1));
    static const char* const offsetNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                               "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
    for (int tap = 0; tap < 8; ++tap)
        material->SetColor(FastPropertyName::GetID(offsetNames[tap]),
                           ColorRGBAf(kScreenShadowBlurTaps[tap][0] * k * texelX,
                                      kScreenShadowBlurTaps[tap][1] * k * texelY, 0.0f, 0.0f));
    material->SetTexture(FastPropertyName::GetID("_MainTex"), screenShadowMap->GetInstanceID());
    // The quad below draws with what is bound here, so offsets and texture are set beforehand.
    material->SetPass(0);

    {
        DeviceMatricesState savedMatrices;
        LoadOrthoMatrix(-1.0f, 100.0f, false);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : corners)
        {
            // Each corner serves as texture coordinate and position alike, mapping the whole
            // source onto the unit square.
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        // Released only after the quad that samples it has been issued; earlier, the pool could
        // hand it out again.
        pool->ReleaseTemporary(screenShadowMap);
    }
    device.SetDeviceRenderFlag(savedPassFlag);
    // The destination is still the active render target at this point, and releasing it is left to
    // the caller.
    return destination;
}
