// Blend trees: a flat array of nodes (parents first, node 0 the root) that turns one or two float
// parameters into weighted motions. Inner nodes share their weight among their children by one of
// four blend types; leaves name motions. Evaluation writes a leaf list and a weighted duration.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/ValueArray.h"

namespace motivar
{
namespace memory { class Allocator; }

struct float2
{
    float x = 0.0f, y = 0.0f;
};

enum BlendTreeType : uint32_t
{
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // ascending, one per child
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
};

struct Blend2dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float2> m_ChildPositionArray;
    OffsetPtr<float> m_ChildMagnitudeArray;
    OffsetPtr<float2> m_ChildPairVectorArray;  // count x count, entry count j + i for child i against neighbour j
    OffsetPtr<float> m_ChildPairAvgMagInvArray; // same indexing
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kSimple1D;
    uint32_t m_BlendEventID = 0;  // parameter X
    uint32_t m_BlendEventYID = 0; // parameter Y (two-dimensional types)
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    int32_t m_ClipID = -1;    // -1 for an inner node
    float m_Duration = 0.0f;  // signed: negative plays backwards
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant> > m_NodeArray;
    OffsetPtr<ValueArrayConstant> m_BlendEventArrayConstant;
};

struct BlendTreeInput
{
    ValueArray* m_InputBlendValues = nullptr; // null when the tree reads no parameter
};

struct BlendTreeLeaf
{
    float m_BlendValue = 0.0f;
    int32_t m_ID = 0; // -1 ends the used leaves
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* m_OutputBlendArray = nullptr;
    uint32_t m_MaxBlendedClip = 0; // capacity
    float m_Duration = 0.0f;
};

// Every array has node-count elements.
struct BlendTreeWorkspace
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    float2* m_ChildOffsets = nullptr;
    int32_t* m_IntScratch = nullptr;
    uint32_t m_NodeCount = 0;
};

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace);
uint32_t EvaluateBlendTreeNodes(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace);
void ComputeBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y);
void ComputeBlend1dWeights(const Blend1dDataConstant& data, float x, float* weights);
void ComputeBlend2dSimpleDirectional(const Blend2dDataConstant& data, float2 point, float* weights);
void ComputeBlend2dFreeformDirectional(const Blend2dDataConstant& data, float2 point, float* weights, float2* polar);
void ComputeBlend2dFreeformCartesian(const Blend2dDataConstant& data, float2 point, float* weights);
uint32_t CountBlendTreeActiveLeaves(const BlendTreeConstant& tree, uint32_t node);
uint32_t CountBlendTreeActiveLeavesFromRoot(const BlendTreeConstant& tree);

BlendTreeInput* CreateBlendTreeInput(const BlendTreeConstant& tree, memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(const BlendTreeConstant& tree, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
} // namespace motivar
