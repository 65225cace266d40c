// The per-camera render-loop context: visible objects turned into render queues with their sort
// keys, split at queue 2500 into an opaque and a transparent queue, each drawn by the forward
// shader loop or the vertex-lit loop; the skybox and the after-opaque image filters in between.
#pragma once

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>
#include <string>

class Camera;
class Material;
class RenderTexture;
class Shader;
struct VisibleNode;
struct ForwardShaderRenderLoop;
struct ForwardVertexRenderLoop;

enum { kQueueIndexMin = 0, kGeometryQueueIndexMax = 2500, kQueueIndexMax = 5000 };

// One material slot of one visible object, with every key the loops sort by.
struct RenderQueueEntry
{
    Material* material;      // the default material when the slot is empty
    int32_t queue;           // Material::GetActualRenderQueue; 32 bits so that queues above 32767 keep their order
    uint16_t subsetIndex;
    int16_t subShaderIndex;  // of the replacement shader; -1 without one
    uint16_t materialIndex;  // the slot in the renderer
    uint16_t lightmapIndex;  // 255 = none
    int32_t staticBatchIndex; // 0 when not static-batched
    float sortDistance;      // larger = nearer, less the renderer's sort depth offset
    float viewDepth;         // distance of the box centre in front of the camera
    VisibleNode* node;
    Shader* shader;          // the replacement shader when given, else the material's
};

typedef dynamic_array<RenderQueueEntry> RenderObjectQueue;

struct RenderLoop
{
    Camera* camera;
    ShadowCullData* shadowCullData; // the embedded record below
    Matrix4x4f worldToCamera;   // of the frame
    Rectf cameraRect;
    Vector3f cameraPosition;
    bool sortByViewDepth;
    bool dontRenderRenderables; // set by a DoRenderLoop argument that its caller passes as false
    bool replacementGiven;
    int queueRangeFirst;
    int queueRangeLast;
    ShadowCullData shadowCullDataStorage; // of the frame, filled by CalculateShadowCullData
    Shader* replacementShader;  // may be null
    int replacementTagID;
    bool hasReplacementTag;
    RenderObjectQueue opaqueQueue;
    RenderObjectQueue transparentQueue;
    ForwardShaderRenderLoop* forwardLoop; // owned
    ForwardVertexRenderLoop* vertexLoop;  // owned
    enum { kMaxReleaseTextures = 8 };
    RenderTexture* releaseTextures[kMaxReleaseTextures];
    int releaseTextureCount;

    ImageFilters imageFilters; // the camera's filter lists and intermediate targets

    // The loops' cursor over the render manager's renderables (see the renderable hooks).
    int currentQueue;
    int renderablesCursor; // index into the ordered renderables of the range

    static void ReleaseTemporaryTextures(RenderLoop& loop);
    // Runs the after-opaque list (afterOpaque) or the post list into targetTexture (null: the
    // screen); a camera drawing straight to the screen first grabs the scene into a texture.
    static void RenderImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque);
    static ImageFilters& GetImageFilters(RenderLoop& loop) { return loop.imageFilters; }
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
// renderPath: 0 vertex-lit, 1 forward, 2 deferred (never on this platform).
void DoRenderLoop(RenderLoop& loop, int renderPath, dynamic_array<VisibleNode>& visible, bool dontRenderRenderables,
                  Shader* replacementShader, const std::string& replacementTag);

// Renderable hooks shared by both loops: draw the renderables whose key is at most `queue` that
// were not drawn yet in this range; a no-op when `queue` is not above the current queue.
void RenderRenderablesUpTo(RenderLoop& loop, int queue);
// After the last record: the renderables left in the range.
void RenderRemainingRenderables(RenderLoop& loop);
// What shadow culling reads of a camera.
ShadowCameraValues GetShadowCameraValues(const Camera& camera);
// The sRGB-write state the loops draw with: in linear space, the current target is null or sRGB.
bool GetLoopSRGBWrite(const RenderLoop& loop, bool linearColorSpace);
