// Shadow maps: the choices made before a light's casters are drawn into a map (its size from the
// light's screen size and the video memory, the memory budget, the cascade splits of a directional
// light and their places in the atlas, the views of a spot light and of a point light's six cube
// faces), the matrices receivers use to find themselves in the map, and the seven shadow keywords.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

enum ShadowLightType { kShadowSpotLight = 0, kShadowDirectionalLight = 1, kShadowPointLight = 2 };
enum ShadowType { kShadowNone = 0, kShadowHard = 1, kShadowSoft = 2 };

// What the size of a light's map depends on.
struct ShadowMapSizeRequest
{
    int lightType = kShadowDirectionalLight;
    float viewportWidth = 0.0f, viewportHeight = 0.0f; // pixels
    Rectf lightScreenRect;                             // the light's screen rectangle, viewport fractions
    int resolutionShift = 0;                           // 3 - the light's shadow resolution (0 .. 3)
    int cascadeCount = 1;
    float videoMemoryMB = 0.0f;
    int maxRenderTextureSize = 0;
    int maxCubeMapSize = 0;
    bool renderToCubemap = false;
};

// Width and height of the map before the memory budget; false for a point light on a device that
// cannot render into cube maps (no map).
bool CalculateShadowMapSize(const ShadowMapSizeRequest& request, int& width, int& height);
// 30 % of the video memory not yet held by textures and render textures, in kilobytes.
int CalculateShadowMapBudgetKB(float videoMemoryMB, int64_t usedTextureBytes);
// Halves the map until its estimated size fits the budget; false (no map, never a half-made target)
// when it ends below 5 texels a side.
bool FitShadowMapToBudget(int& width, int& height, int colorFormat, int dimension, int budgetKB);

// Split distances and fractions for 1, 2 or 4 cascades between the near plane and the shadow
// distance; entries after `count` up to index 4 continue, each 1.1 times the one before.
void CalculateShadowCascadeSplits(float nearDistance, float shadowDistance, int count, float distances[5],
                                  float fractions[5]);
// Cascades in the atlas: 2 side by side, 4 in a 2 x 2 square, else one.
void GetShadowCascadeAtlasLayout(int count, int& columns, int& rows);
// Maps the shadow's 0..1 square into the tile of cascade `index` (row-major).
Matrix4x4f GetShadowCascadeAtlasMatrix(int count, int index);
// Clip space (-1..1) to texture space (0..1) on all three axes.
Matrix4x4f GetShadowBiasMatrix();

// A spot light's view (scale (1, 1, -1) times the inverse of its unscaled transform), its
// perspective from the spot cotangent with near = range x 0.04 and far = range, and B x P x V.
void CalculateSpotShadowMatrices(const Matrix4x4f& lightToWorldUnscaled, float cotangent, float range,
                                 Matrix4x4f& view, Matrix4x4f& projection, Matrix4x4f& worldToShadow, float& nearPlane,
                                 float& farPlane);
// Face f (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z) of a point light's cube map: the face basis times the
// translation by minus the light position, a 90-degree square perspective with near =
// min(0.01, range x 0.01) and far = range x 1.01.
void CalculatePointShadowFace(int face, const Vector3f& lightPosition, float range, Matrix4x4f& view,
                              Matrix4x4f& projection, float& nearPlane, float& farPlane);

// The shadow keywords of the global keyword set.
void SetShadowsKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);
void SetNoShadowsKeywords();
// Render textures, shader level 20, depth render textures, cube render targets and NPOT targets.
bool CheckPlatformShadowSupport();

class Light;
class RenderTexture;
struct ShadowCullData;
class MinMaxAABB;

// The cascades a directional light gets: the quality level's count for a perspective camera, except
// on the OpenGL ES 2.0 device (renderer 8), which always draws one; every other light or camera one.
int GetShadowCascadeCount(int lightType, bool perspectiveCamera, int qualityCascades, int deviceRenderer);

// Draws the shadow map of one light for the camera of `cullData` (which gets the cascade values):
// collects the casters from the renderer scene, draws them with their shadow-caster passes into a
// texture of the temporary pool and returns it with the world-to-shadow matrices (cascade i in
// outMatrices[i]; cascades not made get the identity, entries past the count zero). Null when there
// is no shadow this frame; the caller returns the texture to the pool.
RenderTexture* RenderLightShadowMaps(ShadowCullData& cullData, const MinMaxAABB& receiverBounds,
                                     bool excludeLightmapped, const Light& light, Matrix4x4f outMatrices[4]);
