// An Animator's runtime records made from its avatar and controller constants: shapes read from the
// constants, initial values, the leaf capacity, packing into one block, and every block given back.
#include <gtest/gtest.h>

#include "MotivarConstantBuilder.h"
#include "MotivarAnimatorRecords.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"

using namespace motivar;

namespace
{
// The comparison is exact, with no tolerance, so it suits only transforms that were set to the
// identity, not computed ones. A quaternion with w at -1 is the same rotation but fails here.
bool IsIdentity(const xform& x)
{
    return x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.q.x == 0 && x.q.y == 0 && x.q.z == 0 && x.q.w == 1 && x.s.x == 1 && x.s.y == 1 && x.s.z == 1;
}

typedef MotivarAnimatorRecords Records;
} // namespace

TEST(MotivarRecordCreation, OneLayerWithoutParametersHasNoAdditionalArray)
{
    MotivarConstantBuilder b;
    // The three entries give three nodes, and every pose and mask count of 3 below follows from
    // them.
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}));
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {})})});
    // Declared outside the inner scope so that the records are gone before its destructor runs;
    // that destructor fails the test if a block is still live.
    MotivarTestAllocator allocator;
    {
        Records r(*controller, *avatar, allocator);
        EXPECT_EQ(r.controllerMemory->m_HumanLayerCount, 1u);
        EXPECT_EQ(r.controllerMemory->m_StateMachineCount, 1u);
        EXPECT_EQ(r.controllerMemory->m_AdditionalCount, 0u);
        // With no parameters the count is 0 and the array stays null, so code must go by the count
        // before it indexes.
        EXPECT_TRUE(r.controllerMemory->m_IsAdditionalArray.IsNull());
        // A new layer weight is 0, not 1; nothing in creation raises it.
        EXPECT_EQ(r.controllerMemory->m_LayerWeights[0], 0.0f);
        EXPECT_TRUE(r.controllerMemory->m_LayerSkeletonMask[0].IsNull());
        ASSERT_TRUE(r.controllerMemory->m_StateMachineMemory[0]);

        // The array holds one blending state per layer, and its poses are sized from the avatar's
        // skeleton.
        const BlendingState& blending = r.controllerMemory->m_InteruptedTransitionsBlendingStateArray[0];
        EXPECT_EQ(blending.data.m_SkeletonPoseMaskCount, 3u);
        EXPECT_EQ(blending.m_SkeletonPose->m_Count, 3u);
        EXPECT_TRUE(IsIdentity(blending.m_DX) && IsIdentity(blending.m_TargetX) && IsIdentity(blending.m_PrevLeftFootX) && IsIdentity(blending.m_PrevRightFootX));
        EXPECT_FALSE(blending.m_Pose.IsNull());
        // The pose above exists for any avatar, while this constant is tied to the controller's
        // parameters and stays null when there are none.
        EXPECT_TRUE(blending.m_AdditionalValueConstant.IsNull());

        // Records outside the block.
        EXPECT_EQ(r.input->m_TargetIndex, -1);
        EXPECT_EQ(r.input->m_PivotCorrectionFactor, 1.0f);
        EXPECT_TRUE(r.memory->m_FirstEval);
        EXPECT_EQ(r.output->m_SkeletonPose->m_Count, 3u);
        for (SkeletonPose* pose : r.workspace->m_BodySkeletonPose)
            ASSERT_TRUE(pose && pose->m_Count == 3u);
        for (SkeletonPose* pose : r.workspace->m_HumanSkeletonPose)
            EXPECT_EQ(pose, nullptr) << "a generic avatar has no human poses";
        // The only state has a single leaf, yet room is made for two motions, the lower bound of
        // the capacity.
        EXPECT_EQ(r.workspace->m_ControllerWorkspace->m_BlendBuffers->m_Capacity, 2u);
        EXPECT_EQ(r.clips->m_LayerCount, 1u);
    }
}

TEST(MotivarRecordCreation, ParametersTakeTheControllerDefaults)
{
    MotivarConstantBuilder b;
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1}));
    // Each type has its own value array, so all three parameters sit at index 0 of their arrays
    // although they are declared in a row.
    ValueArrayConstant* parameters = b.MakeParameters({{"Speed", kFloatType}, {"Go", kBoolType}, {"Lane", kIntType}});
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(nullptr, 0, {})})}, parameters);
    // The defaults have to be written before the records are made, because creation is what copies
    // them into the controller memory.
    controller->m_DefaultValues->m_FloatValues[0] = 2.5f;
    controller->m_DefaultValues->m_BoolValues[0] = true;
    controller->m_DefaultValues->m_IntValues[0] = 7;
    MotivarTestAllocator allocator;
    Records r(*controller, *avatar, allocator);
    const ValueArray& values = *r.controllerMemory->m_Values;
    EXPECT_EQ(values.m_FloatValues[0], 2.5f);
    EXPECT_TRUE(values.m_BoolValues[0]);
    EXPECT_EQ(values.m_IntValues[0], 7);
    // This count runs across the types: one float, one bool and one int make 3, and the flag array
    // is indexed the same way.
    EXPECT_EQ(r.controllerMemory->m_AdditionalCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(r.controllerMemory->m_IsAdditionalArray[i]);
    EXPECT_EQ(r.controllerMemory->m_InteruptedTransitionsBlendingStateArray[0].m_AdditionalValueCount, 3u);
    // The workspace has a value array of its own, shaped by the same parameters, so one float is
    // expected here too.
    EXPECT_EQ(r.workspace->m_ControllerWorkspace->m_Values->m_FloatCount, 1u);
}

TEST(MotivarRecordCreation, LeafCapacityAndClipCountsFollowTheStates)
{
    MotivarConstantBuilder b;
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0}));
    // Layer 0: a 1D tree of three clips (two weighted at once) and a single clip: 4 clips, c = 4.
    // Layer 1: a machine without states: no clips.
    StateMachineConstant* locomotion =
        b.StateMachine({b.State(b.Make1dTree("Speed", {0, 1, 2}, {1, 1, 1}), 0, {}), b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 3, {})});
    // A machine without states is a legal layer, and it must add nothing to the clip counts or to
    // the capacity.
    StateMachineConstant* empty = b.StateMachine({});
    ControllerConstant* controller = b.MakeController({b.Layer(0), b.Layer(1)}, {locomotion, empty});
    // The tree's three clips and the single clip of the second state add up to 4.
    EXPECT_EQ(CountLayerClips(*controller, 0), 4u);
    EXPECT_EQ(CountLayerClips(*controller, 1), 0u);
    EXPECT_EQ(ComputeMotionCapacity(*controller), 4u);

    // A state may have a null tree. It brings no leaf, so the capacity falls back to its minimum.
    ControllerConstant* treeless = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(nullptr, 0, {})})});
    EXPECT_EQ(ComputeMotionCapacity(*treeless), 2u) << "at least two motions";

    MotivarTestAllocator allocator;
    Records r(*controller, *avatar, allocator);
    ControllerWorkspace& workspace = *r.workspace->m_ControllerWorkspace;
    EXPECT_EQ(workspace.m_BlendBuffers->m_Capacity, 4u);
    // Every slot up to the capacity is ready for use: a pose of the avatar's two nodes, an
    // identity root motion and a weight of 0.
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(workspace.m_BlendBuffers->m_SkeletonPoses[i]->m_Count, 2u);
        EXPECT_TRUE(IsIdentity(workspace.m_BlendBuffers->m_DX[i]));
        EXPECT_EQ(workspace.m_BlendBuffers->m_Weights[i], 0.0f);
    }
    // A fatal check, since the next lines index into this row.
    ASSERT_NE(r.clips->m_Layers[0], nullptr);
    // Index 3 is the last of layer 0's 4 clips. The three tables have a row of that length, and
    // its entries start as null.
    EXPECT_EQ(r.clips->m_Layers[0][3].m_Constant, nullptr);
    EXPECT_EQ(r.clipMemories->m_Layers[0][3], nullptr);
    EXPECT_EQ(workspace.m_LayerClipOutputs[0][3], nullptr);
    // A layer with no clips gets a null row, not an empty one, so a loop over the rows must be
    // bounded by the layer's clip count.
    EXPECT_EQ(r.clips->m_Layers[1], nullptr);
    EXPECT_EQ(r.clipMemories->m_Layers[1], nullptr);
    EXPECT_EQ(workspace.m_LayerClipOutputs[1], nullptr);
    // The machine's output is made even without states, so evaluation has somewhere to publish an
    // empty result.
    EXPECT_NE(workspace.m_StateMachineOutput[1], nullptr);
}

TEST(MotivarRecordCreation, HumanoidAvatarGetsHumanPoses)
{
    MotivarConstantBuilder b;
    Human* human = b.MakeHuman();
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1, 2}), human);
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(nullptr, 0, {})})});
    MotivarTestAllocator allocator;
    Records r(*controller, *avatar, allocator);
    // Human poses take their node count from the human's own skeleton, while the body poses below
    // take theirs from the avatar's four nodes.
    for (SkeletonPose* pose : r.workspace->m_HumanSkeletonPose)
        ASSERT_TRUE(pose && pose->m_Count == human->m_Skeleton->m_Count);
    EXPECT_EQ(r.workspace->m_BodySkeletonPose[0]->m_Count, 4u);
}

TEST(MotivarRecordCreation, CreatedTreePacksIntoOneBlock)
{
    MotivarConstantBuilder b;
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}));
    ValueArrayConstant* parameters = b.MakeParameters({{"Speed", kFloatType}});
    // Both layers name state machine 0, so there are two blending states but one state machine
    // memory.
    ControllerConstant* controller =
        b.MakeController({b.Layer(0), b.Layer(0)}, {b.StateMachine({b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {})})}, parameters);
    controller->m_DefaultValues->m_FloatValues[0] = 0.75f;
    MotivarTestAllocator allocator;
    AvatarMemory* root = CreateAvatarMemory(*avatar, allocator);
    ControllerMemory* tree = CreateControllerMemory(*controller, *avatar, allocator);
    // Packing follows this pointer, so the controller tree has to be attached before the call for
    // the block to hold it.
    root->m_ControllerMemory = tree;
    uint32_t size = 0;
    AvatarMemory* block = PackAvatarMemory(*root, allocator, size);
    // The root goes before the block is read, so the checks below can't lean on it. It doesn't
    // take the attached controller tree along; that is destroyed on its own further down.
    DestroyAvatarMemory(root, allocator);
    ASSERT_NE(block, nullptr);
    const char* begin = reinterpret_cast<const char*>(block);
    // A half-open range: the byte at begin + size is already outside the block.
    auto inside = [&](const void* p) { return p >= begin && static_cast<const char*>(p) < begin + size; };

    const ControllerMemory& packed = *block->m_ControllerMemory;
    EXPECT_TRUE(inside(&packed));
    EXPECT_EQ(packed.m_HumanLayerCount, 2u);
    EXPECT_EQ(packed.m_Values->m_FloatValues[0], 0.75f);
    // Equal values alone would not show a deep copy, so the address is checked as well: a pointer
    // left aimed at the source tree would fail here.
    EXPECT_TRUE(inside(packed.m_Values->m_FloatValues.Get()));
    // The second element is taken to show that nested pointers are carried over for later array
    // entries and not just for the first.
    const BlendingState& second = packed.m_InteruptedTransitionsBlendingStateArray[1];
    EXPECT_TRUE(inside(second.m_SkeletonPose->m_X.Get()));
    EXPECT_EQ(second.m_SkeletonPose->m_Count, 3u);
    EXPECT_TRUE(inside(packed.m_StateMachineMemory[0].Get()));
    DestroyControllerMemory(tree, allocator);
    // One call gives back everything, since the packed records have no blocks of their own. The
    // destroy functions are for trees made piece by piece.
    allocator.Deallocate(block);
}

TEST(MotivarRecordCreation, DestroyFunctionsAcceptNull)
{
    MotivarTestAllocator allocator;
    DestroyAvatarInput(nullptr, allocator);
    DestroyAvatarOutput(nullptr, allocator);
    DestroyAvatarMemory(nullptr, allocator);
    DestroyAvatarWorkspace(nullptr, allocator);
    DestroyControllerMemory(nullptr, allocator);
    DestroyControllerWorkspace(nullptr, allocator);
    DestroyMotionBlendBuffers(nullptr, allocator);
    DestroyAnimatorClipTable(nullptr, allocator);
    DestroyAnimatorClipMemoryTable(nullptr, allocator);
    // Null must be a plain no-op, so that teardown code can call these for records that were never
    // created.
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}
