// The forward shader loop: per-object subshader and pass choice, the fixed sort of pass records,
// and the drawing walk with batch runs. Shadow maps are not built yet, so no receiver or
// shadowed-light record is kept and every pass draws unshadowed.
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
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

struct ForwardShaderRenderLoop
{
    struct ObjectRecord
    {
        float invScale;
        float lodFade;
        uint32_t lightBlockOffset;
        int32_t subShaderIndex;
    };
    struct PassRecord
    {
        uint32_t objectIndex;
        uint32_t flags; // bits 0-7 pass, 8-15 light mode, bit 24 first usable pass, bit 25 several passes
    };
    enum { kFirstPassFlag = 1u << 24, kMultiPassFlag = 1u << 25 };

    RenderLoop* renderLoop = nullptr;
    RenderObjectQueue* queue = nullptr;
    dynamic_array<ObjectRecord> objects{kMemDynamicArray};
    dynamic_array<PassRecord> passes{kMemDynamicArray};
    LightsBlockBuffer lightBuffer;
    LightCandidateArray scratch{kMemDynamicArray};
    BatchRenderer batchRenderer;
};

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
    for (int i = 0; i < x.GetLightCount(); ++i)
        if (x.GetLights()[i] != y.GetLights()[i])
            return false;
    return true;
}

struct PassLess
{
    const RenderObjectQueue& queue;
    bool opaque;

    bool operator()(const PassRecord& a, const PassRecord& b) const
    {
        const RenderQueueEntry& ea = queue[a.objectIndex];
        const RenderQueueEntry& eb = queue[b.objectIndex];
        if (ea.queue != eb.queue)
            return ea.queue < eb.queue;
        if (!opaque && ea.sortDistance != eb.sortDistance)
            return ea.sortDistance < eb.sortDistance; // far to near
        const bool firstA = (a.flags & ForwardShaderRenderLoop::kFirstPassFlag) != 0;
        const bool firstB = (b.flags & ForwardShaderRenderLoop::kFirstPassFlag) != 0;
        if (firstA != firstB)
            return firstA;
        if (ea.lightmapIndex != eb.lightmapIndex)
            return ea.lightmapIndex < eb.lightmapIndex;
        if (ea.staticBatchIndex != eb.staticBatchIndex)
            return ea.staticBatchIndex > eb.staticBatchIndex;
        if (ea.staticBatchIndex == 0 && ea.materialIndex != eb.materialIndex)
            return ea.materialIndex < eb.materialIndex;
        const int shaderA = ea.shader ? ea.shader->GetInstanceID() : 0;
        const int shaderB = eb.shader ? eb.shader->GetInstanceID() : 0;
        if (shaderA != shaderB)
            return shaderA < shaderB;
        const int materialA = ea.material->GetInstanceID(), materialB = eb.material->GetInstanceID();
        if (materialA != materialB)
            return materialA < materialB;
        if ((a.flags & 0xFF) != (b.flags & 0xFF))
            return (a.flags & 0xFF) < (b.flags & 0xFF);
        if (opaque && ea.sortDistance != eb.sortDistance)
            return ea.sortDistance > eb.sortDistance; // near to far
        return a.objectIndex < b.objectIndex;
    }
};
} // namespace

void DoForwardShaderRenderLoop(ForwardShaderRenderLoop& loop, RenderLoop& renderLoop, RenderObjectQueue& queue,
                               bool opaque, bool, void*, bool linearColorSpace)
{
    loop.renderLoop = &renderLoop;
    loop.queue = &queue;
    loop.objects.clear();
    loop.passes.clear();
    loop.lightBuffer.Clear();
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
            loop.objects.push_back(record);
            continue;
        }
        Prismal::SubShader& sub = compiled->GetSubShader(subShader);
        int pixelLightCount = 0;
        if (lights)
        {
            const bool noAdditionalPasses = !vertexFallback && !sub.hasForwardAdd;
            record.lightBlockOffset = uint32_t(lights->FindForwardLightsForObject(
                *entry.node, lightmapped, dualLightmaps, vertexFallback, pixelLightLimit, noAdditionalPasses, ambient,
                loop.lightBuffer, loop.scratch));
            pixelLightCount = loop.lightBuffer.At<ForwardLightsBlock>(record.lightBlockOffset)->pixelLightCount;
        }
        loop.objects.push_back(record);
        uint32_t usable[2];
        int count = 0;
        for (int j = 0; j < int(sub.passes.size()) && count < 2; ++j)
        {
            const Prismal::Pass& pass = *sub.passes[size_t(j)];
            if (IsForwardPassUsable(pass, options, vertexFallback, lightmapped, rgbm, pixelLightCount))
                usable[count++] = uint32_t(j) | (uint32_t(pass.GetLightMode()) << 8);
        }
        for (int k = 0; k < count; ++k)
        {
            PassRecord pr = {uint32_t(n), usable[k]};
            if (k == 0)
                pr.flags |= ForwardShaderRenderLoop::kFirstPassFlag;
            if (count == 2)
                pr.flags |= ForwardShaderRenderLoop::kMultiPassFlag;
            loop.passes.push_back(pr);
        }
    }
    std::sort(loop.passes.begin(), loop.passes.end(), PassLess{queue, opaque});

    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettings();
    int savedScissor[4];
    device.GetScissorRect(savedScissor);
    const int savedScissorOn = device.IsScissorEnabled() ? 1 : 0;
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
    device.SetSRGBWrite(GetLoopSRGBWrite(renderLoop, linearColorSpace));

    BatchKey previous;
    int runLength = 0;
    const ChannelAssigns* channels = nullptr;
    for (const PassRecord& pr : loop.passes)
    {
        RenderQueueEntry& entry = queue[pr.objectIndex];
        const ForwardShaderRenderLoop::ObjectRecord& record = loop.objects[pr.objectIndex];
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
        if ((!isStatic && (pr.flags & ForwardShaderRenderLoop::kMultiPassFlag)) || lightMode == kModeForwardAdd ||
            !IsSameBatch(previous, key) || !SameLights(previous.lights, block))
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
                SetupForwardAddLight(light, i == block->pixelLightCount - 1 ? block->lastPixelLightFade : 1.0f);
                const bool scissored = light.GetType() != kLightDirectional;
                if (scissored)
                    SetLightScissorRect(light.GetScreenRect(), renderLoop.cameraRect, false, device);
                const ChannelAssigns* addChannels =
                    entry.material->SetPassWithShader(passIndex, entry.shader, record.subShaderIndex);
                if (addChannels)
                {
                    SetupObjectMatrix(entry.node->worldMatrix, entry.node->transformType);
                    renderer.Render(entry.subsetIndex, *addChannels);
                }
                if (scissored)
                    ClearLightScissorRect(savedScissorOn, savedScissor, device);
            }
            continue;
        }
        if (runLength == 0)
        {
            const Vector4f tiling = isStatic ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapTilingOffset();
            const int lightmapIndex = entry.lightmapIndex == 255 ? -1 : int(entry.lightmapIndex);
            if (lightMode == kModeForwardBase)
            {
                device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                if (block)
                    SetupForwardBaseLights(*block);
                SetupLightmaps(lightmaps, lightmapIndex, tiling, false);
            }
            else if (lightMode >= kModeVertex && lightMode <= kModeVertexLMRGBM)
            {
                device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                SetupLightmaps(lightmaps, lightmapIndex, tiling, true);
                if (block)
                    SetupDeviceLights(block->vertexLightCount, block->GetLights() + block->pixelLightCount);
                else
                    device.DisableLights(0);
            }
            else
            {
                device.DisableLights(0);
                const float zero[kSHCoefficientCount][3] = {};
                SetSHConstants(zero, GetBuiltinShaderParamValues().vectors);
                SetupLightmaps(lightmaps, lightmapIndex, tiling, false);
            }
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, record.subShaderIndex);
        }
        if (channels)
            loop.batchRenderer.Add(&renderer, entry.subsetIndex, channels, entry.node->worldMatrix,
                                   entry.node->transformType);
    }
    loop.batchRenderer.Flush();
    ClearLightScissorRect(savedScissorOn, savedScissor, device);
    RenderRemainingRenderables(renderLoop);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
}
