/*
 * Holds state common to renderers and refreshes the world transform and bounds lazily. Both dirty
 * flags start set, so the first UpdateTransformInfoIfDirty runs the derived class's
 * UpdateTransformInfo. Property overrides are allocated on first request, and
 * ApplyCustomProperties hands them to the device.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/GfxDevice/CustomPropertyBlock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

BaseRenderer::BaseRenderer(RendererKind kind)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f), m_RendererKind(kind), m_LightmapIndex(255), m_CastShadows(true),
      m_ReceiveShadows(true), m_IsVisibleInScene(false), m_TransformDirty(true), m_BoundsDirty(true)
{
    // GetTransformInfo does not refresh, so a read before the first update sees zeros rather than
    // garbage.
    std::memset(static_cast<void*>(&m_TransformInfo), 0, sizeof(m_TransformInfo));
}

// Defined here because unique_ptr needs the complete CustomPropertyBlock, which the header only
// forward-declares.
BaseRenderer::~BaseRenderer() = default;

const AABB& BaseRenderer::GetWorldAABB()
{
    UpdateTransformInfoIfDirty();
    return m_TransformInfo.worldAABB;
}

void BaseRenderer::UpdateTransformInfoIfDirty()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index == -1)
        m_LightmapIndex = 255;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = static_cast<uint8_t>(index);
    else
    {
        m_LightmapIndex = 255;
        ErrorString("Lightmap index must be less than 256");
    }
}

CustomPropertyBlock& BaseRenderer::GetOrCreateCustomProperties()
{
    if (!m_CustomProperties)
        m_CustomProperties.reset(new CustomPropertyBlock());
    return *m_CustomProperties;
}

void ApplyObjectScaleAndLODFade(GfxDevice& device, float lodFade, float invScale)
{
    device.SetInverseScale(invScale);
    device.GetWritableInstanceVectorParam() = Vector4f(0.0f, 0.0f, lodFade, invScale);
    static const ShaderKeyword lodFadeKeyword = ShaderKeywordMap::GetOrCreate("ENABLE_LOD_FADE");
    // The comparison is exact: 0.999f turns the keyword off, while 1.0f or 0.998f turns it on.
    if (lodFade == 0.999f)
        g_ShaderKeywords.Disable(lodFadeKeyword);
    else
        g_ShaderKeywords.Enable(lodFadeKeyword);
}

bool BaseRenderer::ApplyCustomProperties(Material&, Shader*, int)
{
    if (!m_CustomProperties)
        return false;
    GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    return true;
}
