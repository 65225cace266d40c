/*
 * Evaluates a blend tree in one forward pass over its node array. EvaluateBlendTree resets the
 * output, then EvaluateBlendTreeNodes gives the root a weight of 1, reads each inner node's
 * parameters, gets the children's shares from ComputeBlendWeights and multiplies them down until
 * leaves with a positive weight land in the output. This works only because children sit after
 * their parents in the array. The workspace is scratch that each evaluation overwrites, so
 * evaluations that overlap need separate ones. The Create functions size these records from the
 * tree or a leaf capacity and return null after releasing what they had built, and the Destroy
 * functions need the same allocator.
 */
#include "Runtime/Animation/motivar/BlendTree.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace
{
const float kPi = 3.14159265f;

bool AtOrigin(float2 p) { return p.x == 0.0f && p.y == 0.0f; }
float Length(float2 p) { return std::sqrt(p.x * p.x + p.y * p.y); }
float Dot(float2 a, float2 b) { return a.x * b.x + a.y * b.y; }

// Weights that sum to 0 would make every share infinite: fall back to equal shares, as the
// directional blend does at the origin.
void NormalizeWeights(float* weights, uint32_t count)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = sum != 0.0f ? weights[i] / sum : 1.0f / float(count);
}

// Two lookups: the id finds an entry in the constant, and that entry's m_Index is the slot among
// the floats. An unknown id, missing values or a slot past the end all read as 0.
float InputValue(const BlendTreeConstant& tree, const BlendTreeInput& input, uint32_t id)
{
    const int32_t entry = FindValueIndex(tree.m_BlendEventArrayConstant.Get(), id);
    if (entry < 0 || !input.m_InputBlendValues)
        return 0.0f;
    const uint32_t slot = tree.m_BlendEventArrayConstant->m_ValueArray[entry].m_Index;
    return slot < input.m_InputBlendValues->m_FloatCount ? input.m_InputBlendValues->m_FloatValues[slot] : 0.0f;
}

// A freeform child's weight: the smallest band value against its neighbours, 0 once a band rejects
// the point (below 0, or at 0 too when zeroRejects).
template<class Band>
float BandedWeight(const Blend2dDataConstant& data, uint32_t child, float weight, bool zeroRejects, Band band)
{
    // The lowest band wins, so each neighbour can only reduce the starting weight. A child without
    // neighbours keeps that weight unchanged.
    const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[child];
    for (uint32_t k = 0; k < neighbours.m_Count; ++k)
    {
        const float h = band(neighbours.m_NeighborArray[k]);
        if (h < 0.0f || (zeroRejects && h == 0.0f))
            return 0.0f;
        weight = std::min(weight, h);
    }
    return weight;
}

// Projects the point, seen from child i as angle and scaled length difference, onto the pair
// vector towards child j: 1 at child i, falling to 0 at child j. With pair (0.5, 1), an angle of
// 0.5 and no length difference, the band is 1 - 0.25 / 1.25 = 0.8.
float FreeformDirectionalBand(const Blend2dDataConstant& data, uint32_t i, uint32_t j, float2 point, const float2* polar)
{
    const uint32_t n = data.m_ChildCount;
    const float2 pair = data.m_ChildPairVectorArray[n * j + i];
    const float k = data.m_ChildPairAvgMagInvArray[n * j + i];
    // c is the point's angle and u the pair's. A place at the origin has no direction, so the
    // angle it lacks is replaced by one that is defined. The order of the tests matters, as more
    // than one can hold.
    float c = polar[i].x, u = pair.x;
    if (AtOrigin(data.m_ChildPositionArray[i]))
        u = polar[j].x;
    else if (AtOrigin(data.m_ChildPositionArray[j]))
        u = polar[i].x;
    else if (pair.x == 0.0f)
        c = 0.0f;
    else if (AtOrigin(point))
        c = pair.x;
    const float denominator = u * u + pair.y * pair.y;
    // Two children at one place bound nothing.
    if (denominator == 0.0f)
        return 1.0f;
    return 1.0f - (u * c + pair.y * polar[i].y * k) / denominator;
}
} // namespace

// Linear blend between the two thresholds around x. With thresholds 0, 1, 3 and x = 1.5, child 1
// gets (1.5 - 3) / (1 - 3) = 0.75, child 2 gets (1.5 - 1) / (3 - 1) = 0.25 and child 0 gets 0.
void ComputeBlend1dWeights(const Blend1dDataConstant& data, float x, float* weights)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Beyond either end the outermost child takes the full weight instead of being extrapolated.
    // This reads t[0] and t[n - 1], hence the early return for no children.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        float w;
        if (x < t[i])
        {
            if (i == 0)
                w = 1.0f;
            else if (t[i - 1] > x)
                w = 0.0f;
            else
                w = (x - t[i - 1]) / (t[i] - t[i - 1]);
        }
        else
        {
            if (i == n - 1)
                w = 1.0f;
            else if (t[i + 1] < x)
                w = 0.0f;
            // A neighbour on the same threshold takes the weight itself.
            else if (t[i] == t[i + 1])
                w = 0.0f;
            else
                w = (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
        weights[i] = w;
    }
}

// Finds the nearest child direction on each side of the point and writes the point as a mix of
// those two positions; what remains goes to the child at the origin, or equally to all children if
// none is there.
void ComputeBlend2dSimpleDirectional(const Blend2dDataConstant& data, float2 point, float* weights)
{
    const uint32_t n = data.m_ChildCount;
    const float2* p = data.m_ChildPositionArray.Get();
    std::fill(weights, weights + n, 0.0f);
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    int32_t origin = -1;
    // The point has no direction here, so the sector search below cannot work. The first child at
    // the origin takes everything.
    if (AtOrigin(point))
    {
        for (uint32_t i = 0; i < n && origin < 0; ++i)
            if (AtOrigin(p[i]))
                origin = int32_t(i);
        if (origin >= 0)
            weights[origin] = 1.0f;
        else
            std::fill(weights, weights + n, 1.0f / float(n));
        return;
    }
    int32_t a = -1, b = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (AtOrigin(p[i]))
        {
            if (origin >= 0)
                return; // a second child at the origin: no weights
            origin = int32_t(i);
            continue;
        }
        const float length = Length(p[i]);
        const float2 dir{p[i].x / length, p[i].y / length};
        // The sign tells on which side of the child's direction the point lies, and the dot
        // product how closely they align. A child exactly in line has a cross product of 0 and
        // counts for side a only, so a and b never name the same child.
        const float cross = dir.x * point.y - dir.y * point.x;
        const float dot = Dot(dir, point);
        if (cross <= 0.0f ? dot > bestA : false)
            bestA = dot, a = int32_t(i);
        if (cross > 0.0f && dot > bestB)
            bestB = dot, b = int32_t(i);
    }
    // Stays 1 when one side has no child, which sends the whole weight to the origin's share.
    float originWeight = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const float2 A = p[a], B = p[b];
        const float d = A.y * B.x - A.x * B.y;
        // Opposite directions span no sector: the point goes to the origin's share.
        if (d != 0.0f)
        {
            // Solves point = wa * A + wb * B. For A = (0, 1), B = (1, 0) and point (0.25, 0.5), d
            // is 1, wa 0.5, wb 0.25, and 0.25 is left for the origin.
            float wa = (B.x * point.y - B.y * point.x) / d;
            float wb = (A.y * point.x - A.x * point.y) / d;
            originWeight = 1.0f - wa - wb;
            // The point lies beyond the line from A to B. Scaling brings the sum back to 1: at (1,
            // 1) in the example above both weights are 1 and become 0.5 each.
            if (originWeight < 0.0f)
            {
                const float sum = wa + wb;
                wa /= sum, wb /= sum;
                originWeight = 0.0f;
            }
            else if (originWeight > 1.0f)
            {
                // A negative wa + wb means the point lies on the far side of the origin from the
                // pair, so neither child gets a share.
                wa = wb = 0.0f;
                originWeight = 1.0f;
            }
            weights[a] = wa;
            weights[b] = wb;
        }
    }
    // Added rather than assigned, because without an origin child the remainder comes on top of
    // what a and b already hold; the total stays 1.
    if (origin >= 0)
        weights[origin] += originWeight;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += originWeight / float(n);
}

// Each band falls off linearly from the child towards a neighbour. With a pair vector of (2, 0)
// and a factor of 0.25, a point 1 to the right of the child gives 1 - 2 * 0.25 = 0.5.
// NormalizeWeights then makes the shares sum to 1.
void ComputeBlend2dFreeformCartesian(const Blend2dDataConstant& data, float2 point, float* weights)
{
    const uint32_t n = data.m_ChildCount;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float2 d{point.x - data.m_ChildPositionArray[i].x, point.y - data.m_ChildPositionArray[i].y};
        weights[i] = BandedWeight(data, i, 1.0f, false,
                                  [&](uint32_t j) { return 1.0f - Dot(data.m_ChildPairVectorArray[n * j + i], d) * data.m_ChildPairAvgMagInvArray[n * j + i]; });
    }
    if (n)
        NormalizeWeights(weights, n);
}

// polar is scratch with one entry per child: the signed angle from the child's direction to the
// point, and the point's length minus the child's magnitude. The first loop must finish before any
// weight is computed, because a band also reads its neighbour's entry.
void ComputeBlend2dFreeformDirectional(const Blend2dDataConstant& data, float2 point, float* weights, float2* polar)
{
    const uint32_t n = data.m_ChildCount;
    const float length = Length(point);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float2 p = data.m_ChildPositionArray[i];
        const float magnitude = data.m_ChildMagnitudeArray[i];
        // Leaves before the division by the two lengths, either of which would be 0.
        if (AtOrigin(point) || AtOrigin(p))
        {
            polar[i] = float2{0.0f, length - magnitude};
            continue;
        }
        const float pl = Length(p);
        // Rounding can push the cosine slightly outside -1..1, where acos gives NaN.
        float angle = std::acos(std::min(std::max(Dot(p, point) / (pl * length), -1.0f), 1.0f));
        if (p.x * point.y - p.y * point.x < 0.0f)
            angle = -angle;
        polar[i] = float2{angle, length - magnitude};
    }
    // The starting weight falls with the angle: 1 in line with the child, 0.5 at a right angle, 0
    // opposite.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = BandedWeight(data, i, 1.0f - std::fabs(polar[i].x) / kPi, true,
                                  [&](uint32_t j) { return FreeformDirectionalBand(data, i, j, point, polar); });
    if (n)
        NormalizeWeights(weights, n);
}

// An unknown type or missing blend data leaves childWeights untouched, so the caller must clear it
// first; EvaluateBlendTreeNodes does, and the children then weigh 0.
void ComputeBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y)
{
    const float2 point{x, y};
    switch (node.m_BlendType)
    {
        case kSimple1D:
            if (!node.m_Blend1dData.IsNull())
                ComputeBlend1dWeights(*node.m_Blend1dData, x, childWeights);
            break;
        case kSimpleDirectional2D:
            if (!node.m_Blend2dData.IsNull())
                ComputeBlend2dSimpleDirectional(*node.m_Blend2dData, point, childWeights);
            break;
        case kFreeformDirectional2D:
            if (!node.m_Blend2dData.IsNull())
                ComputeBlend2dFreeformDirectional(*node.m_Blend2dData, point, childWeights, workspace.m_ChildOffsets);
            break;
        case kFreeformCartesian2D:
            if (!node.m_Blend2dData.IsNull())
                ComputeBlend2dFreeformCartesian(*node.m_Blend2dData, point, childWeights);
            break;
        default:
            break;
    }
}

// Returns the number of leaves written. It adds to output.m_Duration without resetting it and
// leaves unused entries alone; EvaluateBlendTree prepares both.
uint32_t EvaluateBlendTreeNodes(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace)
{
    float* weight = workspace.m_NodeWeights;
    std::fill(weight, weight + tree.m_NodeCount, 0.0f);
    if (tree.m_NodeCount == 0)
        return 0;
    weight[0] = 1.0f;
    uint32_t leafCount = 0;
    for (uint32_t j = 0; j < tree.m_NodeCount; ++j)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[j];
        if (node.m_ClipID != -1)
        {
            // Once the output is full, further leaves are dropped together with their part of the
            // duration. The weights already written are not rescaled.
            if (weight[j] > 0.0f && leafCount < output.m_MaxBlendedClip)
            {
                BlendTreeLeaf& leaf = output.m_OutputBlendArray[leafCount++];
                leaf.m_BlendValue = weight[j];
                leaf.m_ID = node.m_ClipID;
                leaf.m_Reverse = node.m_Duration < 0.0f;
                leaf.m_Mirror = node.m_Mirror;
                leaf.m_CycleOffset = node.m_CycleOffset;
                // The sign only marks reverse play, so the length is used: durations 2 and -1 with
                // weights 0.25 and 0.75 add up to 0.5 + 0.75 = 1.25.
                output.m_Duration += std::fabs(node.m_Duration) * weight[j];
            }
            continue;
        }
        if (node.m_ChildCount == 0)
            continue;
        const bool twoD = node.m_BlendType != kSimple1D;
        const float x = InputValue(tree, input, node.m_BlendEventID);
        const float y = twoD ? InputValue(tree, input, node.m_BlendEventYID) : 0.0f;
        // Children are later nodes, so there are fewer of them than nodes.
        const uint32_t childCount = std::min(node.m_ChildCount, tree.m_NodeCount);
        std::fill(workspace.m_ChildWeights, workspace.m_ChildWeights + childCount, 0.0f);
        ComputeBlendWeights(node, workspace, workspace.m_ChildWeights, x, y);
        for (uint32_t k = 0; k < childCount; ++k)
        {
            const uint32_t child = node.m_ChildIndices[k];
            // A child must come later so that its weight is set before the loop reaches it; an
            // index that breaks this is ignored. The weight is assigned, so a node listed more
            // than once keeps the value written last.
            if (child > j && child < tree.m_NodeCount)
                weight[child] = weight[j] * workspace.m_ChildWeights[k];
        }
    }
    return leafCount;
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace)
{
    // Marks every entry unused first, so that the leaves of an earlier evaluation do not show
    // behind a shorter list.
    for (uint32_t i = 0; i < output.m_MaxBlendedClip; ++i)
        output.m_OutputBlendArray[i].m_ID = -1;
    output.m_Duration = 0.0f;
    // With no leaf written the duration is 1 rather than 0.
    if (EvaluateBlendTreeNodes(tree, input, output, workspace) == 0)
        output.m_Duration = 1.0f;
}

// Upper bound on the leaves that can carry weight together below this node, found by recursion. An
// index past the array counts as 0.
uint32_t CountBlendTreeActiveLeaves(const BlendTreeConstant& tree, uint32_t nodeIndex)
{
    if (nodeIndex >= tree.m_NodeCount)
        return 0;
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[nodeIndex];
    if (node.m_ClipID != -1)
        return 1;
    auto childCount = [&](uint32_t k) {
        const uint32_t child = node.m_ChildIndices[k];
        // Following only later nodes guarantees that the recursion ends.
        return child > nodeIndex ? CountBlendTreeActiveLeaves(tree, child) : 0u;
    };
    uint32_t count = 0;
    if (node.m_BlendType == kSimple1D)
    {
        // At most two neighbouring children carry weight at once.
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
        {
            const uint32_t here = childCount(k);
            // For children with 1, 3 and 2 leaves the pairs give 4 and 5 and the last child alone
            // 2, so the result is 5.
            count = std::max(count, k + 1 < node.m_ChildCount ? here + childCount(k + 1) : here);
        }
    }
    else
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            count += childCount(k);
    return count;
}

uint32_t CountBlendTreeActiveLeavesFromRoot(const BlendTreeConstant& tree)
{
    return CountBlendTreeActiveLeaves(tree, 0);
}

BlendTreeInput* CreateBlendTreeInput(const BlendTreeConstant& tree, memory::Allocator& allocator)
{
    BlendTreeInput* input = allocator.Construct<BlendTreeInput>();
    if (!input)
        return nullptr;
    if (const ValueArrayConstant* constant = tree.m_BlendEventArrayConstant.Get())
    {
        // A tree without a parameter constant keeps the null pointer, which InputValue reads as 0.
        input->m_InputBlendValues = CreateValueArray(*constant, allocator);
        if (!input->m_InputBlendValues)
        {
            allocator.Deallocate(input);
            return nullptr;
        }
    }
    return input;
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    if (!input)
        return;
    DestroyValueArray(input->m_InputBlendValues, allocator);
    allocator.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, memory::Allocator& allocator)
{
    BlendTreeOutput* output = allocator.Construct<BlendTreeOutput>();
    if (!output)
        return nullptr;
    output->m_OutputBlendArray = allocator.ConstructDefaultArray<BlendTreeLeaf>(leafCapacity);
    // A null array is a failure only if leaves were asked for; a capacity of 0 is valid, and
    // evaluation then writes nothing.
    if (leafCapacity && !output->m_OutputBlendArray)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    output->m_MaxBlendedClip = leafCapacity;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_OutputBlendArray);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(const BlendTreeConstant& tree, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = allocator.Construct<BlendTreeWorkspace>();
    if (!workspace)
        return nullptr;
    // The node count bounds the children of a single node too, so one size serves all the arrays.
    const uint32_t n = tree.m_NodeCount;
    workspace->m_NodeCount = n;
    workspace->m_NodeWeights = allocator.ConstructDefaultArray<float>(n);
    workspace->m_ChildWeights = allocator.ConstructDefaultArray<float>(n);
    workspace->m_ChildOffsets = allocator.ConstructDefaultArray<float2>(n);
    workspace->m_IntScratch = allocator.ConstructDefaultArray<int32_t>(n);
    if (n && (!workspace->m_NodeWeights || !workspace->m_ChildWeights || !workspace->m_ChildOffsets || !workspace->m_IntScratch))
    {
        // Some arrays may exist already, so the whole workspace goes through the destroy function.
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // The arrays go before the record that holds their pointers.
    allocator.Deallocate(workspace->m_NodeWeights);
    allocator.Deallocate(workspace->m_ChildWeights);
    allocator.Deallocate(workspace->m_ChildOffsets);
    allocator.Deallocate(workspace->m_IntScratch);
    allocator.Deallocate(workspace);
}
} // namespace motivar
