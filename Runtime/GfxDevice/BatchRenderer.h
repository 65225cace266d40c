// Collects consecutive (renderer, subset) pairs of one material pass and hands those of one
// renderer kind to that kind's batched draw; pairs that cannot batch are drawn at once.
#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

class BatchableRenderer;

// One collected pair.
struct BatchInstanceData
{
    Matrix4x4f xform;
    BatchableRenderer* renderer; // not owned
    int subsetIndex;
    int xformType;
};

// What the batch renderer needs of a renderer: its kind, its own draw and its kind's batched draw.
class BatchableRenderer
{
public:
    enum
    {
        kRendererMesh = 1,
        kRendererParticleSystem = 7
    };
    // The particle-system render mode that never batches.
    static const int kParticleModeMesh = 4;

    virtual ~BatchableRenderer() = default;
    virtual int GetRendererType() const = 0;
    virtual int GetParticleRenderMode() const { return 0; }
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // The batched draw of the renderer's kind over instances of that kind.
    virtual void RenderMultiple(const BatchInstanceData* instances, size_t count, const ChannelAssigns& channels) = 0;
};

class BatchRenderer
{
public:
    BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // `channels` must stay alive until the next Flush (the pass keeps it).
    void Add(BatchableRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& xform,
             int xformType);
    void Flush();

    size_t GetCollectedCount() const { return m_BatchInstances.size(); }

private:
    static bool RendererKindBatches(const BatchableRenderer& renderer);
    // Sets the object's matrix and draws the pair on its own.
    static void RenderSingle(const BatchInstanceData& instance, const ChannelAssigns& channels);

    dynamic_array<BatchInstanceData> m_BatchInstances{kMemDynamicArray};
    const ChannelAssigns* m_ActiveChannels = nullptr;
    int m_ActiveType = 0;
};
