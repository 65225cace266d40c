// The forward shader loop: per-object subshader and pass choice, the fixed sort of pass records,
// and the drawing walk with batch runs. Shadows stay off here: no shadow map is ever rendered,
// so no receiver or shadowed-light record is kept.
#include "Runtime/Camera/ForwardShaderRenderLoop.h"

#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <algorithm>
#include <cmath>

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
    const int options = IsSoftVegetationOn() ? 1 : 0;
    const bool rgbm = DeviceHasRGBMLightmaps();

    for (size_t n = 0; n < queue.size(); ++n)
    {
        RenderQueueEntry& entry = queue[n];
        BaseRenderer& renderer = *entry.node->renderer;
        const bool lightmapped = renderer.IsLightmapped();
        Prismal::IntShader* compiled = entry.shader ? entry.shader->GetShaderLabShader() : nullptr;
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
        ForwardShaderRenderLoop::ObjectRecord record = {entry.node->invScale, entry.node->lodFade, 0, subShader};
        loop.objects.push_back(record);
        if (!compiled || subShader < 0 || subShader >= compiled->GetSubShaderCount())
            continue;

        // No per-pixel light beyond the main one is found without the light manager, so an additional
        // pass never qualifies.
        const int pixelLightCount = 0;
        Prismal::SubShader& sub = compiled->GetSubShader(subShader);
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
        const bool isStatic = entry.staticBatchIndex != 0;
        if ((!isStatic && (pr.flags & ForwardShaderRenderLoop::kMultiPassFlag)) || !IsSameBatch(previous, key))
        {
            loop.batchRenderer.Flush();
            previous = key;
            runLength = 0;
        }
        else
            ++runLength;

        ApplyObjectScaleAndLODFade(device, record.lodFade, record.invScale);
        if (renderer.ApplyCustomProperties(*entry.material, entry.shader, record.subShaderIndex))
        {
            loop.batchRenderer.Flush();
            previous.material = nullptr;
            runLength = 0;
        }
        if (runLength == 0)
        {
            if (lightMode != 4)
                device.DisableLights(0);
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, record.subShaderIndex);
        }
        if (channels)
            loop.batchRenderer.Add(&renderer, entry.subsetIndex, channels, entry.node->worldMatrix,
                                   entry.node->transformType);
    }
    loop.batchRenderer.Flush();
    RenderRemainingRenderables(renderLoop);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
}
