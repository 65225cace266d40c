// What the forward and vertex-lit loops share: which passes of a subshader an object uses, and
// the batch key that decides whether consecutive draws may merge.
#pragma once

#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Utilities/Vector4.h"

namespace Prismal
{
class Pass;
}

// RGBM lightmap decoding: at least 3 texture stages and the capability flag (false on both devices).
bool DeviceHasRGBMLightmaps();

// Forward loop: modes 0 and 4 always, 5 with a pixel light; a vertex-lit fallback subshader
// uses 0, 1 unlit by lightmaps, 2 or 3 (by RGBM) when lightmapped.
bool IsForwardPassUsable(const Prismal::Pass& pass, int options, bool vertexFallback, bool lightmapped, bool rgbm,
                         int pixelLightCount);
// Vertex-lit loop: 0 always, 1 unlit by lightmaps, 2 or 3 (by RGBM) when lightmapped.
bool IsVertexPassUsable(const Prismal::Pass& pass, int options, bool lightmapped, bool rgbm);

struct BatchKey
{
    int rendererKind = -1;
    int transformType = 0;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int lightMode = -1;
    int pass = -1;
    const void* lights = nullptr;  // the object's light block; each loop compares its own kind
    bool receiveShadows = false;
    int lightmapIndex = -1;
    Vector4f lightmapTiling{1.0f, 1.0f, 0.0f, 0.0f};
};

BatchKey MakeBatchKey(const RenderQueueEntry& entry, float invScale, float lodFade, int subShader, int lightMode,
                      int pass);
// Equal kinds, materials, shaders and passes; inverse scale within 1e-6, LOD fade within 0.0625,
// equal lightmap index and tiling. Lights are compared by the loop that knows their layout.
bool IsSameBatch(const BatchKey& a, const BatchKey& b);
