// Collects consecutive (renderer, subset) pairs of one material pass and hands those of one
// renderer kind to that kind's batched draw; pairs that cannot batch are drawn at once. The render
// loops own one each.
#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

class BaseRenderer;

// One collected pair.
struct BatchInstanceData
{
    Matrix4x4f xform;
    BaseRenderer* renderer; // not owned
    int subsetIndex;
    int xformType;
};

class BatchRenderer
{
public:
    // A kind's draw of two or more collected instances of that kind.
    typedef void (*BatchedDraw)(const BatchInstanceData* instances, size_t count, const ChannelAssigns& channels);
    // Whether one renderer of the kind may join a batch; null: every renderer of the kind may.
    typedef bool (*MayBatch)(const BaseRenderer& renderer);

    BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // `channels` must stay alive until the next Flush (the pass keeps it).
    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& xform,
             int xformType);
    void Flush();

    size_t GetCollectedCount() const { return m_BatchInstances.size(); }

    // The kinds that batch fill their slot when their class is set up and empty it at clean-up
    // (mesh renderers: kind 1). A kind without a batched draw draws every pair at once.
    static void SetBatchedDraw(int rendererKind, BatchedDraw draw, MayBatch mayBatch = nullptr);
    static BatchedDraw GetBatchedDraw(int rendererKind);

private:
    static bool RendererKindBatches(const BaseRenderer& renderer);
    // Sets the object's matrix and draws the pair on its own.
    static void RenderSingle(const BatchInstanceData& instance, const ChannelAssigns& channels);

    dynamic_array<BatchInstanceData> m_BatchInstances{kMemDynamicArray};
    const ChannelAssigns* m_ActiveChannels = nullptr;
    int m_ActiveType = 0;
};
