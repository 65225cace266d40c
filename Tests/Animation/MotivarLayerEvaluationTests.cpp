// Controller evaluation over records made by the creation functions: layer motions weighted by
// the state machine's transition, layers blended by weight and mode under their masks, and root
// motion accumulated into the avatar's transform. Nothing is allocated once the records exist.
#include <gtest/gtest.h>

#include <vector>

#include "MotivarConstantBuilder.h"
#include "MotivarAnimatorRecords.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/AnimatorRecords.h"
#include "Runtime/Animation/motivar/ControllerEvaluation.h"

using namespace motivar;

namespace
{
// A generic avatar's records with its clips bound: curve c of every clip drives the (node,
// channel) pair bindings[c].
class GenericRuntime : public MotivarAnimatorRecords
{
public:
    GenericRuntime(const ControllerConstant& controller, const AvatarConstant& avatar, const std::vector<std::vector<ClipMuscleConstant*> >& layerClips,
                   const std::vector<CurveBinding>& bindings, MotivarTestAllocator& allocator)
        : MotivarAnimatorRecords(controller, avatar, allocator), m_Controller(controller), m_Avatar(avatar), m_Allocator(allocator)
    {
        for (uint32_t layer = 0; layer < layerClips.size(); ++layer)
        {
            controllerMemory->m_LayerWeights[layer] = 1.0f;
            for (uint32_t m = 0; m < layerClips[layer].size(); ++m)
            {
                ClipMuscleConstant* clip = layerClips[layer][m];
                clips->m_Layers[layer][m].m_Constant = clip;
                ClipMemory* clipMemory = CreateClipMemory(*clip, false, nullptr, allocator);
                for (size_t c = 0; c < bindings.size() && c < clip->m_Clip->GetCurveCount(); ++c)
                    clipMemory->curveMemory->m_Bindings[c] = bindings[c];
                clipMemories->m_Layers[layer][m] = clipMemory;
                workspace->m_ControllerWorkspace->m_LayerClipOutputs[layer][m] = CreateClipOutput(*clip, allocator);
            }
        }
    }
    ~GenericRuntime()
    {
        for (uint32_t layer = 0; layer < clips->m_LayerCount; ++layer)
            for (uint32_t m = 0; m < CountLayerClips(m_Controller, layer); ++m)
            {
                DestroyClipMemory(clipMemories->m_Layers[layer][m], m_Allocator);
                DestroyClipOutput(workspace->m_ControllerWorkspace->m_LayerClipOutputs[layer][m], m_Allocator);
            }
        for (uint32_t layer = 0; layer < controllerMemory->m_HumanLayerCount; ++layer)
            DestroySkeletonMask(controllerMemory->m_LayerSkeletonMask[layer].Get(), m_Allocator);
    }

    void Evaluate(float deltaTime)
    {
        input->m_DeltaTime = deltaTime;
        EvaluateStateMachines(m_Avatar, *input, *output, *memory, *workspace, m_Controller);
        EvaluateLayers(m_Avatar, *input, *output, *memory, *workspace, m_Controller, *clips, *clipMemories);
        IntegrateRootMotion(m_Avatar, *input, *output, *memory, *workspace);
        memory->m_FirstEval = false;
    }
    const xform& Node(uint32_t i) const { return output->m_SkeletonPose->m_X[i]; }
    StateMachineOutput& MachineOutput(uint32_t i) { return *workspace->m_ControllerWorkspace->m_StateMachineOutput[i]; }


private:
    const ControllerConstant& m_Controller;
    const AvatarConstant& m_Avatar;
    MotivarTestAllocator& m_Allocator;
};

// A clip holding constant values: node 1 translation x and node 2 translation y.
ClipMuscleConstant* ConstantClip(MotivarConstantBuilder& b, float x, float y)
{
    return b.DenseClip({{x, y}, {x, y}}, 1.0f);
}
const std::vector<CurveBinding> kXYBindings = {CurveBinding{1, 0}, CurveBinding{2, 1}};
} // namespace

TEST(MotivarLayerEvaluation, TransitionBlendsBothStatesByItsBlendFactor)
{
    MotivarConstantBuilder b;
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}));
    ValueArrayConstant* parameters = b.MakeParameters({{"Go", kBoolType}});
    StateConstant* idle = b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {b.Transition(1, 1.0f, 0.0f, {b.Condition(kConditionModeIf, "Go", 0)})});
    StateConstant* run = b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 1, {});
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({idle, run})}, parameters);
    MotivarTestAllocator allocator;
    GenericRuntime runtime(*controller, *avatar, {{ConstantClip(b, 1.0f, 10.0f), ConstantClip(b, 3.0f, 20.0f)}}, kXYBindings, allocator);
    allocator.Freeze();

    runtime.Evaluate(0.1f);
    EXPECT_FLOAT_EQ(runtime.Node(1).t.x, 1.0f) << "the current state alone";
    EXPECT_FLOAT_EQ(runtime.Node(2).t.y, 10.0f);
    EXPECT_FLOAT_EQ(runtime.Node(0).t.x, 0.0f) << "an unanimated node keeps the default pose";

    runtime.controllerMemory->m_Values->m_BoolValues[0] = true;
    bool sawTransition = false;
    for (int frame = 0; frame < 8; ++frame)
    {
        runtime.Evaluate(0.1f);
        const float blend = runtime.MachineOutput(0).m_BlendFactor;
        if (!runtime.controllerMemory->m_StateMachineMemory[0]->m_InTransition)
            continue;
        sawTransition = true;
        SCOPED_TRACE(blend);
        const MotionBlendBuffers& buffers = *runtime.workspace->m_ControllerWorkspace->m_BlendBuffers;
        EXPECT_FLOAT_EQ(buffers.m_Weights[0], 1.0f - blend);
        EXPECT_FLOAT_EQ(buffers.m_Weights[1], blend);
        EXPECT_NEAR(runtime.Node(1).t.x, 1.0f + 2.0f * blend, 1e-5f);
        EXPECT_NEAR(runtime.Node(2).t.y, 10.0f + 10.0f * blend, 1e-5f);
    }
    EXPECT_TRUE(sawTransition);
}

TEST(MotivarLayerEvaluation, SecondLayerBlendsByWeightAndModeUnderItsMask)
{
    struct Case
    {
        const char* name;
        uint32_t mode;
        float weight;
        float expectedX; // node 1: layer 0 gives 1, layer 1 gives 2
    };
    const Case cases[] = {
        {"override halfway", kLayerBlendingOverride, 0.5f, 1.5f},
        {"override full", kLayerBlendingOverride, 1.0f, 2.0f},
        {"weight 0 adds nothing", kLayerBlendingOverride, 0.0f, 1.0f},
        {"additive half", kLayerBlendingAdditive, 0.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotivarConstantBuilder b;
        Skeleton* skeleton = b.MakeSkeleton({-1, 0, 1});
        AvatarConstant* avatar = b.MakeAvatar(skeleton);
        StateMachineConstant* base = b.StateMachine({b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {})});
        StateMachineConstant* upper = b.StateMachine({b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {})});
        ControllerConstant* controller = b.MakeController({b.Layer(0), b.Layer(1, c.mode)}, {base, upper});
        MotivarTestAllocator allocator;
        GenericRuntime runtime(*controller, *avatar, {{ConstantClip(b, 1.0f, 5.0f)}, {ConstantClip(b, 2.0f, 9.0f)}}, kXYBindings, allocator);
        runtime.controllerMemory->m_LayerWeights[1] = c.weight;
        // Layer 1 leaves node 2 alone.
        const SkeletonMaskElement notNode2{2, 0.0f};
        runtime.controllerMemory->m_LayerSkeletonMask[1] = CreateSkeletonMask(1, &notNode2, allocator);
        allocator.Freeze();
        runtime.Evaluate(0.1f);
        EXPECT_NEAR(runtime.Node(1).t.x, c.expectedX, 1e-6f);
        EXPECT_FLOAT_EQ(runtime.Node(2).t.y, 5.0f);
        allocator.Freeze(false);
    }
}

TEST(MotivarLayerEvaluation, LayerWithoutMotionsTakesTheDefaultPose)
{
    MotivarConstantBuilder b;
    xform root;
    root.t = float4(4.0f, 0.0f, 0.0f, 0.0f);
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0}), nullptr, -1, {root});
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(nullptr, 0, {})})});
    MotivarTestAllocator allocator;
    GenericRuntime runtime(*controller, *avatar, {{}}, {}, allocator);
    runtime.Evaluate(0.1f);
    EXPECT_FLOAT_EQ(runtime.Node(0).t.x, 4.0f);
    EXPECT_EQ(runtime.output->m_GravityWeight, 0.0f);
    EXPECT_FLOAT_EQ(runtime.memory->m_AvatarX.t.x, 4.0f) << "the first evaluation takes the default root";
}

TEST(MotivarLayerEvaluation, RootMotionIntegration)
{
    MotivarConstantBuilder b;
    Skeleton* skeleton = b.MakeSkeleton({-1, 0});
    xform start;
    start.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
    const float h = std::sqrt(0.5f);
    start.q = float4(0.0f, h, 0.0f, h); // 90 degrees about y
    struct Case
    {
        const char* name;
        int32_t rootMotionNode;
        bool firstEval;
        uint32_t node0Mask;
        float4 expected;
    };
    // The delta moves 2 forward (z) in the avatar's frame: turned 90 degrees about y, that is +x.
    const Case cases[] = {
        {"root-motion node accumulates the delta", 1, false, 0, float4(3.0f, 0.0f, 0.0f, 0.0f)},
        {"no root-motion node, root not animated, keeps the transform", -1, false, 0, float4(1.0f, 0.0f, 0.0f, 0.0f)},
        {"no root-motion node, first evaluation takes the default root", -1, true, 0, float4(0.0f, 0.0f, 0.0f, 0.0f)},
        {"no root-motion node, animated root takes the output root", -1, false, 1u << 12, float4(7.0f, 0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AvatarConstant* avatar = b.MakeAvatar(skeleton, nullptr, c.rootMotionNode);
        MotivarTestAllocator allocator;
        AvatarInput* input = CreateAvatarInput(*avatar, allocator);
        AvatarOutput* output = CreateAvatarOutput(*avatar, allocator);
        AvatarMemory* memory = CreateAvatarMemory(*avatar, allocator);
        AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
        workspace->m_ChannelMasks[0] = c.node0Mask;
        workspace->m_ChannelMasks[1] = 0;
        memory->m_AvatarX = start;
        memory->m_FirstEval = c.firstEval;
        output->m_DX.t = float4(0.0f, 0.0f, 2.0f, 0.0f);
        output->m_SkeletonPose->m_X[0].t = float4(7.0f, 0.0f, 0.0f, 0.0f);
        IntegrateRootMotion(*avatar, *input, *output, *memory, *workspace);
        EXPECT_NEAR(memory->m_AvatarX.t.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(memory->m_AvatarX.t.z, c.expected.z, 1e-5f);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarInput(input, allocator);
    }
}

TEST(MotivarLayerEvaluation, GenericCurvesFillOnlyTheirLanes)
{
    MotivarConstantBuilder b;
    xform defaults[2];
    defaults[1].t = float4(1.0f, 2.0f, 3.0f, 0.0f);
    defaults[1].s = float4(2.0f, 2.0f, 2.0f, 1.0f);
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0}), nullptr, -1, {defaults[0], defaults[1]});
    // Curves: node 1 translation y, node 1 scale y (lane 9), and one on an unbound node.
    ClipMuscleConstant* clip = b.DenseClip({{5.0f, 4.0f, 8.0f}, {5.0f, 4.0f, 8.0f}}, 1.0f);
    MotivarTestAllocator allocator;
    ClipOutput* output = CreateClipOutput(*clip, allocator);
    ClipMemory* memory = CreateClipMemory(*clip, false, nullptr, allocator);
    memory->curveMemory->m_Bindings[0] = CurveBinding{1, 1};
    memory->curveMemory->m_Bindings[1] = CurveBinding{1, 9};
    ClipInput input;
    SampleClipValues(*clip, input, *output, *memory);
    SkeletonPose* pose = CreateSkeletonPose(2u, allocator);
    uint32_t masks[2] = {0, 0};
    ApplyGenericClipToSkeleton(*avatar, *pose, *avatar->m_DefaultPose, masks, *clip, *output, *memory);
    const xform& x = pose->m_X[1];
    EXPECT_EQ(x.t.x, 1.0f);
    EXPECT_EQ(x.t.y, 5.0f);
    EXPECT_EQ(x.t.z, 3.0f);
    EXPECT_EQ(x.s.x, 2.0f);
    EXPECT_EQ(x.s.y, 4.0f);
    EXPECT_EQ(masks[1], (1u << 1) | (1u << 13) | (1u << 9) | (1u << 21) | (1u << 25));
    EXPECT_EQ(masks[0], 0u);
    DestroySkeletonPose(pose, allocator);
    DestroyClipMemory(memory, allocator);
    DestroyClipOutput(output, allocator);
}
