// End to end: constants from the builder -> records -> state machine -> blend tree -> generic clip
// evaluation -> pose blend, for a two-state controller on a three-node skeleton, evaluated on the
// packed avatar memory block with nothing allocated after creation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/ClipEvaluation.h"
#include "Runtime/Animation/motivar/PoseBlend.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"
#include "Runtime/Animation/motivar/StateMachine.h"

using namespace motivar;

namespace
{
// Plays a small controller step by step, as an animator would, and checks the resulting poses and
// root motion. TwoStateController holds the constants, which stay fixed, and ControllerRuntime
// holds what changes. Step reads the parameters from the packed block, advances the state machine,
// samples the clips of the active states, blends their poses and adds the root motion back into
// the block. Tests set parameters before Step and read poses after it. The controller and
// allocator must outlive the runtime, which keeps references to both.
const uint32_t kLeafCapacity = 2;
const int kMotionCount = 3;

// The controller of the test: state 0 "Locomotion" blends a slow and a fast loop by "Speed";
// "Go" sends it to state 1 "Wave" (one clip, not looping), which returns at exit time 0.9.
class TwoStateController
{
public:
    TwoStateController()
    {
        skeleton = builder.MakeSkeleton({-1, 0, 1});
        // Slots are counted per type, so "Speed" is float value 0 and "Go" is bool value 0; the
        // tests write them by those indices.
        parameters = builder.MakeParameters({{"Speed", kFloatType}, {"Go", kBoolType}});
        // Curves: node 1 translation x, node 2 translation y, then the seven motion curves.
        auto clip = [&](float x0, float x1, float y0, float y1, float forward, bool loop) {
            // Two frames at one sample per second, so the values run from the first row to the
            // second over one second. The motion curves start at zero and reach forward.
            ClipMuscleConstant* c = builder.DenseClip({{x0, y0, 0, 0, 0, 0, 0, 0, 1}, {x1, y1, forward, 0, 0, 0, 0, 0, 1}}, 1.0f);
            // Curves 0 and 1 belong to the nodes, so the seven motion slots map to curves 2 to 8.
            for (int i = 0; i < 7; ++i)
                c->m_IndexArray[kMotionSlot + i] = 2 + i;
            // Must equal the forward value of the last frame, so that the stop position and the
            // motion curves agree.
            c->m_MotionStopX.t = float4(forward, 0, 0, 0);
            c->m_LoopBlend = loop;
            return c;
        };
        // The position in this array is the motion index that the states refer to: locomotion uses
        // 0 and 1, the wave 2.
        clips[0] = clip(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, true);  // slow
        clips[1] = clip(0.0f, 3.0f, 1.0f, 1.0f, 3.0f, true);  // fast
        clips[2] = clip(-1.0f, -1.0f, 0.0f, 2.0f, 0.0f, false); // wave
        StateConstant* locomotion = builder.State(builder.Make1dTree("Speed", {0, 1}, {1.0f, 1.0f}), 0,
                                                  {builder.Transition(1, 0.25f, 0.0f, {builder.Condition(kConditionModeIf, "Go", 0)})});
        // The leaf's own id is 0; the first motion of 2 makes it play clips[2].
        StateConstant* wave = builder.State(builder.Tree({builder.Leaf(0, 2.0f)}, nullptr), 2,
                                            {builder.Transition(0, 0.2f, 0.0f, {builder.Condition(kConditionModeExitTime, nullptr, 0, 0.9f)})});
        // The order makes locomotion index 0, which is also the default state and the target of
        // the wave's transition.
        machine = builder.StateMachine({locomotion, wave});
    }
    // Owns the records that the pointers below refer to, so they are valid as long as this object
    // is.
    MotivarConstantBuilder builder;
    Skeleton* skeleton;
    ValueArrayConstant* parameters;
    ClipMuscleConstant* clips[kMotionCount];
    StateMachineConstant* machine;
};

// What one Animator makes at creation: the packed memory, workspaces, clip records, poses.
class ControllerRuntime
{
public:
    ControllerRuntime(TwoStateController& c, MotivarTestAllocator& allocator) : m_Controller(c), m_Allocator(allocator)
    {
        // Offset pointers reach only near targets: every record of the tree comes from one heap.
        AvatarMemory* root = allocator.Construct<AvatarMemory>(16);
        ControllerMemory* controller = allocator.Construct<ControllerMemory>();
        StateMachineMemory* machineMemory = CreateStateMachineMemory(*c.machine, allocator);
        OffsetPtr<StateMachineMemory>* machines = allocator.ConstructDefaultArray<OffsetPtr<StateMachineMemory> >(1);
        machines[0] = machineMemory;
        controller->m_StateMachineCount = 1;
        controller->m_StateMachineMemory = machines;
        ValueArray* values = CreateValueArray(*c.parameters, allocator);
        controller->m_Values = values;
        root->m_ControllerMemory = controller;
        // Has to run before the releases below, since it reads the whole tree through root. It
        // also sets the block's size, which the replay test needs.
        block = PackAvatarMemory(*root, allocator, blockSize);
        allocator.Deallocate(root);
        // The separately made tree has served its purpose: evaluation works on the block.
        DestroyValueArray(values, allocator);
        allocator.Deallocate(machines);
        DestroyStateMachineMemory(machineMemory, allocator);
        allocator.Deallocate(controller);

        workspace = CreateStateMachineWorkspace(*c.machine, kLeafCapacity, allocator);
        // The same constants shaped the value array in the block, so a slot found here is right
        // for the values Step passes in.
        workspace->m_ValuesConstant = c.parameters;
        output = CreateStateMachineOutput(*c.machine, kLeafCapacity, allocator);
        for (int k = 0; k < kMotionCount; ++k)
        {
            clipOutputs[k] = CreateClipOutput(*c.clips[k], allocator);
            clipMemories[k] = CreateClipMemory(*c.clips[k], false, nullptr, allocator);
            // Binding: curve 0 -> node 1 translation x, curve 1 -> node 2 translation y.
            clipMemories[k]->curveMemory->m_Bindings[0] = CurveBinding{1, 0};
            clipMemories[k]->curveMemory->m_Bindings[1] = CurveBinding{2, 1};
        }
        // Two states can be active during a transition, with up to kLeafCapacity leaves each,
        // which makes four poses. Locomotion and wave together use three.
        for (uint32_t i = 0; i < 2 * kLeafCapacity; ++i)
            motionPoses[i] = CreateSkeletonPose(*c.skeleton, allocator);
        localPose = CreateSkeletonPose(*c.skeleton, allocator);
        globalPose = CreateSkeletonPose(*c.skeleton, allocator);
    }
    // Returns what the constructor kept. The block is one allocation and needs a single release;
    // the constants belong to the builder and are left alone.
    ~ControllerRuntime()
    {
        DestroyStateMachineWorkspace(workspace, m_Allocator);
        DestroyStateMachineOutput(output, m_Allocator);
        for (int k = 0; k < kMotionCount; ++k)
        {
            DestroyClipOutput(clipOutputs[k], m_Allocator);
            DestroyClipMemory(clipMemories[k], m_Allocator);
        }
        for (SkeletonPose* p : motionPoses)
            DestroySkeletonPose(p, m_Allocator);
        DestroySkeletonPose(localPose, m_Allocator);
        DestroySkeletonPose(globalPose, m_Allocator);
        m_Allocator.Deallocate(block);
    }

    StateMachineMemory& Machine() { return *block->m_ControllerMemory->m_StateMachineMemory[0]; }
    // Reaches the parameters inside the block, so saving and restoring the block covers them too.
    ValueArray& Values() { return *block->m_ControllerMemory->m_Values; }

    // One evaluation step of deltaTime seconds.
    void Step(float deltaTime)
    {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = &Values();
        EvaluateStateMachine(*m_Controller.machine, input, *output, Machine(), *workspace);

        const SkeletonPose* poses[2 * kLeafCapacity];
        float weights[2 * kLeafCapacity];
        uint32_t count = 0;
        const StateOutput* states[2] = {&output->m_Left, &output->m_Right};
        // The two weights sum to 1: a blend factor of 0.25 gives 0.75 and 0.25. A factor of 0
        // gives the right state no weight, and the loop below then skips its leaves.
        const float stateWeights[2] = {1.0f - output->m_BlendFactor, output->m_BlendFactor};
        xform delta;
        for (int s = 0; s < 2; ++s)
        {
            // The builder makes one motion set per state, hence list 0.
            const MotionLeafList& list = states[s]->m_MotionLeafList[0];
            for (uint32_t l = 0; l < list.m_Count && stateWeights[s] > 0.0f; ++l)
            {
                const int32_t motion = list.m_MotionIndexArray[l];
                ClipInput clipInput;
                clipInput.time = states[s]->m_Time;
                clipInput.previousTime = states[s]->m_PreviousTime;
                clipInput.reverse = list.m_ReverseArray[l];
                clipInput.cycleOffset = list.m_CycleOffsetArray[l];
                // Both calls work on the same clip output, from which deltaX is then read for root
                // motion and m_Values for the pose.
                ComputeGenericMotion(*m_Controller.clips[motion], clipInput, *clipOutputs[motion], *clipMemories[motion]);
                SampleClipValues(*m_Controller.clips[motion], clipInput, *clipOutputs[motion], *clipMemories[motion]);
                SkeletonPose& pose = *motionPoses[count];
                // Poses are reused from step to step and two channels are written below, so the
                // others must be reset first.
                for (uint32_t i = 0; i < pose.m_Count; ++i)
                    pose.m_X[i] = xform();
                const ValueArray& sampled = *clipOutputs[motion]->curveOutput->m_Values;
                for (uint32_t curve = 0; curve < 2; ++curve)
                {
                    // The channel counts floats from t.x, so binding {2, 1} writes node 2's t.y.
                    const CurveBinding& binding = clipMemories[motion]->curveMemory->m_Bindings[curve];
                    (&pose.m_X[binding.m_Node].t.x)[binding.m_Channel] = sampled.m_FloatValues[curve];
                }
                // Leaf weight times state weight: a leaf at 0.5 in a state at 0.8 counts 0.4.
                const float w = list.m_WeightArray[l] * stateWeights[s];
                delta = delta * XformWeight(clipOutputs[motion]->deltaX, w);
                poses[count] = &pose;
                weights[count++] = w;
            }
        }
        SkeletonPoseBlend(*localPose, poses, weights, count);
        SkeletonPoseComputeGlobal(*m_Controller.skeleton, *localPose, *globalPose);
        // Multiplying on the right applies the step in the avatar's own frame. The sum is kept in
        // the block and so is restored with it.
        block->m_AvatarX = block->m_AvatarX * delta;
    }

    AvatarMemory* block = nullptr;
    uint32_t blockSize = 0;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    ClipOutput* clipOutputs[kMotionCount] = {};
    ClipMemory* clipMemories[kMotionCount] = {};
    SkeletonPose* motionPoses[2 * kLeafCapacity] = {};
    SkeletonPose* localPose = nullptr;
    SkeletonPose* globalPose = nullptr;

private:
    TwoStateController& m_Controller;
    MotivarTestAllocator& m_Allocator;
};
} // namespace

TEST(MotivarController, TwoStatesOnThreeNodesRunWithoutAllocating)
{
    TwoStateController controller;
    MotivarTestAllocator allocator;
    ControllerRuntime runtime(controller, allocator);
    const float dt = 1.0f / 30.0f;
    runtime.Values().m_FloatValues[0] = 0.5f;

    // From here on Step must manage without this allocator. The states vector is not affected, as
    // it uses the standard heap.
    allocator.Freeze();
    std::vector<uint32_t> states;
    float travelled = 0.0f, walking = 0.0f;
    for (int step = 0; step < 120; ++step)
    {
        // True for step 40 alone and written each step, so "Go" is off again when locomotion
        // returns.
        runtime.Values().m_BoolValues[0] = step == 40;
        runtime.Step(dt);
        states.push_back(runtime.Machine().m_CurrentStateIndex);
        const float time = runtime.output->m_Left.m_Time;
        if (step == 20)
        {
            // Half slow, half fast: node 1's x is the mean of the two loops at the same phase.
            const float phase = time - float(int(time));
            // At a phase of 0.7 this is 0.35 + 1.05 = 1.4.
            EXPECT_NEAR(runtime.localPose->m_X[1].t.x, 0.5f * (phase * 1.0f) + 0.5f * (phase * 3.0f), 1e-4f);
            EXPECT_NEAR(runtime.globalPose->m_X[2].t.y, 0.5f, 1e-5f);
            // Node 2 has no x of its own, so its global x is what it inherits from node 1.
            EXPECT_NEAR(runtime.globalPose->m_X[2].t.x, runtime.localPose->m_X[1].t.x, 1e-5f);
        }
        travelled = runtime.block->m_AvatarX.t.x;
        const float blend = runtime.output->m_BlendFactor;
        // Adds up the seconds spent walking, by locomotion's share. It is the left state while the
        // current index is 0, with share 1 - blend, and the right one while the wave blends back,
        // with share blend.
        walking += dt * (runtime.Machine().m_CurrentStateIndex == 0 ? 1.0f - blend : blend);
        for (uint32_t i = 0; i < 3; ++i)
            for (float lane : {runtime.globalPose->m_X[i].t.x, runtime.globalPose->m_X[i].q.w, runtime.globalPose->m_X[i].s.x})
                ASSERT_TRUE(std::isfinite(lane)) << step;
    }
    allocator.Freeze(false);

    // Locomotion, then the wave after "Go" and its transition, then back at the wave's exit time.
    EXPECT_EQ(states[30], 0u);
    EXPECT_EQ(states[60], 1u);
    EXPECT_EQ(states[119], 0u);
    // Root motion: half slow (1 per cycle) and half fast (3 per cycle) covers 2 units per second of
    // walking; the wave stands still.
    EXPECT_NEAR(travelled, 2.0f * walking, 0.1f);
    // Keeps the check above from passing on no movement. Steps 0 to 39 give 40 / 30 = 1.33
    // seconds, so the bound also needs walking time after "Go".
    EXPECT_GT(walking, 1.5f);
}

TEST(MotivarController, RestoringARecordedBlockReplaysTheSameFrames)
{
    TwoStateController controller;
    MotivarTestAllocator allocator;
    ControllerRuntime runtime(controller, allocator);
    runtime.Values().m_FloatValues[0] = 0.8f;
    // Brings the controller into the middle of a cycle, so the recording is not just the initial
    // state.
    for (int step = 0; step < 25; ++step)
        runtime.Step(1.0f / 30.0f);
    std::vector<uint8_t> recorded(runtime.blockSize);
    std::memcpy(recorded.data(), static_cast<void*>(runtime.block), runtime.blockSize);

    auto run = [&](std::vector<float>& trace) {
        for (int step = 0; step < 40; ++step)
        {
            // Sends both runs through the transition to the wave, so the replay covers a change of
            // state as well as plain looping.
            runtime.Values().m_BoolValues[0] = step == 5;
            runtime.Step(1.0f / 30.0f);
            trace.push_back(runtime.localPose->m_X[1].t.x);
            trace.push_back(runtime.localPose->m_X[2].t.y);
        }
    };
    std::vector<float> first, second;
    run(first);
    // Restores the block at its old address and nothing else. Workspace, outputs and clip memories
    // keep what the first run left, so equal traces show that the leftovers do not affect the
    // result.
    std::memcpy(static_cast<void*>(runtime.block), recorded.data(), runtime.blockSize);
    run(second);
    // Stops the test on unequal lengths, since the loop indexes both traces. Each step adds two
    // values, so index 11 is node 2's y at step 5.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(first[i], second[i], 1e-6f) << i;
}
