// The render-loop dispatcher: queue building with sort keys, the opaque/transparent split, the
// two loops, and the renderables drawn between queue ranges.
#include "Runtime/Camera/RenderLoop.h"

#include "External/prismal/Library/ShaderTags.h"
#include "External/prismal/Runtime/IntShader.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ForwardVertexRenderLoop.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

// The caller owns the result and must hand it to DeleteRenderLoop, which also frees the two
// sub-loops.
RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = new RenderLoop();
    loop->camera = &camera;
    // Points into the loop object itself, so a copied RenderLoop would still refer to the storage
    // of the first.
    loop->shadowCullData = &loop->shadowCullDataStorage;
    loop->sortByViewDepth = false;
    loop->dontRenderRenderables = false;
    loop->replacementGiven = false;
    loop->queueRangeFirst = kQueueIndexMin;
    // The end of a range is exclusive, hence the + 1 that keeps the last geometry queue inside the
    // opaque range.
    loop->queueRangeLast = kGeometryQueueIndexMax + 1;
    loop->replacementShader = nullptr;
    loop->replacementTagID = -1;
    loop->hasReplacementTag = false;
    loop->releaseTextureCount = 0;
    for (RenderTexture*& texture : loop->releaseTextures)
        texture = nullptr;
    loop->currentQueue = 0;
    loop->renderablesCursor = 0;
    // The sub-loops receive the loop itself, so they are created after its fields have been given
    // values.
    loop->forwardLoop = CreateForwardShaderRenderLoop(*loop);
    loop->vertexLoop = CreateForwardVertexRenderLoop(*loop);
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (!loop)
        return;
    // The sub-loops were created from this loop, so they go before it does. A null loop is
    // accepted and ignored.
    DeleteForwardShaderRenderLoop(loop->forwardLoop);
    DeleteForwardVertexRenderLoop(loop->vertexLoop);
    delete loop;
}

namespace
{
// Takes the camera's state for this frame and empties the queues. The clearing matters because old
// entries hold pointers to the visible nodes of an earlier call.
void PrepareFrame(RenderLoop& loop, bool dontRenderRenderables, bool replacementGiven)
{
    Camera& camera = *loop.camera;
    loop.worldToCamera = camera.GetWorldToCameraMatrix();
    loop.cameraRect = camera.GetCameraRect();
    loop.cameraPosition = camera.GetPosition();
    const int mode = camera.GetTransparencySortMode();
    // An explicit orthographic mode sorts by view depth and an explicit perspective mode by
    // distance; any other mode follows the camera's own projection.
    loop.sortByViewDepth = mode == kTransparencySortOrthographic ||
                           (mode != kTransparencySortPerspective && camera.GetOrthographic());
    loop.dontRenderRenderables = dontRenderRenderables;
    loop.replacementGiven = replacementGiven;
    CalculateShadowCullData(GetShadowCameraValues(camera), *loop.shadowCullData);
    loop.opaqueQueue.clear();
    loop.transparentQueue.clear();
    loop.releaseTextureCount = 0;
}

// The key (render queue index) of the first renderable of the range that is still to draw.
RenderManager::Renderables::const_iterator RenderablesCursor(const RenderLoop& loop, const RenderManager& manager)
{
    // The cursor is a count from the start of the range, not a stored iterator, so the position is
    // found again on each call. With keys 5, 7 and 9 in the range and a cursor of 2, the walk
    // lands on 9. The end test covers a map that now holds fewer renderables than were counted.
    const RenderManager::Renderables& renderables = manager.GetRenderables();
    RenderManager::Renderables::const_iterator i = renderables.lower_bound(loop.queueRangeFirst);
    for (int skipped = 0; skipped < loop.renderablesCursor && i != renderables.end(); ++skipped)
        ++i;
    return i;
}
} // namespace

void RenderRenderablesUpTo(RenderLoop& loop, int queue)
{
    // Progress within a range only moves forward. StartQueueRange sets currentQueue to the first
    // queue, so a call for that same queue draws nothing; a renderable with that key is drawn by
    // the next call for a higher queue, or by RenderRemainingRenderables.
    if (queue <= loop.currentQueue)
        return;
    loop.currentQueue = queue;
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager || loop.dontRenderRenderables)
        return;
    const RenderManager::Renderables& renderables = manager->GetRenderables();
    // The requested queue is inclusive and the range end exclusive, so the opaque pass cannot draw
    // a renderable that belongs to the transparent range.
    for (RenderManager::Renderables::const_iterator i = RenderablesCursor(loop, *manager);
         i != renderables.end() && i->first <= queue && i->first < loop.queueRangeLast; ++i)
    {
        // Counted as drawn, so the next call for this range resumes behind it.
        ++loop.renderablesCursor;
        i->second->RenderRenderable(loop.replacementGiven);
    }
}

// Draws what is left of the current range, with no upper queue other than the range end. It shares
// the cursor with RenderRenderablesUpTo, so renderables already drawn there are passed over.
void RenderRemainingRenderables(RenderLoop& loop)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!manager || loop.dontRenderRenderables)
        return;
    const RenderManager::Renderables& renderables = manager->GetRenderables();
    for (RenderManager::Renderables::const_iterator i = RenderablesCursor(loop, *manager);
         i != renderables.end() && i->first < loop.queueRangeLast; ++i)
    {
        ++loop.renderablesCursor;
        i->second->RenderRenderable(loop.replacementGiven);
    }
}

// Gathers the camera values that shadow culling works from; PrepareFrame passes the result to
// CalculateShadowCullData.
ShadowCameraValues GetShadowCameraValues(const Camera& camera)
{
    ShadowCameraValues values;
    values.camera = &camera;
    values.position = camera.GetPosition();
    values.worldToCamera = camera.GetWorldToCameraMatrix();
    values.cameraToWorld = camera.GetCameraToWorldMatrix();
    values.worldToClip = camera.GetWorldToClipMatrix();
    values.projectionForClipPlanes = camera.GetProjectionMatrix();
    values.implicitWorldToCamera = camera.IsImplicitWorldToCameraMatrix();
    values.nearClip = camera.GetNear();
    values.farClip = camera.GetFar();
    values.fieldOfView = camera.GetFov();
    values.projectionNear = camera.GetProjectionNear();
    values.projectionFar = camera.GetProjectionFar();
    const Rectf viewport = camera.GetScreenViewportRect(true);
    values.viewportWidth = viewport.width;
    values.viewportHeight = viewport.height;
    for (int i = 0; i < kShadowLayerCount; ++i)
        values.layerCullDistances[i] = camera.GetLayerCullDistances()[i];
    values.layerCullSpherical = camera.GetLayerCullSpherical();
    return values;
}

bool GetLoopSRGBWrite(const RenderLoop& loop, bool linearColorSpace)
{
    if (!linearColorSpace)
        return false;
    const RenderTexture* target = loop.camera->GetCurrentTargetTexture();
    // A null target, meaning no texture is set, counts as wanting the conversion; a texture
    // decides by its own sRGB flag.
    return target == nullptr || target->GetSRGB();
}

namespace
{
// The cursor counts from the first queue of the range, so the two must be reset together: a count
// left from the opaque range would skip transparent renderables.
void StartQueueRange(RenderLoop& loop, int first, int last)
{
    loop.queueRangeFirst = first;
    loop.queueRangeLast = last;
    loop.currentQueue = first;
    loop.renderablesCursor = 0;
}

// The materials of one queue building, each resolved (with its shader and queue) the first time a
// renderer names it: nothing runs between two renderers that could destroy or change one.
class MaterialLookup
{
public:
    struct Resolved
    {
        Material* material;
        Shader* shader;
        int queue;       // valid once queueKnown
        bool queueKnown; // asked for the first time where an entry is made, as before
        int GetQueue()
        {
            // The queue is fetched on demand, so a material whose slots are all dropped by the
            // replacement tag is never asked. The material must not be null here, which
            // AddQueueEntries checks first.
            if (!queueKnown)
            {
                queue = material->GetActualRenderQueue();
                queueKnown = true;
            }
            return queue;
        }
    };

    // Null material: the renderer's slot names none and there is no default material either.
    Resolved& Get(int32_t instanceID)
    {
        // The low six bits of the ID pick the slot, so IDs 5 and 69 share slot 5 and the later one
        // evicts the earlier. The unsigned cast keeps negative IDs in range: -1 gives slot 63.
        // Because of eviction, the returned reference is good only until the next Get.
        Slot& slot = m_Slots[static_cast<uint32_t>(instanceID) & (kSlotCount - 1)];
        // The filled flag tells an unused slot from a cached ID of 0.
        if (slot.filled && slot.instanceID == instanceID)
            return slot.resolved;
        Material* material = dynamic_pptr_cast<Material>(ResolveInstanceID(instanceID));
        // The default material is cached under the ID that was asked for, so repeated requests for
        // an unresolved ID skip the lookup while the slot lasts.
        if (!material)
            material = Material::GetDefault();
        slot.filled = true;
        slot.instanceID = instanceID;
        slot.resolved.material = material;
        slot.resolved.shader = material ? material->GetShader() : nullptr;
        slot.resolved.queue = 0;
        // The slot may have held another material, whose queue must not be reused.
        slot.resolved.queueKnown = false;
        return slot.resolved;
    }

private:
    // Must stay a power of two, since Get uses kSlotCount - 1 as a bit mask.
    enum { kSlotCount = 64 };
    struct Slot
    {
        bool filled = false;
        int32_t instanceID = 0;
        Resolved resolved{};
    };
    Slot m_Slots[kSlotCount];
};

// Makes one entry per material slot that can be drawn. The sort value and view depth are computed
// once from the centre of the node's box, so all slots of a renderer share them.
void AddQueueEntries(RenderLoop& loop, VisibleNode& node, MaterialLookup& materials)
{
    const Vector3f centre = node.worldAABB.GetCenter();
    const Matrix4x4f& v = loop.worldToCamera;
    // The third row of the column-major matrix, giving just the view-space z. With the view
    // looking down negative z, a centre 10 units ahead has viewZ -10 and is stored with a
    // viewDepth of 10.
    const float viewZ = v[2] * centre.x + v[6] * centre.y + v[10] * centre.z + v[14];
    float sortValue;
    if (loop.sortByViewDepth)
        sortValue = viewZ;
    else
        sortValue = -SqrMagnitude(centre - loop.cameraPosition);
    BaseRenderer& renderer = *node.renderer;
    // The offset is in the units of the chosen measure, so in the distance case it applies to
    // squared distance. At distance 3 an offset of 2 turns -9 into -11, which sorts as farther
    // away.
    sortValue -= renderer.GetSortDepthOffset();
    const int materialCount = renderer.GetMaterialCount();
    for (int slot = 0; slot < materialCount; ++slot)
    {
        MaterialLookup::Resolved& resolved = materials.Get(renderer.GetMaterialPPtr(slot));
        Material* material = resolved.material;
        if (!material)
            continue;
        Shader* shader = resolved.shader;
        int subShader = -1;
        // A sub-shader of -1 means that no replacement is in force. A replacement without a tag
        // uses sub-shader 0; with a tag, the value in the object's own shader selects the matching
        // sub-shader.
        if (loop.replacementShader)
        {
            subShader = 0;
            if (loop.hasReplacementTag)
            {
                Prismal::IntShader* compiled = shader ? shader->GetCompiledShader() : nullptr;
                const int value = compiled ? compiled->GetTag(loop.replacementTagID, true) : -1;
                // An object whose shader lacks the tag, or has no compiled shader, is left out of
                // the draw instead of falling back to its own shader.
                if (value < 0)
                    continue;
                subShader = loop.replacementShader->GetSubShaderWithTagValue(loop.replacementTagID, value);
                if (subShader == -1)
                    continue;
            }
        }
        RenderQueueEntry entry;
        // The object keeps its own material even when the shader is replaced, so its queue, and
        // with it the opaque or transparent split, still comes from that material.
        entry.material = material;
        entry.queue = resolved.GetQueue();
        entry.subsetIndex = uint16_t(renderer.GetSubsetIndex(slot));
        entry.subShaderIndex = int16_t(subShader);
        entry.materialIndex = uint16_t(slot);
        // Maps a negative index to 255 explicitly; casting -1 straight to uint16_t would give
        // 65535.
        entry.lightmapIndex = uint16_t(renderer.GetLightmapIndexInt() < 0 ? 255 : renderer.GetLightmapIndexInt());
        entry.staticBatchIndex = renderer.GetStaticBatchHandle();
        entry.sortDistance = sortValue;
        entry.viewDepth = -viewZ;
        // Points into the caller's array, which must not be resized while the queues are in use.
        entry.node = &node;
        entry.shader = loop.replacementShader ? loop.replacementShader : shader;
        if (entry.queue <= kGeometryQueueIndexMax)
            loop.opaqueQueue.push_back(entry);
        else
            loop.transparentQueue.push_back(entry);
    }
}
} // namespace

// Draws one camera in a fixed order: opaque queue, skybox, opaque filters, transparent queue.
// PrepareFrame has to run before light culling begins, because it fills the shadow cull data that
// is passed on, and the replacement fields must be set before the queues are built, because
// AddQueueEntries reads them.
void DoRenderLoop(RenderLoop& loop, int renderPath, dynamic_array<VisibleNode>& visible, bool dontRenderRenderables,
                  Shader* replacementShader, const std::string& replacementTag)
{
    GfxDevice& device = GetGfxDevice();
    const bool savedRenderFlag = device.GetDeviceRenderFlag();
    PrepareFrame(loop, dontRenderRenderables, replacementShader != nullptr);
    LightManager* lights = GetLightManagerPtr();
    if (lights)
        lights->BeginLightCulling(*loop.shadowCullData);

    loop.replacementShader = replacementShader;
    loop.replacementTagID = Prismal::GetShaderTagID(replacementTag.c_str());
    // Kept as a separate flag because the tag ID is requested even for an empty tag.
    loop.hasReplacementTag = !replacementTag.empty();

    // Lives for this call alone, so a material changed between two calls is resolved afresh.
    MaterialLookup materials;
    for (VisibleNode& node : visible)
    {
        // A renderer scaled to zero has no inverse scale and draws nothing.
        if (!std::isfinite(node.invScale))
            continue;
        AddQueueEntries(loop, node, materials);
    }

    const bool linear = GetActiveColorSpace() == 1;
    StartQueueRange(loop, kQueueIndexMin, kGeometryQueueIndexMax + 1);
    // The deferred path logs an error and draws no opaque objects here, while its transparent
    // objects still go through the forward shader loop below.
    if (renderPath == kRenderPathDeferred)
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
    else if (renderPath == kRenderPathForward)
        DoForwardShaderRenderLoop(*loop.forwardLoop, loop, loop.opaqueQueue, true, false, nullptr, linear);
    else
        ForwardVertexRenderLoopPrepare(*loop.vertexLoop, loop, loop.opaqueQueue, true, linear);

    device.SetSRGBWrite(linear);
    // The skybox follows the opaque objects and comes before the transparent ones, which have to
    // blend over it.
    Camera::RenderSkybox(*loop.camera);
    device.SetSRGBWrite(false);
    // Runs before the transparent range so that these filters see just the opaque scene and the
    // skybox. It may also change the camera's current target, which the transparent pass then
    // draws into.
    RenderLoop::RenderImageFilters(loop, loop.camera->GetTargetTexture(), true);

    StartQueueRange(loop, kGeometryQueueIndexMax + 1, kQueueIndexMax);
    if (renderPath == kRenderPathVertex)
        ForwardVertexRenderLoopPrepare(*loop.vertexLoop, loop, loop.transparentQueue, false, linear);
    else
        DoForwardShaderRenderLoop(*loop.forwardLoop, loop, loop.transparentQueue, false, false, nullptr, linear);

    // Both passes run inside the light culling bracket, so it is closed after the transparent one.
    if (lights)
        lights->EndLightCulling();
    device.SetDeviceRenderFlag(savedRenderFlag);
}

// Runs the filters for one of two moments, after the opaque queue or at the end, as afterOpaque
// selects. The copy from the screen and the change of target happen only when the camera has
// filters, and the two exclude each other.
void RenderLoop::RenderImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.imageFilters;
    const bool intermediate = Camera::GetRenderImmediateObjects(camera);
    const bool hasFilters = filters.HasOpaqueFilters() || filters.HasPostFilters();
    const bool direct = hasFilters && Camera::ShouldRenderToScreenDirectly(camera);
    if (direct)
    {
        // The scene is on the screen: the filters read it from a copy.
        RenderTexture* source = afterOpaque ? filters.GetFirstTarget() : filters.GetSceneTarget(intermediate, true);
        // Without a source texture there is nothing to copy into, and the filters are still run.
        if (source)
        {
            const RectInt viewport = RoundToPixelRect(camera.GetScreenViewportRect(false));
            RenderTexture::GrabPixels(source, viewport.x, viewport.y, viewport.width, viewport.height);
        }
    }
    filters.DoRender(targetTexture, intermediate, afterOpaque, direct, camera.GetUsingHDR());
    // The transparent queue continues into the texture that holds the filtered scene.
    if (afterOpaque && !direct && hasFilters)
        if (RenderTexture* scene = filters.GetSceneTarget(intermediate, false))
            camera.SetCurrentTargetTexture(scene);
}

// Hands the recorded textures back to the pool. Entries are cleared and the count zeroed even when
// there is no pool, so a second call does nothing and cannot release a texture twice.
void RenderLoop::ReleaseTemporaryTextures(RenderLoop& loop)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    for (int i = 0; i < loop.releaseTextureCount; ++i)
    {
        if (pool && loop.releaseTextures[i])
            pool->ReleaseTemporary(loop.releaseTextures[i]);
        loop.releaseTextures[i] = nullptr;
    }
    loop.releaseTextureCount = 0;
}
