/*
 * Merges runs of draws that share vertex channels and renderer kind. Add flushes the pending run
 * when either changes, then queues the pair or draws it at once; Flush draws what is queued and
 * resets the run. Batched draw functions sit in a static table shared by the BatchRenderer
 * instances. Callers must end with Flush, or the last queued pairs stay undrawn.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/Camera/BaseRenderer.h"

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
    // Compares contents, so two separate ChannelAssigns objects with equal bytes continue the same
    // run.
    return std::memcmp(a, b, sizeof(ChannelAssigns)) == 0;
}

// Indexed by renderer kind (a byte code below 8).
const int kKindSlots = 8;
struct KindBatching
{
    BatchRenderer::BatchedDraw draw;
    BatchRenderer::MayBatch mayBatch;
};
KindBatching s_KindBatching[kKindSlots] = {};
} // namespace

DECLARE_ENGINE_HOOK(BatchRenderer::SetBatchedDraw);
void BatchRenderer::SetBatchedDraw(int rendererKind, BatchedDraw draw, MayBatch mayBatch)
{
    if (rendererKind < 0 || rendererKind >= kKindSlots)
        return;
    // Clearing the draw also drops the predicate, so an emptied slot holds two nulls.
    s_KindBatching[rendererKind] = {draw, draw != nullptr ? mayBatch : nullptr};
}

BatchRenderer::BatchedDraw BatchRenderer::GetBatchedDraw(int rendererKind)
{
    return rendererKind >= 0 && rendererKind < kKindSlots ? s_KindBatching[rendererKind].draw : nullptr;
}

BatchRenderer::BatchRenderer()
{
    m_BatchInstances.reserve(128);
}

bool BatchRenderer::RendererKindBatches(const BaseRenderer& renderer)
{
    const int kind = renderer.GetRendererKind();
    if (kind < 0 || kind >= kKindSlots || s_KindBatching[kind].draw == nullptr)
        return false;
    return s_KindBatching[kind].mayBatch == nullptr || s_KindBatching[kind].mayBatch(renderer);
}

void BatchRenderer::RenderSingle(const BatchInstanceData& instance, const ChannelAssigns& channels)
{
    SetupObjectMatrix(instance.xform, instance.xformType);
    instance.renderer->Render(instance.subsetIndex, channels);
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const Matrix4x4f& xform, int xformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    const int type = renderer->GetRendererKind();
    // After a Flush the active channels are null, so the next Add enters here; flushing the empty
    // list draws nothing.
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
    // A kind's batched draw expects at least two instances, so a lone pair is drawn singly. The
    // table entry is not checked for null: a kind's slot must stay filled between Add and Flush.
    if (count == 1)
        RenderSingle(m_BatchInstances[0], *m_ActiveChannels);
    else if (count > 1)
        s_KindBatching[m_ActiveType].draw(m_BatchInstances.data(), count, *m_ActiveChannels);
    m_BatchInstances.clear();
    m_ActiveChannels = nullptr;
    m_ActiveType = 0;
}
