/*
 * Filters shader passes for the forward and vertex-lit loops and compares the state of consecutive
 * draws. A pass must first have its option requirement met, then its light mode is checked against
 * the object's lightmap state or pixel light count; the vertex-lit rules also serve the forward
 * loop's fallback. MakeBatchKey leaves lights and receiveShadows at their defaults for its caller,
 * and IsSameBatch does not look at lights. Nothing is kept between calls.
 */
#include "Runtime/Camera/RenderLoopPasses.h"

#include "External/prismal/Runtime/Pass.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cmath>

namespace
{
enum { kModeAlways = 0, kModeVertex = 1, kModeVertexLM = 2, kModeVertexLMRGBM = 3, kModeForwardBase = 4,
       kModeForwardAdd = 5 };

bool HasRequiredOptions(const Prismal::Pass& pass, int options)
{
    // Only bit 0 of the flags is a requirement: with it clear, whatever options are given will do;
    // with it set, options 2 fails because 1 & 2 is 0.
    const int required = int(pass.m_Flags & 1u);
    return (required & options) == required;
}

bool IsVertexModeUsable(int mode, bool lightmapped, bool rgbm)
{
    switch (mode)
    {
    case kModeAlways: return true;
    case kModeVertex: return !lightmapped;
    case kModeVertexLM: return lightmapped && !rgbm;
    case kModeVertexLMRGBM: return lightmapped && rgbm;
    // Both forward modes end here, so they are not drawn under vertex lighting.
    default: return false;
    }
}
} // namespace

bool DeviceHasRGBMLightmaps()
{
    // The capability record has no RGBM flag: neither OpenGL ES device decodes RGBM lightmaps.
    return false;
}

bool IsForwardPassUsable(const Prismal::Pass& pass, int options, bool vertexFallback, bool lightmapped, bool rgbm,
                         int pixelLightCount)
{
    if (!HasRequiredOptions(pass, options))
        return false;
    const int mode = pass.GetLightMode();
    if (vertexFallback)
        return IsVertexModeUsable(mode, lightmapped, rgbm);
    if (mode == kModeAlways || mode == kModeForwardBase)
        return true;
    // With no pixel lights an additive pass has nothing to add; modes 1 to 3 are refused here too.
    return mode == kModeForwardAdd && pixelLightCount > 0;
}

bool IsVertexPassUsable(const Prismal::Pass& pass, int options, bool lightmapped, bool rgbm)
{
    return HasRequiredOptions(pass, options) && IsVertexModeUsable(pass.GetLightMode(), lightmapped, rgbm);
}

BatchKey MakeBatchKey(const RenderQueueEntry& entry, float invScale, float lodFade, int subShader, int lightMode,
                      int pass)
{
    BatchKey key;
    const BaseRenderer& renderer = *entry.node->renderer;
    key.rendererKind = renderer.GetRendererKind();
    key.transformType = entry.node->transformType;
    key.invScale = invScale;
    key.lodFade = lodFade;
    key.material = entry.material;
    key.shader = entry.shader;
    key.subShader = subShader;
    key.lightMode = lightMode;
    key.pass = pass;
    key.lightmapIndex = entry.lightmapIndex;
    // Statically batched entries share the identity tiling, so differing renderer offsets do not
    // split their batch.
    key.lightmapTiling = entry.staticBatchIndex != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f)
                                                     : renderer.GetLightmapTilingOffset();
    return key;
}

bool IsSameBatch(const BatchKey& a, const BatchKey& b)
{
    // The tolerances are not transitive: LOD fades 0.50, 0.55 and 0.60 match pairwise as
    // neighbours, but the first and last differ by 0.10, above 0.0625.
    return a.rendererKind == b.rendererKind && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && a.subShader == b.subShader && a.lightMode == b.lightMode && a.pass == b.pass &&
           a.receiveShadows == b.receiveShadows &&
           std::fabs(a.invScale - b.invScale) <= 1e-6f &&
           std::fabs(a.lodFade - b.lodFade) <= 0.0625f && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapTiling.x == b.lightmapTiling.x && a.lightmapTiling.y == b.lightmapTiling.y &&
           a.lightmapTiling.z == b.lightmapTiling.z && a.lightmapTiling.w == b.lightmapTiling.w;
}
