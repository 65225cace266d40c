// Controller evaluation over records made by the creation functions: layer motions weighted by
// the state machine's transition, layers blended by weight and mode under their masks, and root
// motion accumulated into the avatar's transform. Nothing is allocated once the records exist.
#include <gtest/gtest.h>

#include <cmath>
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
    // The base class makes the records shared by all layers; this constructor adds what depends on
    // the clips. A clip has the same layer and index m in the clip table, the clip memories and
    // the layer outputs, and evaluation relies on that match. The controller, avatar and allocator
    // are kept by reference, so they have to outlive this object; the tests declare the allocator
    // first for that reason.
    GenericRuntime(const ControllerConstant& controller, const AvatarConstant& avatar, const std::vector<std::vector<ClipMuscleConstant*> >& layerClips,
                   const std::vector<CurveBinding>& bindings, MotivarTestAllocator& allocator)
        : MotivarAnimatorRecords(controller, avatar, allocator), m_Controller(controller), m_Avatar(avatar), m_Allocator(allocator)
    {
        for (uint32_t layer = 0; layer < layerClips.size(); ++layer)
        {
            // Each listed layer starts at full weight, so a test has to lower a weight itself to
            // see partial blending.
            controllerMemory->m_LayerWeights[layer] = 1.0f;
            for (uint32_t m = 0; m < layerClips[layer].size(); ++m)
            {
                ClipMuscleConstant* clip = layerClips[layer][m];
                clips->m_Layers[layer][m].m_Constant = clip;
                ClipMemory* clipMemory = CreateClipMemory(*clip, false, nullptr, allocator);
                // Stops at the shorter of the two lists: a clip with fewer curves than bindings is
                // not overrun, and curves beyond the bindings keep the binding their memory was
                // created with.
                for (size_t c = 0; c < bindings.size() && c < clip->m_Clip->GetCurveCount(); ++c)
                    clipMemory->curveMemory->m_Bindings[c] = bindings[c];
                clipMemories->m_Layers[layer][m] = clipMemory;
                workspace->m_ControllerWorkspace->m_LayerClipOutputs[layer][m] = CreateClipOutput(*clip, allocator);
            }
        }
    }
    // A derived destructor runs before its base's, so the tables read here still exist. The loops
    // cover the clip count that the controller gives for each layer, so the constructor has to be
    // handed just as many clips per layer. Skeleton masks that a test stores in the controller
    // memory are destroyed here too and must come from the same allocator.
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

    // The order matters. The state machines first settle states and blend factors, the layers then
    // weight their motions by them and write the pose and root delta, and the integration applies
    // that delta to the avatar's transform. The first-evaluation flag is cleared last because the
    // integration still reads it.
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
    // Both frames hold the same values, so the sample does not depend on the time a state has
    // reached, and expected results follow from the weights alone.
    return b.DenseClip({{x, y}, {x, y}}, 1.0f);
}
// The second number is a lane of the node's transform: 0 to 2 are translation x, y and z. Later
// tests use 5 for rotation y and 9 for scale y.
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
    // Both states' clips belong to layer 0: leaf 0 of the idle state gives (1, 10) and that of the
    // run state (3, 20).
    GenericRuntime runtime(*controller, *avatar, {{ConstantClip(b, 1.0f, 10.0f), ConstantClip(b, 3.0f, 20.0f)}}, kXYBindings, allocator);
    allocator.Freeze();

    runtime.Evaluate(0.1f);
    EXPECT_FLOAT_EQ(runtime.Node(1).t.x, 1.0f) << "the current state alone";
    EXPECT_FLOAT_EQ(runtime.Node(2).t.y, 10.0f);
    EXPECT_FLOAT_EQ(runtime.Node(0).t.x, 0.0f) << "an unanimated node keeps the default pose";

    // Set straight in the controller memory, where the single bool parameter has index 0. The
    // transition's condition reads it on the next evaluation.
    runtime.controllerMemory->m_Values->m_BoolValues[0] = true;
    bool sawTransition = false;
    for (int frame = 0; frame < 8; ++frame)
    {
        runtime.Evaluate(0.1f);
        const float blend = runtime.MachineOutput(0).m_BlendFactor;
        // The weight formulas below hold during a transition, so other frames are skipped. Since
        // that could skip all eight, sawTransition is checked after the loop.
        if (!runtime.controllerMemory->m_StateMachineMemory[0]->m_InTransition)
            continue;
        sawTransition = true;
        SCOPED_TRACE(blend);
        const MotionBlendBuffers& buffers = *runtime.workspace->m_ControllerWorkspace->m_BlendBuffers;
        EXPECT_FLOAT_EQ(buffers.m_Weights[0], 1.0f - blend);
        EXPECT_FLOAT_EQ(buffers.m_Weights[1], blend);
        // A linear blend from 1 to 3 and from 10 to 20: at a blend factor of 0.25, node 1 is at
        // 1.5 and node 2 at 12.5.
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
    // Override moves from layer 0's value towards layer 1's: 1 + (2 - 1) x 0.5 = 1.5. Additive
    // puts the weighted value on top: 1 + 2 x 0.5 = 2. Taking the same weight of 0.5 in both modes
    // is what tells them apart.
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
        // Weight 0 for node 2 keeps layer 1's value of 9 out, so layer 0's 5 has to survive in
        // both modes and at full weight. The mask is created before the freeze because it comes
        // from the same allocator, and the runtime's destructor frees it.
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
    // The state has no blend tree, so there is no clip to sample and the pose has to come from the
    // avatar's default pose, whose root is at x = 4.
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
    // Each case calls the integration alone on records filled by hand. The node 0 pose at x = 7,
    // the delta of 2 along z and the start at x = 1 all differ, so the resulting x shows which
    // source was used.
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
        // The records are made anew for each case and freed in the reverse order of their
        // creation, so no state passes from one case to the next.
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
    // Curve 2 is left without a binding. Its value of 8 must not reach any transform, and the mask
    // of node 0 has to stay 0.
    memory->curveMemory->m_Bindings[0] = CurveBinding{1, 1};
    memory->curveMemory->m_Bindings[1] = CurveBinding{1, 9};
    ClipInput input;
    // Sampling puts the curve values into the output, and the call that applies them to the
    // skeleton reads them there, so it has to come first.
    SampleClipValues(*clip, input, *output, *memory);
    SkeletonPose* pose = CreateSkeletonPose(2u, allocator);
    uint32_t masks[2] = {0, 0};
    // The two null arguments are the start and stop poses, which are not wanted here. The masks
    // start at 0, so the bits found afterwards stem from this call.
    ApplyGenericClipToSkeleton(*avatar, *pose, *avatar->m_DefaultPose, masks, *clip, *output, *memory, nullptr, nullptr);
    const xform& x = pose->m_X[1];
    EXPECT_EQ(x.t.x, 1.0f);
    EXPECT_EQ(x.t.y, 5.0f);
    EXPECT_EQ(x.t.z, 3.0f);
    EXPECT_EQ(x.s.x, 2.0f);
    EXPECT_EQ(x.s.y, 4.0f);
    // Lane 1 sets bits 1 and 13, lane 9 sets bits 9 and 21. Bit 25 comes with a scale curve: in
    // the looping test node 2 has a scale curve alone and carries this bit too.
    EXPECT_EQ(masks[1], (1u << 1) | (1u << 13) | (1u << 9) | (1u << 21) | (1u << 25));
    EXPECT_EQ(masks[0], 0u);
    DestroySkeletonPose(pose, allocator);
    DestroyClipMemory(memory, allocator);
    DestroyClipOutput(output, allocator);
}

namespace
{
// A turn of angle radians about y with a translation.
xform YawAt(float angle, float x, float y, float z)
{
    xform r;
    r.t = float4(x, y, z, 0.0f);
    r.q = float4(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
    return r;
}

// Rotations equal up to sign.
void ExpectSameRotation(const float4& actual, const float4& expected)
{
    // For unit quaternions this is the cosine of half the angle between the rotations, so its size
    // is 1 when they agree. The cosine is flat there: a tolerance of 1e-5 still lets an angle of
    // about 0.009 radians pass.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

// One end of the loop (or its current frame): the values a looping clip's curves give there.
struct LoopFrame
{
    float hipsX;   // node 1 translation x
    float hipsQY;  // node 1 rotation y before normalisation (w stays 1 from the default pose)
    float childSY; // node 2 scale y
    float rootX;   // node 0 translation x
};
} // namespace

// A looping clip also builds its start and stop poses from its curves' start and stop values,
// completes them from the default pose and, under a root-motion node, places node 0 at the clip's
// start and stop motion frames while the root-motion node keeps its place in the world.
TEST(MotivarLayerEvaluation, LoopingClipBuildsItsStartAndStopPoses)
{
    // The cases separate three conditions: whether the clip loops, whether node 0 has to move to
    // the motion frame, and whether the clip has start and stop values. Without those values the
    // start and stop poses are expected to equal the current one.
    struct Case
    {
        const char* name;
        bool loop;
        int32_t rootMotionNode;
        bool withDeltas;
    };
    const Case cases[] = {
        {"looping under a root-motion node", true, 1, true},
        {"looping without a root-motion node", true, -1, true},
        {"looping without start and stop values keeps the current ones", true, -1, false},
        {"not looping leaves both poses alone", false, 1, true},
    };
    const float kPi = 3.14159265f;
    // The values for the current time, the start and the stop differ in each field, so a pose
    // built from the wrong set fails. The motion frames differ in the same way.
    const LoopFrame now{5.0f, 0.6f, 4.0f, 9.0f}, start{1.0f, 0.0f, 3.0f, 8.0f}, stop{7.0f, 1.0f, 6.0f, 10.0f};
    const xform motionNow = YawAt(kPi * 0.5f, 0.0f, 0.0f, 2.0f), motionStart = YawAt(0.25f, 1.0f, 0.0f, 0.0f),
                motionStop = YawAt(kPi, 0.0f, 0.0f, 4.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotivarConstantBuilder b;
        std::vector<xform> defaults(3);
        defaults[0].t = float4(0.5f, 0.0f, 0.0f, 0.0f);
        defaults[1].t = float4(1.0f, 2.0f, 3.0f, 0.0f);
        defaults[2].t = float4(0.0f, 1.0f, 0.0f, 0.0f);
        defaults[2].s = float4(2.0f, 2.0f, 2.0f, 1.0f);
        AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}), nullptr, c.rootMotionNode, defaults);
        const std::vector<float> frame = {now.hipsX, now.hipsQY, now.childSY, now.rootX};
        ClipMuscleConstant* clip = b.DenseClip({frame, frame}, 1.0f);
        clip->m_LoopBlend = c.loop;
        if (c.withDeltas)
        {
            // One start and stop pair per curve, in curve order. The bindings set further down
            // follow the same order, so pair 1, for instance, is the rotation of node 1.
            const std::vector<ValueDelta> deltas = {
                {start.hipsX, stop.hipsX}, {start.hipsQY, stop.hipsQY}, {start.childSY, stop.childSY}, {start.rootX, stop.rootX}};
            clip->m_ValueArrayDelta = b.Array(deltas);
            clip->m_ValueArrayDeltaCount = uint32_t(deltas.size());
        }
        MotivarTestAllocator allocator;
        ClipOutput* output = CreateClipOutput(*clip, allocator);
        ClipMemory* memory = CreateClipMemory(*clip, false, nullptr, allocator);
        memory->curveMemory->m_Bindings[0] = CurveBinding{1, 0};
        memory->curveMemory->m_Bindings[1] = CurveBinding{1, 5};
        memory->curveMemory->m_Bindings[2] = CurveBinding{2, 9};
        memory->curveMemory->m_Bindings[3] = CurveBinding{0, 0};
        ClipInput input;
        SampleClipValues(*clip, input, *output, *memory);
        // Written by hand after sampling, so that the frames do not depend on a root curve. Node 0
        // is later expected at exactly these transforms.
        output->motionX = motionNow;
        output->motionStartX = motionStart;
        output->motionStopX = motionStop;

        SkeletonPose* poses[3] = {CreateSkeletonPose(3u, allocator), CreateSkeletonPose(3u, allocator), CreateSkeletonPose(3u, allocator)};
        // Stale lanes of an earlier clip: every one must be overwritten or completed.
        for (SkeletonPose* pose : poses)
            for (uint32_t i = 0; i < 3; ++i)
                pose->m_X[i] = YawAt(1.0f, 42.0f, 42.0f, 42.0f);
        uint32_t masks[3] = {0, 0, 0};
        ApplyGenericClipToSkeleton(*avatar, *poses[0], *avatar->m_DefaultPose, masks, *clip, *output, *memory, poses[1], poses[2]);

        const LoopFrame& startValues = c.withDeltas ? start : now;
        const LoopFrame& stopValues = c.withDeltas ? stop : now;
        const LoopFrame* frames[3] = {&now, &startValues, &stopValues};
        const xform* motions[3] = {&motionNow, &motionStart, &motionStop};
        const char* names[3] = {"current", "start", "stop"};
        for (int p = 0; p < 3; ++p)
        {
            SCOPED_TRACE(names[p]);
            const SkeletonPose& pose = *poses[p];
            if (p > 0 && !c.loop)
            {
                for (uint32_t i = 0; i < 3; ++i)
                    EXPECT_EQ(pose.m_X[i].t.x, 42.0f);
                continue;
            }
            const LoopFrame& v = *frames[p];
            // The hips as the curves give them, in node 0's frame.
            const float hipsTurn = 2.0f * std::atan2(v.hipsQY, 1.0f);
            float hipsX = v.hipsX, hipsZ = 3.0f, turn = hipsTurn;
            if (c.rootMotionNode == 1)
            {
                // Node 0 is not animated under a root-motion node, so the hips sit at the default
                // root plus their local translation; node 0 then moves to the motion frame and the
                // hips are expressed relative to it again.
                const xform& m = *motions[p];
                const float mTurn = 2.0f * std::atan2(m.q.y, m.q.w);
                // The hips' offset from the motion frame, still in world axes; the next two lines
                // turn it back by the frame's yaw. For the current pose the offset is x = 0.5 + 5
                // - 0 = 5.5 and z = 3 - 2 = 1, and undoing a quarter turn gives hips at x = -1 and
                // z = 5.5. The root curve's 9 must not enter here.
                const float gx = defaults[0].t.x + v.hipsX - m.t.x, gz = 3.0f - m.t.z;
                hipsX = std::cos(mTurn) * gx - std::sin(mTurn) * gz;
                hipsZ = std::sin(mTurn) * gx + std::cos(mTurn) * gz;
                // Turns about the same axis simply subtract, so the hips keep their heading in the
                // world while node 0 takes the frame's.
                turn = hipsTurn - mTurn;
                EXPECT_NEAR(pose.m_X[0].t.x, m.t.x, 1e-5f);
                EXPECT_NEAR(pose.m_X[0].t.z, m.t.z, 1e-5f);
                ExpectSameRotation(pose.m_X[0].q, m.q);
            }
            else
            {
                EXPECT_FLOAT_EQ(pose.m_X[0].t.x, v.rootX);
                EXPECT_FLOAT_EQ(pose.m_X[0].t.y, 0.0f) << "the default pose completes node 0";
                ExpectSameRotation(pose.m_X[0].q, float4(0.0f, 0.0f, 0.0f, 1.0f));
            }
            EXPECT_NEAR(pose.m_X[1].t.x, hipsX, 1e-5f);
            // Height is unchanged in each case: the frames lie at y = 0 and turn about y alone, so
            // the default of 2 stays.
            EXPECT_NEAR(pose.m_X[1].t.y, 2.0f, 1e-5f);
            EXPECT_NEAR(pose.m_X[1].t.z, hipsZ, 1e-5f);
            ExpectSameRotation(pose.m_X[1].q, float4(0.0f, std::sin(turn * 0.5f), 0.0f, std::cos(turn * 0.5f)));
            EXPECT_FLOAT_EQ(pose.m_X[1].s.x, 1.0f);
            EXPECT_FLOAT_EQ(pose.m_X[2].t.y, 1.0f);
            EXPECT_FLOAT_EQ(pose.m_X[2].s.x, 2.0f);
            // Node 2 is relative to node 1, whose place in the world does not change, so its local
            // transform is the same with and without a root-motion node.
            EXPECT_FLOAT_EQ(pose.m_X[2].s.y, v.childSY);
            ExpectSameRotation(pose.m_X[2].q, float4(0.0f, 0.0f, 0.0f, 1.0f));
        }
        // Node 0's lanes are dropped under a root-motion node; the animated bits stay.
        EXPECT_EQ(masks[0] & 0x7F7u, c.rootMotionNode == 1 ? 0u : 1u);
        EXPECT_EQ(masks[2], (1u << 9) | (1u << 21) | (1u << 25));
        for (int p = 2; p >= 0; --p)
            DestroySkeletonPose(poses[p], allocator);
        DestroyClipMemory(memory, allocator);
        DestroyClipOutput(output, allocator);
    }
}

// A layer playing a looping clip leaves the loop's start and stop poses in the avatar workspace's
// spare poses, beside the layer pose, and they do not leak into the evaluated pose.
TEST(MotivarLayerEvaluation, LayerKeepsTheLoopEndsOfItsClip)
{
    MotivarConstantBuilder b;
    std::vector<xform> defaults(3);
    // No curve drives this lane, so 6 can reach the start and stop poses through the default pose
    // alone.
    defaults[2].t = float4(6.0f, 0.0f, 0.0f, 0.0f);
    AvatarConstant* avatar = b.MakeAvatar(b.MakeSkeleton({-1, 0, 1}), nullptr, -1, defaults);
    ClipMuscleConstant* clip = ConstantClip(b, 1.5f, 10.0f);
    clip->m_LoopBlend = true;
    // The current values are 1.5 and 10, and 10 lies outside the range 11 to 12. If either end of
    // the loop were mixed into the evaluated pose, node 2 would move away from 10.
    const std::vector<ValueDelta> deltas = {{1.0f, 2.0f}, {11.0f, 12.0f}};
    clip->m_ValueArrayDelta = b.Array(deltas);
    clip->m_ValueArrayDeltaCount = 2;
    ControllerConstant* controller = b.MakeController({b.Layer(0)}, {b.StateMachine({b.State(b.Tree({b.Leaf(0, 1.0f)}, nullptr), 0, {})})});
    MotivarTestAllocator allocator;
    GenericRuntime runtime(*controller, *avatar, {{clip}}, kXYBindings, allocator);
    allocator.Freeze();
    runtime.Evaluate(0.1f);

    EXPECT_FLOAT_EQ(runtime.Node(1).t.x, 1.5f);
    EXPECT_FLOAT_EQ(runtime.Node(2).t.y, 10.0f);
    // Entry 0 of the spare poses is the layer pose, 1 is the loop's start and 2 its stop. They are
    // read after the whole evaluation, so the later steps must not have overwritten them.
    const SkeletonPose& startPose = *runtime.workspace->m_BodySkeletonPose[1];
    const SkeletonPose& stopPose = *runtime.workspace->m_BodySkeletonPose[2];
    EXPECT_FLOAT_EQ(startPose.m_X[1].t.x, 1.0f);
    EXPECT_FLOAT_EQ(startPose.m_X[2].t.y, 11.0f);
    EXPECT_FLOAT_EQ(stopPose.m_X[1].t.x, 2.0f);
    EXPECT_FLOAT_EQ(stopPose.m_X[2].t.y, 12.0f);
    EXPECT_FLOAT_EQ(startPose.m_X[2].t.x, 6.0f) << "unwritten lanes come from the default pose";
    EXPECT_FLOAT_EQ(stopPose.m_X[2].t.x, 6.0f);
    EXPECT_FLOAT_EQ(stopPose.m_X[2].q.w, 1.0f);
}
