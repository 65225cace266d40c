// Blend trees: the four blend types, weight propagation to leaves, durations and leaf counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/BlendTree.h"

using namespace motivar;

namespace
{
// Runs the one-dimensional weighting on its own, without a tree. Thresholds are expected in
// ascending order, as in the cases below.
std::vector<float> Weights1d(const std::vector<float>& thresholds, float x)
{
    // Offset pointers reach only near targets: the record and its thresholds share one block.
    MotivarConstantBuilder builder;
    Blend1dDataConstant* data = builder.New<Blend1dDataConstant>();
    data->m_ChildCount = uint32_t(thresholds.size());
    data->m_ChildThresholdArray = builder.Array(thresholds);
    // Prefilled with -1, which is no valid weight, so an entry the function leaves unwritten fails
    // the comparison.
    std::vector<float> w(thresholds.size(), -1.0f);
    ComputeBlend1dWeights(*data, x, w.data());
    return w;
}
float Sum(const std::vector<float>& w)
{
    float s = 0;
    for (float v : w)
        s += v;
    return s;
}
} // namespace

TEST(MotivarBlendTree, OneDimensionalWeights)
{
    // Between two thresholds the weight is split by distance: 1.5 lies halfway from 1 to 2, so
    // both get 0.5. Beyond either end the outermost child takes all. With two children at 1 and x
    // = 1, the later one gets the weight.
    const struct { std::vector<float> thresholds; float x; std::vector<float> weights; } cases[] = {
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}},
        {{0, 1, 2}, -3.0f, {1, 0, 0}},
        {{0, 1, 2}, 7.0f, {0, 0, 1}},
        {{0, 1, 2}, 1.0f, {0, 1, 0}},
        {{0, 1, 1, 2}, 1.0f, {0, 0, 1, 0}}, // equal thresholds: no division by zero
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        const std::vector<float> w = Weights1d(c.thresholds, c.x);
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-6f) << i;
    }
}

TEST(MotivarBlendTree, SimpleDirectionalWeights)
{
    MotivarConstantBuilder builder;
    // Child 0 sits at the origin here and takes what the two neighbours in the point's direction
    // leave over; the ring and the opposite pair have no such child.
    Blend2dDataConstant* withOrigin = builder.Make2dData({{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
    Blend2dDataConstant* ring = builder.Make2dData({{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
    Blend2dDataConstant* opposite = builder.Make2dData({{1, 0}, {-1, 0}});
    // Ring at (0.25, 0.25): the first two children get 0.25 each, and the remaining 0.5 belongs to
    // the origin. With no child there it is split four ways, 0.125 each, giving 0.375, 0.375,
    // 0.125, 0.125. At (2, 0) the weight is limited to 1 rather than growing with the distance.
    const struct { Blend2dDataConstant* data; float2 point; std::vector<float> weights; } cases[] = {
        {withOrigin, {0.5f, 0.5f}, {0, 0.5f, 0.5f, 0, 0}},
        {withOrigin, {0, 0}, {1, 0, 0, 0, 0}},
        {withOrigin, {0.25f, 0}, {0.75f, 0.25f, 0, 0, 0}},
        {withOrigin, {2, 0}, {0, 1, 0, 0, 0}},
        {ring, {0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {ring, {0.25f, 0.25f}, {0.375f, 0.375f, 0.125f, 0.125f}},
        {opposite, {0, 1}, {0.5f, 0.5f}}, // collinear pair: the origin's share, spread evenly
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        SCOPED_TRACE(c.point.y);
        std::vector<float> w(c.weights.size(), -1.0f);
        ComputeBlend2dSimpleDirectional(*c.data, c.point, w.data());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-5f) << i;
    }
}

TEST(MotivarBlendTree, FreeformWeightsPeakAtTheirChildAndSumToOne)
{
    MotivarConstantBuilder builder;
    Blend2dDataConstant* data = builder.Make2dData({{0, 0}, {1, 0}, {0, 1}, {-1, 0}});
    // Room for one float2 per child, four in all, which the directional variant needs as scratch.
    std::vector<float> polarScratch(8);
    // Type 0 is the cartesian variant, type 1 the directional one; finite, non-negative weights
    // with a sum of 1 are required of both, at the origin as well.
    for (int type = 0; type < 2; ++type)
    {
        SCOPED_TRACE(type);
        for (const float2 point : {float2{1, 0}, float2{0.3f, 0.4f}, float2{-0.2f, 0.9f}, float2{0, 0}})
        {
            std::vector<float> w(4, -1.0f);
            if (type == 0)
                ComputeBlend2dFreeformCartesian(*data, point, w.data());
            else
                ComputeBlend2dFreeformDirectional(*data, point, w.data(), reinterpret_cast<float2*>(polarScratch.data()));
            EXPECT_NEAR(Sum(w), 1.0f, 1e-5f);
            for (float v : w)
                EXPECT_TRUE(std::isfinite(v) && v >= 0.0f);
        }
    }
    // With cartesian bands (pair vector p_j - p_i, scalar 1 / |p_j - p_i|^2) a child's own place
    // is all its own.
    std::vector<float> atChild(4);
    ComputeBlend2dFreeformCartesian(*data, float2{1, 0}, atChild.data());
    EXPECT_NEAR(atChild[1], 1.0f, 1e-5f);
    // Every band rejects a point far outside: the weights would be 0/0, the children share evenly.
    Blend2dDataConstant* pair = builder.Make2dData({{0, 0}, {1, 0}});
    std::vector<float> w(2);
    // The entry for children i and j is at i + j * count, here 0 + 1 * 2. At (-3, 0) child 1 is
    // already out: the projection towards child 0 is 4, and 1 - 4 is negative. Child 0 would
    // normally win with 1 + 3; the flipped sign turns that into 1 - 3, so both end at zero.
    pair->m_ChildPairAvgMagInvArray[2] = -1.0f; // child 0 against child 1
    ComputeBlend2dFreeformCartesian(*pair, float2{-3, 0}, w.data());
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
}

// Holds one tree with its input, output and workspace. A test calls Make once and may then
// evaluate; TearDown returns the three records.
class MotivarBlendTreeEvaluation : public ::testing::Test
{
protected:
    // The capacity is the number of output slots and must cover the leaves that can be active at
    // once.
    void Make(BlendTreeConstant* constant, uint32_t capacity)
    {
        tree = constant;
        input = CreateBlendTreeInput(*tree, allocator);
        output = CreateBlendTreeOutput(capacity, allocator);
        workspace = CreateBlendTreeWorkspace(*tree, allocator);
    }
    void TearDown() override
    {
        DestroyBlendTreeInput(input, allocator);
        DestroyBlendTreeOutput(output, allocator);
        DestroyBlendTreeWorkspace(workspace, allocator);
    }
    void Evaluate(float x)
    {
        // A tree without parameters has no value array, and x is then ignored.
        if (input->m_InputBlendValues)
            input->m_InputBlendValues->m_FloatValues[0] = x;
        // The freeze covers the evaluation alone: Make allocates before it, and TearDown must be
        // able to release after it.
        allocator.Freeze();
        EvaluateBlendTree(*tree, *input, *output, *workspace);
        allocator.Freeze(false);
    }
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    BlendTreeConstant* tree = nullptr;
    BlendTreeInput* input = nullptr;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;
};

TEST_F(MotivarBlendTreeEvaluation, LeavesCarryPropagatedWeightsAndTheWeightedDuration)
{
    // At 1.5 leaf 0 has no weight and leaves 1 and 2 have half each. The duration of -2 stands for
    // a leaf of length 2 played in reverse, so the total is 0.5 * 2 + 0.5 * 4 = 3.
    Make(builder.Make1dTree("Speed", {0, 1, 2}, {1.0f, -2.0f, 4.0f}), 3);
    Evaluate(1.5f);
    // Leaves without weight are left out and the others move up, so the first slot already holds
    // leaf 1.
    ASSERT_EQ(output->m_OutputBlendArray[0].m_ID, 1);
    EXPECT_FLOAT_EQ(output->m_OutputBlendArray[0].m_BlendValue, 0.5f);
    EXPECT_TRUE(output->m_OutputBlendArray[0].m_Reverse);
    EXPECT_EQ(output->m_OutputBlendArray[1].m_ID, 2);
    EXPECT_FALSE(output->m_OutputBlendArray[1].m_Reverse);
    // An ID of -1 marks the first slot not in use and ends the list.
    EXPECT_EQ(output->m_OutputBlendArray[2].m_ID, -1);
    EXPECT_FLOAT_EQ(output->m_Duration, 0.5f * 2.0f + 0.5f * 4.0f);
    // A one-dimensional node has at most two neighbours weighted at a time, so three leaves count
    // as 2.
    EXPECT_EQ(CountBlendTreeActiveLeavesFromRoot(*tree), 2u);
}

TEST_F(MotivarBlendTreeEvaluation, TreesWithoutWeightedLeavesLastOneLength)
{
    BlendTreeNodeConstant* root = builder.New<BlendTreeNodeConstant>();
    root->m_BlendType = 99; // unknown type: children keep no weight
    root->m_ChildCount = 1;
    root->m_ChildIndices = builder.Array(std::vector<uint32_t>{1});
    Make(builder.Tree({root, builder.Leaf(0, 3.0f)}, nullptr), 2);
    Evaluate(0.0f);
    EXPECT_EQ(output->m_OutputBlendArray[0].m_ID, -1);
    // With no weighted leaf there is nothing to average; the duration falls back to 1, not to the
    // leaf's 3 and not to zero.
    EXPECT_FLOAT_EQ(output->m_Duration, 1.0f);
    // Counting from node 1, which is itself a leaf, gives 1.
    EXPECT_EQ(CountBlendTreeActiveLeaves(*tree, 1), 1u);
}

TEST_F(MotivarBlendTreeEvaluation, NestedTreesCountTheirActiveLeaves)
{
    // Root 2D over two 1D subtrees of three leaves each: 2 + 2 active at once.
    Blend2dDataConstant* data = builder.Make2dData({{1, 0}, {0, 1}});
    BlendTreeNodeConstant* root = builder.New<BlendTreeNodeConstant>();
    root->m_BlendType = kSimpleDirectional2D;
    root->m_ChildCount = 2;
    root->m_ChildIndices = builder.Array(std::vector<uint32_t>{1, 2});
    root->m_Blend2dData = data;
    std::vector<BlendTreeNodeConstant*> nodes{root};
    for (int sub = 0; sub < 2; ++sub)
    {
        BlendTreeNodeConstant* inner = builder.New<BlendTreeNodeConstant>();
        inner->m_ChildCount = 3;
        // Children are named by position in the node list: the root is 0, the inner nodes 1 and 2,
        // so the first subtree's leaves are 3 to 5 and the second's 6 to 8.
        const uint32_t first = 3 + 3 * uint32_t(sub);
        inner->m_ChildIndices = builder.Array(std::vector<uint32_t>{first, first + 1, first + 2});
        Blend1dDataConstant* d = builder.New<Blend1dDataConstant>();
        d->m_ChildCount = 3;
        d->m_ChildThresholdArray = builder.Array(std::vector<float>{0, 1, 2});
        inner->m_Blend1dData = d;
        nodes.push_back(inner);
    }
    // The leaves must be appended after both inner nodes and in this order, or the indices above
    // would lead to other nodes.
    for (int leaf = 0; leaf < 6; ++leaf)
        nodes.push_back(builder.Leaf(leaf, 1.0f));
    Make(builder.Tree(nodes, nullptr), 4);
    EXPECT_EQ(CountBlendTreeActiveLeavesFromRoot(*tree), 4u);
    Evaluate(0.0f);
    // No parameters: the point is the origin, shared evenly; each subtree sits on its first leaf.
    EXPECT_EQ(output->m_OutputBlendArray[0].m_ID, 0);
    // A leaf's weight is the product along its path: 0.5 from the root times 1 within the subtree.
    EXPECT_FLOAT_EQ(output->m_OutputBlendArray[0].m_BlendValue, 0.5f);
    EXPECT_EQ(output->m_OutputBlendArray[1].m_ID, 3);
    EXPECT_EQ(output->m_OutputBlendArray[2].m_ID, -1);
}
