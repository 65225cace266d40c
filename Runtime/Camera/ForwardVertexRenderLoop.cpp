// The vertex-lit loop: per-object vertex-lit subshader and passes, the fixed sort of pass records
// and the drawing walk, with the ES 1.1 combiner cache kept while objects draw.
#include "Runtime/Camera/ForwardVertexRenderLoop.h"

#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <algorithm>

// Turns the render queue of one camera into flat pass records, sorts them and draws them in a
// single walk. Prepare first resolves a subshader and a vertex light block for each queue entry
// and writes up to two records per object, then sorts and starts the draw itself. The walk
// compares each record with the one before it, sets device state only where a run starts and hands
// the geometry to the batch renderer. Whatever is pending there must be flushed before state it
// depends on changes. Arrays and light buffer live in the loop object and are refilled on each
// call.
struct ForwardVertexRenderLoop
{
    struct ObjectRecord
    {
        float invScale;
        float lodFade;
        uint32_t lightListOffset;
        // The subshader settled in Prepare. It can still be negative or out of range, but then the
        // object gets no pass records, so the draw walk does not see it.
        int32_t subShaderIndex;
    };
    struct PassRecord
    {
        // Indexes both the queue and the objects array, which run in parallel.
        uint32_t objectIndex;
        uint32_t flags; // bits 0-7 pass, bit 16 first usable pass, bit 17 several usable passes
    };
    enum { kFirstPassFlag = 1u << 16, kMultiPassFlag = 1u << 17 };

    // Both pointers are borrowed. Prepare replaces them on each call, and the queue must outlive
    // the draw because records refer to its entries by index.
    RenderLoop* renderLoop = nullptr;
    RenderObjectQueue* queue = nullptr;
    dynamic_array<ObjectRecord> objects{kMemDynamicArray};
    dynamic_array<PassRecord> passes{kMemDynamicArray};
    LightsBlockBuffer lightBuffer;
    LightCandidateArray scratch{kMemDynamicArray};
    BatchRenderer batchRenderer;
};

ForwardVertexRenderLoop* CreateForwardVertexRenderLoop(RenderLoop& renderLoop)
{
    ForwardVertexRenderLoop* loop = new ForwardVertexRenderLoop();
    loop->renderLoop = &renderLoop;
    return loop;
}

void DeleteForwardVertexRenderLoop(ForwardVertexRenderLoop* loop)
{
    delete loop;
}

namespace
{
typedef ForwardVertexRenderLoop::PassRecord PassRecord;
// Marks an object without a light block; offset 0 cannot serve, as it may be a real position in
// the buffer.
const uint32_t kNoLights = ~0u;

// Compares light blocks by content, so objects with separate but equal blocks can share a batch.
// Order counts: the same lights listed differently are unequal. Two null pointers match, one null
// does not.
bool SameVertexLights(const void* a, const void* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const VertexLightsBlock& x = *static_cast<const VertexLightsBlock*>(a);
    const VertexLightsBlock& y = *static_cast<const VertexLightsBlock*>(b);
    if (x.lightCount != y.lightCount)
        return false;
    for (int i = 0; i < x.lightCount; ++i)
        if (x.GetLights()[i] != y.GetLights()[i])
            return false;
    return true;
}

// A lightmap index names a lightmap of the level whose texture exists.
bool IsLightmappedBySettings(const LightmapSettings* settings, int lightmapIndex)
{
    if (!settings || lightmapIndex < 0 || lightmapIndex >= int(settings->GetLightmaps().size()))
        return false;
    return settings->GetLightmaps()[size_t(lightmapIndex)].m_Lightmap.Get() != nullptr;
}

struct VertexPassLess
{
    const RenderObjectQueue& queue;
    bool opaque;

    bool operator()(const PassRecord& a, const PassRecord& b) const
    {
        const RenderQueueEntry& ea = queue[a.objectIndex];
        const RenderQueueEntry& eb = queue[b.objectIndex];
        if (ea.queue != eb.queue)
            return ea.queue < eb.queue;
        // Transparent objects must keep their distance order for blending, so it comes before any
        // grouping by state. Opaque ones use distance only as a late tie-break.
        if (!opaque && ea.sortDistance != eb.sortDistance)
            return ea.sortDistance < eb.sortDistance;
        // Within an opaque queue, the first passes of all objects come before any second pass. For
        // transparent objects this decides only between equal distances.
        const bool firstA = (a.flags & ForwardVertexRenderLoop::kFirstPassFlag) != 0;
        const bool firstB = (b.flags & ForwardVertexRenderLoop::kFirstPassFlag) != 0;
        if (firstA != firstB)
            return firstA;
        if (ea.lightmapIndex != eb.lightmapIndex)
            return ea.lightmapIndex < eb.lightmapIndex;
        if (ea.staticBatchIndex != eb.staticBatchIndex)
            return ea.staticBatchIndex < eb.staticBatchIndex;
        // Reached with equal batch indices, so a 0 here means neither object is in a static batch.
        if (ea.staticBatchIndex == 0 && ea.materialIndex != eb.materialIndex)
            return ea.materialIndex < eb.materialIndex;
        // Instance IDs put records of one material side by side. The entry's material must not be
        // null, here or in the draw walk.
        const int materialA = ea.material->GetInstanceID(), materialB = eb.material->GetInstanceID();
        if (materialA != materialB)
            return materialA < materialB;
        if ((a.flags & 0xFF) != (b.flags & 0xFF))
            return (a.flags & 0xFF) < (b.flags & 0xFF);
        if (opaque && ea.sortDistance != eb.sortDistance)
            return ea.sortDistance > eb.sortDistance;
        // std::sort is not stable, so the queue position settles full ties and keeps the order the
        // same for equal input.
        return a.objectIndex < b.objectIndex;
    }
};

void DoForwardVertexRenderLoop(ForwardVertexRenderLoop& loop, bool sRGBWrite)
{
    RenderLoop& renderLoop = *loop.renderLoop;
    RenderObjectQueue& queue = *loop.queue;
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettings();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
    device.SetSRGBWrite(sRGBWrite);
    SetRenderingVertexLit(true);

    BatchKey previous;
    int runLength = 0;
    const ChannelAssigns* channels = nullptr;
    for (const PassRecord& pr : loop.passes)
    {
        RenderQueueEntry& entry = queue[pr.objectIndex];
        const ForwardVertexRenderLoop::ObjectRecord& record = loop.objects[pr.objectIndex];
        // Records are sorted by queue first, so other renderables can be slotted in before the
        // first object of a higher queue. Batched geometry goes out before them to keep that
        // order.
        if (entry.queue > renderLoop.currentQueue)
        {
            loop.batchRenderer.Flush();
            // Renderables draw their own way: the combiner cache must not hold across them.
            SetRenderingVertexLit(false);
            RenderRenderablesUpTo(renderLoop, entry.queue);
            SetRenderingVertexLit(true);
        }
        BaseRenderer& renderer = *entry.node->renderer;
        const int passIndex = int(pr.flags & 0xFF);
        BatchKey key = MakeBatchKey(entry, record.invScale, record.lodFade, record.subShaderIndex, 0, passIndex);
        // The offset becomes a pointer only now, when Prepare has finished adding blocks to the
        // buffer.
        const VertexLightsBlock* lights =
            record.lightListOffset != kNoLights ? loop.lightBuffer.At<VertexLightsBlock>(record.lightListOffset) : nullptr;
        key.lights = lights;
        if (key.lightmapIndex != previous.lightmapIndex)
            device.ResetTextureCombinerCache();
        const bool isStatic = entry.staticBatchIndex != 0;
        // A non-static object with two usable passes starts a new batch for each of its records;
        // static ones may still merge. Lights are compared by content, apart from the key test.
        if ((!isStatic && (pr.flags & ForwardVertexRenderLoop::kMultiPassFlag)) || !IsSameBatch(previous, key) ||
            !SameVertexLights(previous.lights, lights))
        {
            loop.batchRenderer.Flush();
            previous = key;
            runLength = 0;
        }
        else
            ++runLength;

        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        if (settings)
            settings->SetupAmbient();
        ApplyObjectScaleAndLODFade(device, record.lodFade, record.invScale);
        // When the renderer applies properties of its own, the record cannot continue a run.
        // Zeroing the run length forces the pass to be set again below, and clearing the material
        // keeps the next record from matching this one.
        if (renderer.ApplyCustomProperties(*entry.material, entry.shader, record.subShaderIndex))
        {
            loop.batchRenderer.Flush();
            previous.material = nullptr;
            runLength = 0;
        }
        // Lightmaps, lights and pass are set only at the start of a run. Later records reuse them
        // along with channels; if that came back null, the whole run is skipped.
        if (runLength == 0)
        {
            // Static batches get the neutral tiling, scale 1 and offset 0, others their renderer's
            // own. Index 255 stands for no lightmap and is passed as -1.
            const Vector4f tiling = isStatic ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapTilingOffset();
            SetupLightmaps(lightmaps, entry.lightmapIndex == 255 ? -1 : int(entry.lightmapIndex), tiling, true);
            if (lights)
                SetupDeviceLights(lights->lightCount, lights->GetLights());
            else
                device.DisableLights(0);
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, record.subShaderIndex);
        }
        if (channels)
            loop.batchRenderer.Add(&renderer, entry.subsetIndex, channels, entry.node->worldMatrix,
                                   entry.node->transformType);
    }
    // The last batch is still pending here and must be drawn before the vertex-lit and sRGB state
    // is switched off.
    loop.batchRenderer.Flush();
    SetRenderingVertexLit(false);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(renderLoop.worldToCamera.GetPtr());
    RenderRemainingRenderables(renderLoop);
}
} // namespace

void ForwardVertexRenderLoopPrepare(ForwardVertexRenderLoop& loop, RenderLoop& renderLoop, RenderObjectQueue& queue,
                                    bool opaque, bool linearColorSpace)
{
    GetGfxDevice().ResetTextureCombinerCache();
    loop.renderLoop = &renderLoop;
    loop.queue = &queue;
    loop.objects.clear();
    loop.passes.clear();
    loop.lightBuffer.Clear();
    const int options = IsSoftVegetationEnabled() ? 1 : 0;
    const bool rgbm = DeviceHasRGBMLightmaps();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const LightManager* lightManager = GetLightManagerPtr();

    for (size_t n = 0; n < queue.size(); ++n)
    {
        RenderQueueEntry& entry = queue[n];
        const bool lightmapped =
            IsLightmappedBySettings(lightmaps, entry.lightmapIndex == 255 ? -1 : int(entry.lightmapIndex));
        Prismal::IntShader* compiled = entry.shader ? entry.shader->GetCompiledShader() : nullptr;
        int subShader = entry.subShaderIndex;
        // An entry with -1 has no subshader chosen yet, so the shader's entry for the vertex-lit
        // path is taken, in its lightmapped form if the object's lightmap texture exists.
        if (subShader == -1 && compiled)
            subShader = compiled->pathSubShaders[lightmapped ? Prismal::kRenderPathVertexLitLightmaps
                                                             : Prismal::kRenderPathVertexLit];
        ForwardVertexRenderLoop::ObjectRecord record = {entry.node->invScale, entry.node->lodFade, kNoLights, subShader};
        if (lightManager)
            record.lightListOffset = uint32_t(
                lightManager->FindVertexLightsForObject(*entry.node, lightmapped, loop.lightBuffer, loop.scratch));
        // Pushed before the checks that may skip the object, so that objects[n] always belongs to
        // queue[n].
        loop.objects.push_back(record);
        if (!compiled || subShader < 0 || subShader >= compiled->GetSubShaderCount())
            continue;
        Prismal::SubShader& sub = compiled->GetSubShader(subShader);
        uint32_t usable[2];
        int count = 0;
        // Stops at the second usable pass. If only passes 1 and 3 of four are usable, their
        // records get flags 0x30001 and 0x20003: both carry the multi-pass bit, only the first the
        // first-pass bit.
        for (int j = 0; j < int(sub.passes.size()) && count < 2; ++j)
            if (IsVertexPassUsable(*sub.passes[size_t(j)], options, lightmapped, rgbm))
                usable[count++] = uint32_t(j);
        for (int k = 0; k < count; ++k)
        {
            PassRecord pr = {uint32_t(n), usable[k]};
            if (k == 0)
                pr.flags |= ForwardVertexRenderLoop::kFirstPassFlag;
            if (count == 2)
                pr.flags |= ForwardVertexRenderLoop::kMultiPassFlag;
            loop.passes.push_back(pr);
        }
    }
    std::sort(loop.passes.begin(), loop.passes.end(), VertexPassLess{queue, opaque});
    DoForwardVertexRenderLoop(loop, GetLoopSRGBWrite(renderLoop, linearColorSpace));
}
