/*
 * Works out the size, memory limit, cascade layout and matrices of shadow maps, and sets the
 * shader keywords that select how shadows are sampled. The size from CalculateShadowMapSize can go
 * through FitShadowMapToBudget, with the limit from CalculateShadowMapBudgetKB, to be shrunk until
 * it fits. The cascade functions share one convention for counts: 2 and 4 are split, and other
 * values count as one cascade. The size and matrix functions work on their arguments alone, while
 * the two keyword setters write to the global g_ShaderKeywords.
 */
#include "Runtime/Camera/ShadowMaps.h"

#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Assets/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kDepthFormat = 1; // render-texture format Depth

// Rounds up, so 1000 gives 1024 and 1024 stays; zero and negative values give 1. The bound at 1 <<
// 30 stops the shift before it would overflow an int.
int NextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

struct ShadowKeywords
{
    ShaderKeyword off = ShaderKeywordMap::GetOrCreate("SHADOWS_OFF");
    ShaderKeyword depth = ShaderKeywordMap::GetOrCreate("SHADOWS_DEPTH");
    ShaderKeyword screen = ShaderKeywordMap::GetOrCreate("SHADOWS_SCREEN");
    ShaderKeyword cube = ShaderKeywordMap::GetOrCreate("SHADOWS_CUBE");
    ShaderKeyword soft = ShaderKeywordMap::GetOrCreate("SHADOWS_SOFT");
    ShaderKeyword splitSpheres = ShaderKeywordMap::GetOrCreate("SHADOWS_SPLIT_SPHERES");
    ShaderKeyword native = ShaderKeywordMap::GetOrCreate("SHADOWS_NATIVE");
};

// The local static delays keyword registration until the first call instead of running it during
// static initialization.
const ShadowKeywords& Keywords()
{
    static const ShadowKeywords keywords;
    return keywords;
}

void Switch(ShaderKeyword keyword, bool on)
{
    if (on)
        g_ShaderKeywords.Enable(keyword);
    else
        g_ShaderKeywords.Disable(keyword);
}
} // namespace

// Rounds a pixel estimate up to a power of two, then shifts it down by resolutionShift. A spot
// light covering 480 pixels gives 960, then 1024, and 512 with a shift of 1. The lower bound is
// tested first and bypasses the caps.
bool CalculateShadowMapSize(const ShadowMapSizeRequest& r, int& width, int& height)
{
    const float lightPixels =
        std::max(r.lightScreenRect.width * r.viewportWidth, r.lightScreenRect.height * r.viewportHeight);
    const bool muchMemory = r.videoMemoryMB >= 480.0f;
    int size = 0;
    switch (r.lightType)
    {
        case kShadowSpotLight:
            size = NextPowerOfTwo(int(2.0f * lightPixels)) >> r.resolutionShift;
            size = size < 16 ? 16 : std::min(size, std::min(muchMemory ? 2048 : 1024, r.maxRenderTextureSize));
            break;
        case kShadowPointLight:
            // This exit leaves width and height unwritten, so callers must check the result before
            // using them.
            if (!r.renderToCubemap)
                return false;
            size = NextPowerOfTwo(int(lightPixels)) >> r.resolutionShift;
            size = size < 16 ? 16 : std::min(size, std::min(muchMemory ? 1024 : 512, r.maxCubeMapSize));
            break;
        default:
            // A 1920-pixel viewport gives 7296, which rounds to 8192 and is then capped at 4096 or
            // 2048, or lower by maxRenderTextureSize.
            size = NextPowerOfTwo(int(float(int(std::max(r.viewportWidth, r.viewportHeight))) * 3.8f)) >> r.resolutionShift;
            size = size < 32 ? 32 : std::min(size, std::min(muchMemory ? 4096 : 2048, r.maxRenderTextureSize));
            break;
    }
    width = size;
    // Two cascades lie side by side, so half the height keeps each tile square: 4096x2048 holds
    // two 2048x2048 tiles.
    height = r.lightType == kShadowDirectionalLight && r.cascadeCount == 2 ? size / 2 : size;
    return true;
}

// Grants 30 percent of the memory textures have not taken: 512 MB with 112 MB used leaves 409600
// KB, giving 122880. The result is negative when usage exceeds the total.
int CalculateShadowMapBudgetKB(float videoMemoryMB, int64_t usedTextureBytes)
{
    return int(0.3f * float(int(videoMemoryMB * 1024.0f) - int64_t(usedTextureBytes / 1024)));
}

// Halves both sides until the estimate is strictly below the budget. If nothing fits, 64x64 goes
// through 32, 16 and 8 to 4 and returns false, with width and height already changed.
bool FitShadowMapToBudget(int& width, int& height, int colorFormat, int dimension, int budgetKB)
{
    for (;;)
    {
        const size_t kilobytes =
            EstimateRenderTextureSize(width, height, 1, colorFormat, kDepthFormat, dimension, false) / 1024;
        // The comparison is signed so that a negative budget rejects every size instead of
        // wrapping to a huge limit.
        if (int64_t(kilobytes) < int64_t(budgetKB))
            break;
        const bool last = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    return width >= 5 && height >= 5;
}

// Each cascade is twice as deep as the one before: with four, a near distance of 0 and a shadow
// distance of 150, the splits fall at 10, 30, 70 and 150. Both arrays need five entries whatever
// the count.
void CalculateShadowCascadeSplits(float nearDistance, float shadowDistance, int count, float distances[5],
                                  float fractions[5])
{
    if (count != 2 && count != 4)
        count = 1;
    distances[0] = nearDistance;
    fractions[0] = 0.0f;
    if (count == 4)
    {
        fractions[1] = 1.0f / 15.0f;
        fractions[2] = 3.0f / 15.0f;
        fractions[3] = 7.0f / 15.0f;
    }
    else if (count == 2)
        fractions[1] = 1.0f / 3.0f;
    fractions[count] = 1.0f;
    for (int i = 1; i < count; ++i)
        distances[i] = nearDistance + (shadowDistance - nearDistance) * fractions[i];
    distances[count] = shadowDistance;
    // Fills the unused entries by growing the last real split, so for a positive shadow distance
    // they lie beyond it. This relies on entry count being written first.
    for (int i = count + 1; i <= 4; ++i)
    {
        distances[i] = distances[i - 1] * 1.1f;
        fractions[i] = fractions[i - 1] * 1.1f;
    }
}

void GetShadowCascadeAtlasLayout(int count, int& columns, int& rows)
{
    columns = rows = 1;
    if (count == 2)
        columns = 2;
    else if (count == 4)
        columns = rows = 2;
}

// Scales and offsets 0..1 shadow coordinates into one tile; with four cascades, index 3 is column
// 1, row 1, giving scale 0.5 and offset 0.5 on both axes. An index of count or more lands outside
// the atlas.
Matrix4x4f GetShadowCascadeAtlasMatrix(int count, int index)
{
    int columns, rows;
    GetShadowCascadeAtlasLayout(count, columns, rows);
    const int column = index % columns, row = index / columns;
    Matrix4x4f tile = Matrix4x4f::identity;
    tile.Get(0, 0) = 1.0f / float(columns);
    tile.Get(1, 1) = 1.0f / float(rows);
    tile.Get(0, 3) = float(column) / float(columns);
    tile.Get(1, 3) = float(row) / float(rows);
    return tile;
}

// Maps clip space -1..1 to 0..1, as -1 * 0.5 + 0.5 = 0. The offset sits in the translation column,
// so it is multiplied by w and stays correct after the perspective divide.
Matrix4x4f GetShadowBiasMatrix()
{
    Matrix4x4f bias = Matrix4x4f::identity;
    for (int axis = 0; axis < 3; ++axis)
    {
        bias.Get(axis, axis) = 0.5f;
        bias.Get(axis, 3) = 0.5f;
    }
    return bias;
}

void CalculateSpotShadowMatrices(const Matrix4x4f& lightToWorldUnscaled, float cotangent, float range,
                                 Matrix4x4f& view, Matrix4x4f& projection, Matrix4x4f& worldToShadow, float& nearPlane,
                                 float& farPlane)
{
    Matrix4x4f worldToLight;
    Matrix4x4f::Invert(lightToWorldUnscaled, worldToLight);
    Matrix4x4f flip;
    // The light shines along its positive z axis, while the projection looks down negative z, so z
    // is mirrored after the world-to-light transform.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view = flip * worldToLight;
    nearPlane = range * 0.04f;
    farPlane = range;
    projection.SetPerspectiveCotan(cotangent, nearPlane, farPlane);
    // Applied right to left: view, projection, then bias. The result still needs a divide by w.
    worldToShadow = GetShadowBiasMatrix() * projection * view;
}

void CalculatePointShadowFace(int face, const Vector3f& lightPosition, float range, Matrix4x4f& view,
                              Matrix4x4f& projection, float& nearPlane, float& farPlane)
{
    // Rows right, up and back of each face's basis.
    static const float kBases[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    // Clamping keeps the table lookup in bounds; faces run +X, -X, +Y, -Y, +Z, -Z, each looking
    // opposite its back row.
    face = std::min(std::max(face, 0), 5);
    Matrix4x4f basis = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            basis.Get(row, column) = kBases[face][row][column];
    Matrix4x4f translation;
    translation.SetTranslate(-lightPosition);
    // The translation must act first, so that the rotation turns around the light's position.
    view = basis * translation;
    // Ranges under 1 shrink the near plane with them, so 0.5 gives 0.005; longer ranges keep 0.01.
    // The far plane lies 1 percent past the range, so geometry exactly at the range is not
    // clipped.
    nearPlane = std::min(0.01f, range * 0.01f);
    farPlane = range * 1.01f;
    projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
}

// Clears the six other keywords too, since those set by an earlier SetShadowsKeywords call would
// otherwise persist.
void SetNoShadowsKeywords()
{
    const ShadowKeywords& k = Keywords();
    g_ShaderKeywords.Enable(k.off);
    for (ShaderKeyword keyword : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.native})
        g_ShaderKeywords.Disable(keyword);
}

// Leaves exactly one of the screen, cube and depth keywords enabled, with screenSpace taking
// priority over the light type. The off keyword is cleared even for kShadowNone, so disabling
// shadows goes through SetNoShadowsKeywords.
void SetShadowsKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowKeywords& k = Keywords();
    const GraphicsCaps& caps = GetGraphicsCaps();
    g_ShaderKeywords.Disable(k.off);
    // Cleared up front because the cube branch does not touch it, and a value from an earlier
    // light would remain.
    g_ShaderKeywords.Disable(k.native);
    Switch(k.soft, shadowType == kShadowSoft && softAllowed);
    Switch(k.splitSpheres, shadowType != kShadowNone && lightType == kShadowDirectionalLight &&
                               GetCurrentQualityLevel().shadowProjection == 1);
    if (screenSpace)
    {
        g_ShaderKeywords.Enable(k.screen);
        g_ShaderKeywords.Disable(k.depth);
        g_ShaderKeywords.Disable(k.cube);
        // The second native-shadow flag of the capabilities is false on both OpenGL ES devices.
        Switch(k.native, caps.hasNativeShadowMap);
    }
    else if (lightType == kShadowPointLight)
    {
        g_ShaderKeywords.Enable(k.cube);
        g_ShaderKeywords.Disable(k.depth);
        g_ShaderKeywords.Disable(k.screen);
    }
    else
    {
        g_ShaderKeywords.Enable(k.depth);
        g_ShaderKeywords.Disable(k.screen);
        g_ShaderKeywords.Disable(k.cube);
        Switch(k.native, caps.hasNativeShadowMap);
    }
}

// Every condition must hold, so a device without cubemap rendering is refused even if only spot or
// directional shadows are wanted.
bool CheckPlatformShadowSupport()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.shaderCaps >= 20 && caps.supportsRenderTextureFormat[kDepthFormat] &&
           caps.hasRenderToCubemap && caps.npotRT != kNPOTNone;
}
