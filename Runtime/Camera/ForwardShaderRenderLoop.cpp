// The forward shader loop: per-object subshader and pass choice, the fixed sort of pass records,
// the shadow maps of the lights whose shadows the queue receives, and the drawing walk with batch
// runs.
#include "Runtime/Camera/ForwardShaderRenderLoop.h"

#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndex.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Working data of the loop, cleared at the start of each DoForwardShaderRenderLoop call. The
// records in objects run parallel to the queue, so one index finds both the queue entry and its
// record; passes and receivers refer to objects by that index.
struct ForwardShaderRenderLoop
{
    struct ObjectRecord
    {
        float invScale;
        float lodFade;
        // Place of the object's ForwardLightsBlock in lightBuffer, or kNoLights when there is no
        // light manager or the object has no usable subshader.
        uint32_t lightBlockOffset;
        int32_t subShaderIndex;
    };
    struct PassRecord
    {
        uint32_t objectIndex;
        uint32_t flags; // bits 0-7 pass, 8-15 light mode, bit 24 first usable pass, bit 25 several passes
    };
    enum { kFirstPassFlag = 1u << 24, kMultiPassFlag = 1u << 25 };
    // A pass record with the values its queue's order compares, packed into four words compared
    // in turn, the queue entry index last: sorting reads nothing but these records.
    struct SortedPass
    {
        uint64_t key[4];
        PassRecord pass;
    };
    struct ShadowedLight
    {
        Matrix4x4f worldToShadow;
        // Union of the world boxes of the objects that receive this light's shadow; the shadow map
        // is rendered for these bounds.
        MinMaxAABB receiverBounds;
        const Light* light;
        RenderTexture* texture; // null until rendered
    };

    // The render loop and the queue are borrowed, not owned; both are set again on each drawing
    // call.
    RenderLoop* renderLoop = nullptr;
    RenderObjectQueue* queue = nullptr;
    dynamic_array<ObjectRecord> objects{kMemDynamicArray};
    dynamic_array<PassRecord> passes{kMemDynamicArray};
    dynamic_array<SortedPass> sortedPasses{kMemDynamicArray};
    LightsBlockBuffer lightBuffer;
    LightCandidateArray scratch{kMemDynamicArray};
    dynamic_array<ShadowedLight> shadowedLights{kMemDynamicArray};
    // The same union for the main light. It takes in just those objects whose main light is the
    // one chosen for shadows.
    MinMaxAABB mainReceiverBounds;
    // Queue indices of the objects within shadow range. CollectScreenShadows reorders them by
    // distance.
    dynamic_array<uint32_t> receivers{kMemDynamicArray};
    BatchRenderer batchRenderer;
};

// The caller owns the result and gives it back through DeleteForwardShaderRenderLoop.
ForwardShaderRenderLoop* CreateForwardShaderRenderLoop(RenderLoop& renderLoop)
{
    ForwardShaderRenderLoop* loop = new ForwardShaderRenderLoop();
    loop->renderLoop = &renderLoop;
    return loop;
}

void DeleteForwardShaderRenderLoop(ForwardShaderRenderLoop* loop)
{
    delete loop;
}

namespace
{
typedef ForwardShaderRenderLoop::PassRecord PassRecord;

// Compared with the light mode bits of a pass record. Mode 2 has no name here, but the range test
// in the drawing walk treats it like modes 1 and 3.
enum { kModeAlways = 0, kModeVertex = 1, kModeVertexLMRGBM = 3, kModeForwardBase = 4, kModeForwardAdd = 5 };
const uint32_t kNoLights = ~0u;

// Light blocks are equal for batching when their harmonics match byte for byte, the main light,
// counts and light pointers are the same and the fades are within 1e-6.
bool SameLights(const void* a, const void* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const ForwardLightsBlock& x = *static_cast<const ForwardLightsBlock*>(a);
    const ForwardLightsBlock& y = *static_cast<const ForwardLightsBlock*>(b);
    if (std::memcmp(x.sh, y.sh, sizeof(x.sh)) != 0 || x.mainLight != y.mainLight ||
        x.pixelLightCount != y.pixelLightCount || x.vertexLightCount != y.vertexLightCount ||
        std::fabs(x.lastPixelLightFade - y.lastPixelLightFade) > 1e-6f ||
        std::fabs(x.lastVertexLightFade - y.lastVertexLightFade) > 1e-6f)
        return false;
    // Lights are compared by address and in order, so the same lights in a different order end a
    // batch.
    for (int i = 0; i < x.GetLightCount(); ++i)
        if (x.GetLights()[i] != y.GetLights()[i])
            return false;
    return true;
}

typedef ForwardShaderRenderLoop::SortedPass SortedPass;

// The bits of an integer or a float as an unsigned number in the same order. Both zeros are one
// value, as they compare equal.
inline uint64_t OrderedBits(int32_t value)
{
    // Flipping the sign bit puts negative numbers below positive ones: -1 becomes 0x7FFFFFFF, 0
    // becomes 0x80000000 and 1 becomes 0x80000001.
    return uint64_t(uint32_t(value) ^ 0x80000000u);
}

inline uint64_t OrderedBits(float value)
{
    // Negative zero passes this test too and is replaced by positive zero, so both give the same
    // bits.
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Positive values get the top bit set. Negative ones are inverted as a whole, because their
    // raw bits grow with magnitude: -2 gives 0x3FFFFFFF, -1 gives 0x407FFFFF and 1 gives
    // 0xBF800000.
    return uint64_t((bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u);
}

// The sort key of one pass record. Opaque: queue, first pass first, lightmap index, static-batch
// handle descending, material slot (unbatched only), shader ID, material ID, pass, sort distance
// descending (near to far). Transparent: queue, sort distance ascending (far to near), then the
// same without the distance. Equal keys fall back on the queue entry index.
SortedPass MakeSortedPass(const RenderQueueEntry& entry, const PassRecord& record, bool opaque)
{
    const uint64_t queue = OrderedBits(entry.queue);
    // Read from the record's flags, so the first-pass flag must be set before the key is made.
    const uint64_t later = (record.flags & ForwardShaderRenderLoop::kFirstPassFlag) != 0 ? 0 : 1;
    const uint64_t lightmap = entry.lightmapIndex;
    // Inverting gives the descending order: handle 5 becomes 0x7FFFFFFA and handle 0 becomes
    // 0x7FFFFFFF, so statically batched entries come before the others. The mask removes the upper
    // ones that the inversion creates in 64 bits.
    const uint64_t batch = ~OrderedBits(entry.staticBatchIndex) & 0xFFFFFFFFu;
    // Leaving the slot out for batched entries keeps different slots from splitting up a static
    // batch.
    const uint64_t slot = entry.staticBatchIndex == 0 ? entry.materialIndex : 0;
    const uint64_t shader = OrderedBits(entry.shader ? entry.shader->GetInstanceID() : 0);
    const uint64_t material = OrderedBits(entry.material->GetInstanceID());
    const uint64_t pass = record.flags & 0xFF;
    const uint64_t distance = OrderedBits(entry.sortDistance);
    SortedPass sorted;
    sorted.pass = record;
    if (opaque)
    {
        // The fields must not overlap, or one would disturb the order of its neighbour. The
        // lightmap index has the 16 bits from 15 to 30 below the first-pass bit, and the slot has
        // 16 bits below the batch.
        sorted.key[0] = queue << 32 | later << 31 | lightmap << 15;
        sorted.key[1] = batch << 32 | slot << 16;
        sorted.key[2] = shader << 32 | material;
        // The distance comes last, so near-to-far order counts only among passes that share their
        // state. It is inverted because a larger sortDistance is nearer and must come first.
        sorted.key[3] = pass << 32 | (~distance & 0xFFFFFFFFu);
    }
    else
    {
        // Blending needs far objects drawn first, so the distance follows directly after the
        // queue. The state fields matter only where distances are equal.
        sorted.key[0] = queue << 32 | distance;
        sorted.key[1] = later << 63 | lightmap << 47 | batch << 15;
        sorted.key[2] = slot << 48 | shader << 16;
        sorted.key[3] = material << 32 | pass << 24;
    }
    return sorted;
}

// A type of its own rather than a function pointer, so that the sort inlines it.
struct SortedPassLess
{
    bool operator()(const SortedPass& a, const SortedPass& b) const
    {
        if (a.key[0] != b.key[0])
            return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1])
            return a.key[1] < b.key[1];
        if (a.key[2] != b.key[2])
            return a.key[2] < b.key[2];
        if (a.key[3] != b.key[3])
            return a.key[3] < b.key[3];
        // std::sort does not keep the order of equal elements, so the queue index settles ties.
        // Two passes of one object differ already in their keys, through the first-pass bit.
        return a.pass.objectIndex < b.pass.objectIndex;
    }
};

// Built-in parameters set per shadowed light, resolved once (see BuiltinVectorIndex).
const int kLightPositionRangeParam = BuiltinVectorIndex("_LightPositionRange");
const int kLightShadowDataParam = BuiltinVectorIndex("_LightShadowData");
const int kShadowOffsets0Param = BuiltinVectorIndex("_ShadowOffsets0");
const int kShadowOffsets1Param = BuiltinVectorIndex("_ShadowOffsets1");
const int kShadowOffsets2Param = BuiltinVectorIndex("_ShadowOffsets2");
const int kShadowOffsets3Param = BuiltinVectorIndex("_ShadowOffsets3");
const int kLightmapFadeParam = BuiltinVectorIndex("mirel_LightmapFade");
const int kShadowFadeCenterAndTypeParam = BuiltinVectorIndex("mirel_ShadowFadeCenterAndType");
const int kWorld2ShadowParam = BuiltinMatrixIndex("_World2Shadow");

void SetBuiltinVector(int index, const Vector4f& v)
{
    GetGfxDevice().SetBuiltinVector(index, v.x, v.y, v.z, v.w);
}

// The device draws the main directional light's shadows through a screen-space texture (never on
// the OpenGL ES devices: receivers sample the map itself there).
bool DeviceCollectsScreenShadows()
{
    return GetGraphicsCaps().flagForwardLoopAndShadows;
}

// Soft (blurred) shadows are ruled out on the OpenGL ES devices.
bool DeviceAllowsSoftShadows()
{
    return GetGraphicsCaps().flagBothRenderLoops;
}

// Two opposite corners are enough for an axis-aligned box: on one axis, centre 5 and extent 2 add
// the points 3 and 7.
void GrowBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.m_Center - box.m_Extent);
    bounds.Encapsulate(box.m_Center + box.m_Extent);
}

void ExpandBounds(MinMaxAABB& bounds, float amount)
{
    // Bounds that have taken in no box are left alone, as moving their limits would not make a
    // meaningful box.
    if (!bounds.IsValid())
        return;
    bounds.m_Min -= Vector3f(amount, amount, amount);
    bounds.m_Max += Vector3f(amount, amount, amount);
}

// Sets what a receiver's shader needs to sample one shadow map: matrix, texture, fade and sampling
// offsets. It must run before the pass that uses these values is set.
void SetupShadowReceiverParams(const Camera& camera, const Light& light, RenderTexture& texture,
                               const Matrix4x4f& worldToShadow, bool noFade)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    std::memcpy(values.matrices[kWorld2ShadowParam], worldToShadow.GetPtr(), sizeof(float) * 16);
    RenderTexture::SetGlobalShaderProperty(&texture, FastPropertyName("_ShadowMapTexture"));
    if (light.GetType() == kLightPoint)
    {
        const Vector3f& p = light.GetWorldPosition();
        // The last component is the reciprocal of the range, so a distance multiplied by it
        // reaches 1 at the edge of the light: range 10 gives 0.1.
        SetBuiltinVector(kLightPositionRangeParam, Vector4f(p.x, p.y, p.z, 1.0f / light.GetRange()));
    }
    Vector4f fade, centre;
    CalculateShadowFadeParams(GetShadowCameraValues(camera), light.GetShadowSettings().m_Strength, fade, centre);
    SetBuiltinVector(kLightmapFadeParam, fade);
    Vector4f shadowData = fade;
    // The fade is taken out of _LightShadowData alone; the vector written to mirel_LightmapFade
    // above keeps it.
    if (noFade)
        shadowData.z = shadowData.w = 0.0f;
    SetBuiltinVector(kLightShadowDataParam, shadowData);
    SetBuiltinVector(kShadowFadeCenterAndTypeParam, centre);
    // The offsets reach half a texel to each side, for four samples around a point. A map 1024
    // wide gives about 0.000488 in x. The lower limit of 1 avoids a division by zero.
    const float w = float(std::max(texture.GetWidth(), 1)), h = float(std::max(texture.GetHeight(), 1));
    SetBuiltinVector(kShadowOffsets0Param, Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f));
    SetBuiltinVector(kShadowOffsets1Param, Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f));
    SetBuiltinVector(kShadowOffsets2Param, Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f));
    SetBuiltinVector(kShadowOffsets3Param, Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f));
}

// The main directional light's shadows gathered into a screen-sized texture by the receivers'
// collector passes, then blurred for soft shadows.
RenderTexture* CollectScreenShadows(ForwardShaderRenderLoop& loop, ShadowCullData& cull, RenderTexture* map,
                                    const Light& light, const Matrix4x4f matrices[4], bool softAllowed)
{
    RenderLoop& renderLoop = *loop.renderLoop;
    RenderObjectQueue& queue = *loop.queue;
    Camera& camera = *renderLoop.camera;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Without a pool there is no screen texture to draw to, so the caller gets the shadow map
    // itself.
    if (pool == nullptr)
        return map;
    // Near objects come first, as in the opaque sort, so that the depth test can reject hidden
    // pixels of those behind.
    std::sort(loop.receivers.begin(), loop.receivers.end(),
              [&](uint32_t a, uint32_t b) { return queue[a].sortDistance > queue[b].sortDistance; });
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = camera.GetCurrentTargetTexture();
    RenderTexture* screen = nullptr;
    const float clearColor[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    if (target != nullptr && target->GetDepthFormat() != 0 && (target->IsCreated() || target->Create()))
    {
        screen = pool->GetTemporary(-1, -1, 0, 0, 0, 1);
        if (screen == nullptr || !(screen->IsCreated() || screen->Create()))
            return map;
        RenderSurfaceHandle color = screen->GetColorSurfaceHandle();
        // The new colour surface is paired with the depth buffer of the camera's target. The clear
        // below covers colour only, since the depth already in that buffer must survive.
        SetRenderTargets(1, &color, target->GetDepthSurfaceHandle(), screen, screen->GetWidth(), screen->GetHeight(), 0, 0);
        device.Clear(kGfxClearColor, clearColor, 1.0f, 0);
    }
    else
    {
        screen = pool->GetTemporary(-1, -1, 2, 0, 0, 1);
        if (screen == nullptr)
            return map;
        RenderTexture::SetActive(screen);
        // The camera's target offers no usable depth here, so the temporary texture is cleared
        // completely, depth included.
        device.Clear(kGfxClearAll, clearColor, 1.0f, 0);
    }
    // The flags leave out kRenderFlagSetRenderTarget, because the screen texture bound above must
    // stay the target.
    Camera::SetupRender(camera, 0);
    SetupShadowReceiverParams(camera, light, *map, matrices[0], false);
    // The call before passes on the first matrix alone; this one adds all four, with the distances
    // and spheres that tell the cascades apart.
    SetCascadedShadowShaderParams(matrices, cull.splitDistances, cull.splitSpheres);
    light.SetLightShaderProperties(1.0f);
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
    for (uint32_t index : loop.receivers)
    {
        RenderQueueEntry& entry = queue[index];
        const ForwardShaderRenderLoop::ObjectRecord& record = loop.objects[index];
        if (entry.shader == nullptr || record.subShaderIndex < 0)
            continue;
        BaseRenderer& renderer = *entry.node->renderer;
        ApplyObjectScaleAndLODFade(device, record.lodFade, record.invScale);
        renderer.ApplyCustomProperties(*entry.material, entry.shader, record.subShaderIndex);
        // Null channels mean that no collector pass could be set, and the object then adds nothing
        // to the screen texture.
        const ChannelAssigns* channels = entry.material->SetShadowCollectorPass(entry.shader, record.subShaderIndex);
        if (channels == nullptr)
            continue;
        SetupObjectMatrix(entry.node->worldMatrix, entry.node->transformType);
        renderer.Render(entry.subsetIndex, *channels);
    }
    // The shadows are now in the screen texture, so the map goes back to the pool here. The caller
    // releases the texture returned in its place.
    pool->ReleaseTemporary(map);
    if (light.GetShadows() == kShadowSoft && softAllowed)
        return BlurScreenShadowMap(screen, 2, camera.GetFar(), light.GetShadowSettings().m_Softness,
                                   light.GetShadowSettings().m_SoftnessFade);
    return screen;
}

// Renders one light's map and returns it, or null on failure; outMatrix receives the first of the
// four matrices. Where the device collects screen shadows, a directional light's map is exchanged
// for the screen texture. The caller must release the result to the pool.
RenderTexture* RenderLightShadowMap(ForwardShaderRenderLoop& loop, ShadowCullData& cull, const Light& light,
                                    const MinMaxAABB& bounds, bool softAllowed, bool dualLightmaps,
                                    Matrix4x4f& outMatrix)
{
    GfxDevice& device = GetGfxDevice();
    SetShadowsKeywords(light.GetType(), light.GetShadows(), false, softAllowed);
    device.SetViewMatrix(loop.renderLoop->worldToCamera.GetPtr());
    Matrix4x4f matrices[4];
    RenderTexture* map = RenderLightShadowMaps(cull, bounds, !dualLightmaps, light, matrices);
    outMatrix = matrices[0];
    if (map != nullptr && DeviceCollectsScreenShadows() && light.GetType() == kLightDirectional)
    {
        // The receivers need the keywords for collecting, not those for rendering the map. This
        // path does not clear them here; the main loop does so once the maps are done.
        SetShadowsKeywords(kShadowDirectionalLight, light.GetShadows(), false, softAllowed);
        return CollectScreenShadows(loop, cull, map, light, matrices, softAllowed);
    }
    SetNoShadowsKeywords();
    return map;
}
} // namespace

// Draws one queue in stages. The first walk picks a subshader, lights and up to two passes per
// object and notes which lights need shadow maps. The pass records are then sorted, the maps
// rendered and the camera's target restored. The second walk draws the sorted passes, joining
// neighbours with equal state into batches. Last, the maps are released and the remaining
// renderables drawn. The maps must come before the second walk, because its passes sample them.
void DoForwardShaderRenderLoop(ForwardShaderRenderLoop& loop, RenderLoop& renderLoop, RenderObjectQueue& queue,
                               bool opaque, bool, void*, bool linearColorSpace)
{
    loop.renderLoop = &renderLoop;
    loop.queue = &queue;
    loop.objects.clear();
    loop.passes.clear();
    loop.sortedPasses.clear();
    loop.lightBuffer.Clear();
    loop.shadowedLights.clear();
    loop.receivers.clear();
    loop.mainReceiverBounds = MinMaxAABB();
    const Light* mainShadowLight = nullptr;
    const QualitySettings::QualitySetting& quality = GetCurrentQualityLevel();
    // When one of these conditions fails, no receivers or shadowed lights are gathered, and the
    // shadow stages below have nothing to do. A transparent queue is such a case.
    const bool shadowsConsidered =
        opaque && CheckPlatformShadowSupport() && quality.shadowDistance > 0.0f && quality.shadows != 0;
    ShadowCullData& cull = *renderLoop.shadowCullData;
    const int options = IsSoftVegetationEnabled() ? 1 : 0;
    const bool rgbm = DeviceHasRGBMLightmaps();
    const int pixelLightLimit = GetCurrentQualityLevel().pixelLightCount;
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 0.0f);
    if (const RenderSettings* settings = GetRenderSettings())
        GetAmbientLinear(ambient, *settings);
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const bool dualLightmaps = lightmaps && lightmaps->GetLightmapsMode() == 1;
    const LightManager* lights = GetLightManagerPtr();

    for (size_t n = 0; n < queue.size(); ++n)
    {
        RenderQueueEntry& entry = queue[n];
        BaseRenderer& renderer = *entry.node->renderer;
        const bool lightmapped = renderer.IsLightmapped();
        Prismal::IntShader* compiled = entry.shader ? entry.shader->GetCompiledShader() : nullptr;
        int subShader = entry.subShaderIndex;
        bool vertexFallback = false;
        // An index of -1 leaves the choice to this loop: the forward subshader first, then a
        // vertex-lit one that suits the object's lightmapping. The fallback is remembered because
        // it changes both the light search and the pass test.
        if (subShader == -1 && compiled)
        {
            subShader = compiled->pathSubShaders[Prismal::kRenderPathForward];
            if (subShader == -1)
            {
                subShader = compiled->pathSubShaders[lightmapped ? Prismal::kRenderPathVertexLitLightmaps
                                                                 : Prismal::kRenderPathVertexLit];
                vertexFallback = true;
            }
        }
        ForwardShaderRenderLoop::ObjectRecord record = {entry.node->invScale, entry.node->lodFade, kNoLights, subShader};
        if (!compiled || subShader < 0 || subShader >= compiled->GetSubShaderCount())
        {
            // An object that cannot be drawn still gets a record, or the later entries would no
            // longer line up with the queue. It gets no passes, so the drawing walk does not meet
            // it.
            loop.objects.push_back(record);
            continue;
        }
        Prismal::SubShader& sub = compiled->GetSubShader(subShader);
        int pixelLightCount = 0;
        if (lights)
        {
            // Tells the light search that this subshader has no pass for additional pixel lights.
            // The vertex-lit fallback is reported through its own argument.
            const bool noAdditionalPasses = !vertexFallback && !sub.hasForwardAdd;
            record.lightBlockOffset = uint32_t(lights->FindForwardLightsForObject(
                *entry.node, lightmapped, dualLightmaps, vertexFallback, pixelLightLimit, noAdditionalPasses, ambient,
                loop.lightBuffer, loop.scratch));
            pixelLightCount = loop.lightBuffer.At<ForwardLightsBlock>(record.lightBlockOffset)->pixelLightCount;
        }
        loop.objects.push_back(record);
        const AABB& box = entry.node->worldAABB;
        if (shadowsConsidered && IsLightBoundsInShadowRange(cull, box))
        {
            // Objects that do not receive shadows are listed too, but only receiving ones extend
            // the bounds and ask for maps below.
            loop.receivers.push_back(uint32_t(n));
            const ForwardLightsBlock* block = record.lightBlockOffset != kNoLights
                                                  ? loop.lightBuffer.At<ForwardLightsBlock>(record.lightBlockOffset)
                                                  : nullptr;
            if (block && renderer.GetReceiveShadows())
            {
                const Light* mainLight = block->mainLight;
                if (mainLight && mainLight->GetShadows() != kShadowNone)
                {
                    // One main light per queue gets a shadow map: the first one found that casts
                    // shadows. Objects with a different main light are drawn without main-light
                    // shadows, as the base pass below compares the two.
                    if (mainShadowLight == nullptr)
                        mainShadowLight = mainLight;
                    if (mainLight == mainShadowLight)
                        GrowBounds(loop.mainReceiverBounds, box);
                }
                if (sub.forwardAddShadows)
                    for (int i = 0; i < block->pixelLightCount; ++i)
                    {
                        const Light* light = block->GetLights()[i];
                        if (light->GetShadows() == kShadowNone)
                            continue;
                        ForwardShaderRenderLoop::ShadowedLight* existing = nullptr;
                        // A light gets a single record however many objects it reaches; further
                        // objects only widen its bounds.
                        for (ForwardShaderRenderLoop::ShadowedLight& shadowed : loop.shadowedLights)
                            if (shadowed.light == light)
                                existing = &shadowed;
                        if (existing)
                        {
                            GrowBounds(existing->receiverBounds, box);
                            continue;
                        }
                        // A light wholly beyond the shadow distance throws no shadow into the view.
                        if (light->GetType() != kLightDirectional &&
                            cull.shadowDistance <
                                -renderLoop.worldToCamera.MultiplyPoint3(light->GetWorldPosition()).z - light->GetRange())
                            continue;
                        // Example for the distance test above, with shadow distance 50 and a light
                        // at view depth 70: range 15 reaches to depth 55 and is skipped, range 25
                        // reaches to 45 and gets here.
                        ForwardShaderRenderLoop::ShadowedLight added;
                        added.worldToShadow = Matrix4x4f::identity;
                        GrowBounds(added.receiverBounds, box);
                        added.light = light;
                        added.texture = nullptr;
                        loop.shadowedLights.push_back(added);
                    }
            }
        }
        uint32_t usable[2];
        int count = 0;
        for (int j = 0; j < int(sub.passes.size()) && count < 2; ++j)
        {
            const Prismal::Pass& pass = *sub.passes[size_t(j)];
            // The first two usable passes in subshader order are taken. The pass index goes into
            // the low byte and the light mode above it: pass 2 with mode 4 gives 0x0402.
            if (IsForwardPassUsable(pass, options, vertexFallback, lightmapped, rgbm, pixelLightCount))
                usable[count++] = uint32_t(j) | (uint32_t(pass.GetLightMode()) << 8);
        }
        for (int k = 0; k < count; ++k)
        {
            // With two usable passes, the first record carries both flags and the second just
            // kMultiPassFlag. A single pass carries kFirstPassFlag alone.
            PassRecord pr = {uint32_t(n), usable[k]};
            if (k == 0)
                pr.flags |= ForwardShaderRenderLoop::kFirstPassFlag;
            if (count == 2)
                pr.flags |= ForwardShaderRenderLoop::kMultiPassFlag;
            loop.sortedPasses.push_back(MakeSortedPass(entry, pr, opaque));
        }
    }
    std::sort(loop.sortedPasses.begin(), loop.sortedPasses.end(), SortedPassLess());
    loop.passes.reserve(loop.sortedPasses.size());
    // The keys have done their work, so the drawing walk gets the bare records in sorted order.
    for (const SortedPass& sorted : loop.sortedPasses)
        loop.passes.push_back(sorted.pass);

    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettings();
    SetNoShadowsKeywords();
    int savedScissor[4];
    // Additional lights change the scissor rectangle while drawing, so the caller's rectangle and
    // its on/off state are kept for restoring.
    device.GetScissorRect(savedScissor);
    const int savedScissorOn = device.IsScissorEnabled() ? 1 : 0;

    const bool softAllowed = DeviceAllowsSoftShadows() && quality.shadows >= 2 && cull.shadowDistance > 0.0f;
    // Map rendering receives this copy through a non-const reference, so the range tests in the
    // drawing walk still read the original values.
    ShadowCullData shadowCull = cull;
    RenderTexture* mainShadowMap = nullptr;
    Matrix4x4f mainShadowMatrix = Matrix4x4f::identity;
    // Noted before a failed map resets mainShadowLight, because even a failed attempt may have
    // changed the render target.
    const bool hadShadows = mainShadowLight != nullptr || !loop.shadowedLights.empty();
    if (mainShadowLight)
    {
        // The small margin gives a perfectly flat receiver, such as a ground plane, bounds with
        // some thickness.
        ExpandBounds(loop.mainReceiverBounds, 0.01f);
        // With dual lightmaps in forward, lightmapped casters still throw real-time shadows.
        const bool dualInForward = lightmaps && lightmaps->GetUseDualLightmapsInForward();
        mainShadowMap = RenderLightShadowMap(loop, shadowCull, *mainShadowLight, loop.mainReceiverBounds, softAllowed,
                                             dualInForward, mainShadowMatrix);
        // From here on a set mainShadowLight guarantees a map, and the base pass below
        // dereferences mainShadowMap on that condition.
        if (!mainShadowMap)
            mainShadowLight = nullptr;
    }
    // A light whose map fails keeps a null texture; it is still drawn, but without shadows.
    for (ForwardShaderRenderLoop::ShadowedLight& shadowed : loop.shadowedLights)
    {
        ExpandBounds(shadowed.receiverBounds, 0.01f);
        shadowed.texture = RenderLightShadowMap(loop, shadowCull, *shadowed.light, shadowed.receiverBounds,
                                                softAllowed, false, shadowed.worldToShadow);
    }
    bool anyShadowMap = mainShadowMap != nullptr;
    for (const ForwardShaderRenderLoop::ShadowedLight& shadowed : loop.shadowedLights)
        anyShadowMap = anyShadowMap || shadowed.texture != nullptr;
    // Rendering the maps has bound other targets and keywords, so the camera's own target and the
    // state without shadows are set up again.
    if (hadShadows)
    {
        Camera::SetupRender(*renderLoop.camera, kRenderFlagSetRenderTarget);
        SetNoShadowsKeywords();
    }
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
    device.SetSRGBWrite(GetLoopSRGBWrite(renderLoop, linearColorSpace));

    // A runLength of 0 marks an entry that starts a run and must set its state; later entries of
    // the run reuse the channels from that set-up.
    BatchKey previous;
    int runLength = 0;
    const ChannelAssigns* channels = nullptr;
    for (const PassRecord& pr : loop.passes)
    {
        RenderQueueEntry& entry = queue[pr.objectIndex];
        const ForwardShaderRenderLoop::ObjectRecord& record = loop.objects[pr.objectIndex];
        // The passes are sorted by queue, so renderables due before this queue number can be drawn
        // now. The pending batch belongs before them and is flushed first.
        if (entry.queue > renderLoop.currentQueue)
        {
            loop.batchRenderer.Flush();
            RenderRenderablesUpTo(renderLoop, entry.queue);
        }
        BaseRenderer& renderer = *entry.node->renderer;
        const int lightMode = int((pr.flags >> 8) & 0xFF);
        const int passIndex = int(pr.flags & 0xFF);
        BatchKey key = MakeBatchKey(entry, record.invScale, record.lodFade, record.subShaderIndex, lightMode, passIndex);
        const ForwardLightsBlock* block =
            record.lightBlockOffset != kNoLights ? loop.lightBuffer.At<ForwardLightsBlock>(record.lightBlockOffset) : nullptr;
        key.lights = block;
        const bool isStatic = entry.staticBatchIndex != 0;
        // Tested against the same range as when the receivers were gathered, so shadow state is
        // limited to objects that counted for the maps.
        const bool receive =
            anyShadowMap && renderer.GetReceiveShadows() && IsLightBoundsInShadowRange(cull, entry.node->worldAABB);
        key.receiveShadows = receive;
        // A pass joins the run only if its key and lights match those before it. Apart from static
        // batches, objects with several passes are kept out of runs, as are shadow casters while
        // the main light has a map. Additional-light passes also break the run, since they are
        // drawn one light at a time. The flush must come before new state is set, because the
        // pending objects need the old one.
        if ((!isStatic && (pr.flags & ForwardShaderRenderLoop::kMultiPassFlag)) || lightMode == kModeForwardAdd ||
            (mainShadowLight && !isStatic && renderer.GetCastShadows()) || !IsSameBatch(previous, key) ||
            !SameLights(previous.lights, block))
        {
            loop.batchRenderer.Flush();
            previous = key;
            runLength = 0;
        }
        else
            ++runLength;

        if (settings)
            settings->SetupAmbient();
        ApplyObjectScaleAndLODFade(device, record.lodFade, record.invScale);
        // An object with its own properties cannot share a draw. What is pending goes out, the run
        // starts anew with this object, and the cleared material keeps the next entry from joining
        // it.
        if (renderer.ApplyCustomProperties(*entry.material, entry.shader, record.subShaderIndex))
        {
            loop.batchRenderer.Flush();
            previous.material = nullptr;
            runLength = 0;
        }
        if (lightMode == kModeForwardAdd)
        {
            // One draw per additional pixel light, each with that light's values; the last one
            // carries the block's fade.
            if (!block)
                continue;
            const Light* const* pixelLights = block->GetLights();
            for (int i = 0; i < block->pixelLightCount; ++i)
            {
                const Light& light = *pixelLights[i];
                // With three pixel lights and a fade of 0.4, the lights are drawn at 1, 1 and 0.4.
                SetupForwardAddLight(light, i == block->pixelLightCount - 1 ? block->lastPixelLightFade : 1.0f);
                // A point or spot light touches only part of the screen, so drawing is limited to
                // its rectangle; a directional light has no such limit.
                const bool scissored = light.GetType() != kLightDirectional;
                if (scissored)
                    SetLightScissorRect(light.GetScreenRect(), renderLoop.cameraRect, false, device);
                const bool lightShadows = receive && light.GetShadows() != kShadowNone;
                if (lightShadows)
                    for (const ForwardShaderRenderLoop::ShadowedLight& shadowed : loop.shadowedLights)
                        if (shadowed.light == &light && shadowed.texture)
                        {
                            // Parameters and keywords are set before SetPassWithShader below, so
                            // that the pass is chosen and filled with this light's shadow.
                            SetupShadowReceiverParams(*renderLoop.camera, light, *shadowed.texture,
                                                      shadowed.worldToShadow, false);
                            SetShadowsKeywords(light.GetType(), light.GetShadows(),
                                               light.GetType() == kLightDirectional, softAllowed);
                        }
                const ChannelAssigns* addChannels =
                    entry.material->SetPassWithShader(passIndex, entry.shader, record.subShaderIndex);
                if (addChannels)
                {
                    SetupObjectMatrix(entry.node->worldMatrix, entry.node->transformType);
                    renderer.Render(entry.subsetIndex, *addChannels);
                }
                // The next light may have no map, so the shadow keywords must not carry over to
                // it.
                if (lightShadows)
                    SetNoShadowsKeywords();
                if (scissored)
                    ClearLightScissorRect(savedScissorOn, savedScissor, device);
            }
            continue;
        }
        if (runLength == 0)
        {
            const Vector4f tiling = isStatic ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapTilingOffset();
            // An index of 255 means no lightmap and is passed on as -1. Static batches use neutral
            // tiling, scale 1 and offset 0, instead of the renderer's own.
            const int lightmapIndex = entry.lightmapIndex == 255 ? -1 : int(entry.lightmapIndex);
            if (lightMode == kModeForwardBase)
            {
                device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                if (block)
                    SetupForwardBaseLights(*block);
                SetupLightmaps(lightmaps, lightmapIndex, tiling, false);
                // Shadows are applied only when the object's main light is the one the map was
                // rendered for; another light's map would darken the wrong places.
                if (receive && block && mainShadowLight && block->mainLight == mainShadowLight)
                {
                    SetupShadowReceiverParams(*renderLoop.camera, *mainShadowLight, *mainShadowMap, mainShadowMatrix,
                                              false);
                    SetShadowsKeywords(mainShadowLight->GetType(), mainShadowLight->GetShadows(), true, softAllowed);
                }
            }
            else if (lightMode >= kModeVertex && lightMode <= kModeVertexLMRGBM)
            {
                device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                SetupLightmaps(lightmaps, lightmapIndex, tiling, true);
                // The block stores its vertex lights behind the pixel lights. With 2 pixel and 3
                // vertex lights, the device gets those at indices 2 to 4.
                if (block)
                    SetupDeviceLights(block->vertexLightCount, block->GetLights() + block->pixelLightCount);
                else
                    device.DisableLights(0);
            }
            else
            {
                // Passes of other modes are drawn unlit. Device lights are switched off and the
                // harmonics zeroed, as values left by an earlier object would otherwise still
                // apply.
                device.DisableLights(0);
                const float zero[kSHCoefficientCount][3] = {};
                SetSHConstants(zero, GetBuiltinShaderParamValues().vectors);
                SetupLightmaps(lightmaps, lightmapIndex, tiling, false);
            }
            // Comes after the lights, lightmaps and keywords, which the pass takes up. When it
            // returns null, nothing of this run is added to the batch.
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, record.subShaderIndex);
        }
        if (channels)
            loop.batchRenderer.Add(&renderer, entry.subsetIndex, channels, entry.node->worldMatrix,
                                   entry.node->transformType);
        if (lightMode == kModeForwardBase)
            SetNoShadowsKeywords();
    }
    // The last run is still waiting in the batch renderer. It must go out before the shadow
    // textures it may sample are released.
    loop.batchRenderer.Flush();
    SetNoShadowsKeywords();
    ClearLightScissorRect(savedScissorOn, savedScissor, device);
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
    {
        if (mainShadowMap)
            pool->ReleaseTemporary(mainShadowMap);
        for (ForwardShaderRenderLoop::ShadowedLight& shadowed : loop.shadowedLights)
            if (shadowed.texture)
                pool->ReleaseTemporary(shadowed.texture);
    }
    // The records stay in the loop until the next call clears them, so the pointers to released
    // textures are dropped now.
    for (ForwardShaderRenderLoop::ShadowedLight& shadowed : loop.shadowedLights)
        shadowed.texture = nullptr;
    // Draws the renderables whose turn comes after the last queue entry. The sRGB write state is
    // switched off only afterwards, so it still applies to them.
    RenderRemainingRenderables(renderLoop);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
}
