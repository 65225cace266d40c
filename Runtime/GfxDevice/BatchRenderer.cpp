/*
 * Gathers consecutive draws that share channels and renderer kind, so a run of them goes out in
 * one call. Add compares each pair with the active channels and kind, flushes on a change, then
 * either draws the pair at once or queues it. Flush draws the queue and clears the active state,
 * so a caller must end its pass with Flush or the last run stays undrawn.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"

#include <cstring>

namespace
{
bool SameChannels(const ChannelAssigns* a, const ChannelAssigns* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    // Equal contents at different addresses still count as the same, so such a change of pointer
    // does not split a batch.
    return std::memcmp(a, b, sizeof(ChannelAssigns)) == 0;
}
} // namespace

BatchRenderer::BatchRenderer()
{
    m_BatchInstances.reserve(128);
}

bool BatchRenderer::RendererKindBatches(const BatchableRenderer& renderer)
{
    const int type = renderer.GetRendererType();
    return type == BatchableRenderer::kRendererMesh ||
           (type == BatchableRenderer::kRendererParticleSystem &&
            renderer.GetParticleRenderMode() != BatchableRenderer::kParticleModeMesh);
}

void BatchRenderer::RenderSingle(const BatchInstanceData& instance, const ChannelAssigns& channels)
{
    SetupObjectMatrix(instance.xform, instance.xformType);
    instance.renderer->Render(instance.subsetIndex, channels);
}

void BatchRenderer::Add(BatchableRenderer* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const Matrix4x4f& xform, int xformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    const int type = renderer->GetRendererType();
    // After a Flush the active channels are null, so the next Add always enters here and sets
    // them; flushing the empty queue draws nothing.
    if (!SameChannels(channels, m_ActiveChannels) || type != m_ActiveType)
    {
        Flush();
        m_ActiveChannels = channels;
        m_ActiveType = type;
    }
    const GfxDevice& device = GetGfxDevice();
    const bool batchable = (channels->GetTargetMask() & (1u << kVertexCompVertex)) != 0 &&
                           !device.IsPositionRequiredForTexGenAny() && !device.IsNormalRequiredForTexGenAny() &&
                           RendererKindBatches(*renderer);
    const BatchInstanceData instance = {xform, renderer, subsetIndex, xformType};
    if (!batchable)
    {
        RenderSingle(instance, *channels);
        return;
    }
    m_BatchInstances.push_back(instance);
}

void BatchRenderer::Flush()
{
    const size_t count = m_BatchInstances.size();
    // Three queued pairs make one RenderMultiple call through the first one's renderer, which is
    // enough because the queue holds a single kind.
    if (count == 1)
        RenderSingle(m_BatchInstances[0], *m_ActiveChannels);
    else if (count > 1)
        m_BatchInstances[0].renderer->RenderMultiple(m_BatchInstances.data(), count, *m_ActiveChannels);
    m_BatchInstances.clear();
    m_ActiveChannels = nullptr;
    m_ActiveType = 0;
}
