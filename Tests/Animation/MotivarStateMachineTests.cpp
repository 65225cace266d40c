// State machines: state time, exit-time and parameter conditions, transition priority and
// interruption, and the published motion lists.
#include <gtest/gtest.h>

#include <cmath>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/StateMachine.h"

using namespace motivar;

TEST(MotivarTransitions, ExitTimeFiresWhenTheFractionCrossesIt)
{
    MotivarConstantBuilder builder;
    // The transition fires when the exit time lies after the previous time and not after the
    // current one. From 0.8 to 0.9 it reaches 0.9 and fires; from 0.9 to 0.95 it does not fire
    // again. The fraction keeps counting past 1, and an exit time below 1 comes round in each
    // loop: 1.2 to 1.4 crosses 1.3, and 0.95 to 1.02 crosses 1.01.
    const struct { float previous, time, exit; bool fires; float overshoot; } cases[] = {
        {0.85f, 1.05f, 0.9f, true, 0.15f}, {0.9f, 0.95f, 0.9f, false, 0}, {0.8f, 0.9f, 0.9f, true, 0.0f},
        {0.2f, 0.4f, 0.3f, true, 0.1f}, {1.2f, 1.4f, 0.3f, true, 0.1f}, {0.5f, 0.6f, 0.9f, false, 0}, {0.95f, 1.02f, 0.01f, true, 0.01f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.previous);
        TransitionConstant* t = builder.Transition(1, 0.5f, 0.2f, {builder.Condition(kConditionModeExitTime, nullptr, 0, c.exit)});
        // An exit-time condition reads no parameter, so empty values and a null parameter constant
        // are enough.
        ValueArray values;
        TransitionInput input;
        input.m_Values = &values;
        input.m_PreviousTime = c.previous;
        input.m_Time = c.time;
        TransitionOutput output;
        EvaluateTransition(*t, input, output, nullptr);
        EXPECT_EQ(output.m_DoTransition, c.fires);
        if (c.fires)
        {
            // The part of the step past the exit time is not lost. For the first case 1.05 - 0.9 =
            // 0.15, which is 0.3 of the 0.5 long transition, and the next state starts at its
            // offset plus the same amount: 0.35.
            EXPECT_NEAR(output.m_TransitionStartTime, c.overshoot / 0.5f, 1e-5f);
            EXPECT_NEAR(output.m_NextStateStartTime, 0.2f + c.overshoot, 1e-5f);
        }
    }
    // Without conditions a transition never fires; a zero-length exit transition starts complete.
    ValueArray values;
    TransitionInput input;
    input.m_Values = &values;
    input.m_PreviousTime = 0.8f;
    input.m_Time = 0.9f;
    TransitionOutput output;
    // An empty condition list does not count as all conditions holding.
    EvaluateTransition(*builder.Transition(1, 0.5f, 0, {}), input, output, nullptr);
    EXPECT_FALSE(output.m_DoTransition);
    // With a length of 0 the overshoot can't be divided by the length, so the start time is set
    // straight to 1, which means complete.
    EvaluateTransition(*builder.Transition(1, 0.0f, 0, {builder.Condition(kConditionModeExitTime, nullptr, 0, 0.9f)}), input, output, nullptr);
    EXPECT_TRUE(output.m_DoTransition);
    EXPECT_EQ(output.m_TransitionStartTime, 1.0f);
}

TEST(MotivarTransitions, ParameterConditions)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ValueArrayConstant* parameters = builder.MakeParameters({{"Flag", kBoolType}, {"Speed", kFloatType}, {"Count", kIntType}, {"Aim", kVectorType}});
    // The values start from the parameter constant's shape, with one array for each type, so index
    // 0 is used for all three below.
    ValueArray* values = CreateValueArray(*parameters, allocator);
    values->m_BoolValues[0] = true;
    values->m_FloatValues[0] = 0.5f;
    values->m_IntValues[0] = 3;
    // An integer is compared with the float threshold as it is, so 3 is greater than 2.5. Equality
    // is refused for a float even when the values match, and vectors can't be compared. A missing
    // parameter, the none mode and the unknown mode 9 make the condition fail and raise no error.
    const struct { uint32_t mode; const char* name; float threshold; bool holds; } cases[] = {
        {kConditionModeIf, "Flag", 0, true}, {kConditionModeIfNot, "Flag", 0, false}, {kConditionModeGreater, "Speed", 0.4f, true},
        {kConditionModeLess, "Speed", 0.4f, false}, {kConditionModeGreater, "Count", 2.5f, true}, {kConditionModeEquals, "Count", 3, true},
        {kConditionModeNotEqual, "Count", 3, false}, {kConditionModeEquals, "Speed", 0.5f, false}, {kConditionModeGreater, "Aim", -1, false},
        {kConditionModeIf, "Missing", 0, false}, {kConditionModeNone, "Flag", 0, false}, {9, "Flag", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.name);
        TransitionInput input;
        input.m_Values = values;
        TransitionOutput output;
        // The parameter constant is passed in this test because a condition names its parameter,
        // and the name has to be resolved to a type and an index.
        EvaluateTransition(*builder.Transition(1, 0.5f, 0, {builder.Condition(c.mode, c.name, c.threshold)}), input, output, parameters);
        EXPECT_EQ(output.m_DoTransition, c.holds);
    }
    // All conditions must hold.
    TransitionInput input;
    input.m_Values = values;
    TransitionOutput output;
    // The flag holds, but 0.5 is not less than 0.1, and one failing condition is enough to stop
    // the transition.
    EvaluateTransition(*builder.Transition(1, 0.5f, 0, {builder.Condition(kConditionModeIf, "Flag", 0), builder.Condition(kConditionModeLess, "Speed", 0.1f)}),
                       input, output, parameters);
    EXPECT_FALSE(output.m_DoTransition);
    DestroyValueArray(values, allocator);
}

// A test calls Make once with its machine, sets flags, and then calls Step for each frame. Memory
// carries the state from one step to the next, while the output is read after each step.
class MotivarStateMachine : public ::testing::Test
{
protected:
    // Workspace and output get the same leaf capacity, as evaluation fills both. The fatal checks
    // come last and return only from this helper, not from the test that called it.
    void Make(StateMachineConstant* constant, uint32_t leafCapacity = 2)
    {
        machine = constant;
        memory = CreateStateMachineMemory(*machine, allocator);
        workspace = CreateStateMachineWorkspace(*machine, leafCapacity, allocator);
        output = CreateStateMachineOutput(*machine, leafCapacity, allocator);
        values = CreateValueArray(*parameters, allocator);
        // Creation does not set this link. Without it, conditions and blend trees could not find
        // their parameters by name.
        workspace->m_ValuesConstant = parameters;
        ASSERT_NE(memory, nullptr);
        ASSERT_NE(workspace, nullptr);
        ASSERT_NE(output, nullptr);
    }
    // The blocks go back here because the allocator is a member whose destructor, run after this,
    // fails the test on any still live.
    void TearDown() override
    {
        DestroyStateMachineMemory(memory, allocator);
        DestroyStateMachineWorkspace(workspace, allocator);
        DestroyStateMachineOutput(output, allocator);
        DestroyValueArray(values, allocator);
    }
    // The allocator is frozen only around the evaluation, so an allocation made there fails the
    // test while Make and TearDown stay free to use it.
    void Step(float deltaTime)
    {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = values;
        allocator.Freeze();
        EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
        allocator.Freeze(false);
    }
    // A state over one leaf of the given length.
    StateConstant* State(float length, const std::vector<TransitionConstant*>& transitions, float speed = 1.0f, uint32_t motion = 0)
    {
        return builder.State(builder.Tree({builder.Leaf(0, length)}, nullptr), motion, transitions, speed);
    }
    // The flag is a level and not a one-shot trigger: it keeps holding until Set clears it.
    ConditionConstant* When(const char* flag) { return builder.Condition(kConditionModeIf, flag, 0); }
    // The index counts bools only, in order of declaration: A is 0, B is 1 and C is 2.
    void Set(int flag, bool on) { values->m_BoolValues[flag] = on; }

    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    // This initializer uses the builder, so the builder has to be declared before it. Blend is the
    // only float and so has float index 0.
    ValueArrayConstant* parameters = builder.MakeParameters({{"A", kBoolType}, {"B", kBoolType}, {"C", kBoolType}, {"Blend", kFloatType}});
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    ValueArray* values = nullptr;
};

TEST_F(MotivarStateMachine, TimeAdvancesByLengthsAndSpeed)
{
    // The last two arguments are the speed and the index of the state's first motion, which is the
    // 4 published below.
    Make(builder.StateMachine({State(2.0f, {}, -0.5f, 4)}));
    Step(0.5f);
    EXPECT_FLOAT_EQ(output->m_Left.m_Time, 0.125f); // 0.5 s of a 2 s state at half speed
    EXPECT_FLOAT_EQ(output->m_Left.m_PreviousTime, 0.0f);
    const MotionLeafList& list = output->m_Left.m_MotionLeafList[0];
    ASSERT_EQ(list.m_Count, 1u);
    EXPECT_EQ(list.m_MotionIndexArray[0], 4);
    EXPECT_FLOAT_EQ(list.m_WeightArray[0], 1.0f);
    EXPECT_TRUE(list.m_ReverseArray[0]); // negative speed flips the leaf
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray[0], 1.0f);
    EXPECT_FLOAT_EQ(memory->m_StateMemoryArray[0]->m_Duration, 2.0f);

    // Step has no way to set the time, so the input is built by hand here and the evaluation runs
    // with the allocator unfrozen.
    StateMachineInput input;
    input.m_DeltaTime = 0.5f;
    input.m_Values = values;
    input.m_SetTime = true;
    input.m_Time = 0.7f;
    EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
    EXPECT_FLOAT_EQ(output->m_Left.m_Time, 0.7f);
    // The previous time is worked back from the set time by 0.5 s over the 2 s length, which is
    // 0.25. The state's speed of -0.5 plays no part, unlike in the first step.
    EXPECT_FLOAT_EQ(output->m_Left.m_PreviousTime, 0.7f - 0.25f);
}

TEST_F(MotivarStateMachine, LeafIdsOutOfEmissionOrderDropTheLaterLeaf)
{
    BlendTreeConstant* tree = builder.Make1dTree("Blend", {0, 1}, {1, 1});
    // Motions are numbered from 10, and the leaf ids are listed in reverse, so an id's position
    // differs from the order in which the tree emits its leaves.
    Make(builder.StateMachine({builder.State(tree, 10, {}, 1.0f, {1, 0})}));
    // Halfway between the two thresholds both leaves have weight, so the single entry below is not
    // due to a leaf with weight 0.
    values->m_FloatValues[0] = 0.5f;
    Step(0.1f);
    const MotionLeafList& list = output->m_Left.m_MotionLeafList[0];
    ASSERT_EQ(list.m_Count, 1u);
    // Leaf 0 comes first and is found at position 1; leaf 1 is searched only after it.
    EXPECT_EQ(list.m_MotionIndexArray[0], 11);
}

// Transition time is a fraction of the transition's length, so it runs from 0 to 1, and at 1 the
// next state takes over.
TEST_F(MotivarStateMachine, TransitionStartsAdvancesAndHandsOver)
{
    // State 0 (1 s) goes to state 1 (2 s) at exit time 0.5 over half a length.
    Make(builder.StateMachine({State(1.0f, {builder.Transition(1, 0.5f, 0.0f, {builder.Condition(kConditionModeExitTime, nullptr, 0, 0.5f)})}, 1.0f, 0),
                               State(2.0f, {}, 1.0f, 1)}));
    Step(0.4f);
    EXPECT_FALSE(memory->m_InTransition);
    Step(0.2f); // crosses 0.5 with an overshoot of 0.1
    ASSERT_TRUE(memory->m_InTransition);
    EXPECT_EQ(memory->m_NextStateIndex, 1u);
    EXPECT_EQ(memory->m_TransitionId, 0u);
    // The overshoot of 0.1 over the length of 0.5 gives 0.2. The step's 0.2 s is not added on top
    // in the evaluation that starts the transition.
    EXPECT_NEAR(memory->m_TransitionTime, 0.2f, 1e-5f); // kept in its first evaluation
    EXPECT_NEAR(output->m_BlendFactor, 0.2f, 1e-5f);
    // The next state starts at the overshoot of 0.1 and then still advances by the whole step, 0.2
    // s of its 2 s length, to 0.2.
    EXPECT_NEAR(output->m_Right.m_Time, 0.1f + 0.2f / 2.0f, 1e-5f);
    EXPECT_EQ(output->m_Right.m_MotionLeafList[0].m_MotionIndexArray[0], 1);
    Step(0.1f);
    EXPECT_NEAR(memory->m_TransitionTime, 0.2f + 0.1f / 0.5f, 1e-5f);
    Step(0.2f);
    // The last step left 0.4, and 0.2 s over 0.5 s adds another 0.4.
    EXPECT_NEAR(memory->m_TransitionTime, 0.8f, 1e-5f);
    // 0.8 + 0.15 / 0.5 = 1.1, past the end.
    Step(0.15f); // reaches 1: the next state becomes current
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(output->m_BlendFactor, 0.0f);
    // After the handover the former next state is published on the left, and the right side is
    // emptied so that no stale motion is blended in.
    EXPECT_EQ(output->m_Left.m_MotionLeafList[0].m_MotionIndexArray[0], 1);
    EXPECT_EQ(output->m_Right.m_MotionLeafList[0].m_Count, 0u);
}

// A lower index has priority: A leads to state 3 and is atomic, B leads to state 2, and C leads to
// state 1. The flags are raised in the order C, B, A, so each new one outranks the running
// transition.
TEST_F(MotivarStateMachine, AnyStateTransitionsInterruptByPriorityUnlessAtomic)
{
    Make(builder.StateMachine({State(1, {}), State(1, {}), State(1, {}), State(1, {})},
                              {builder.Transition(3, 1.0f, 0, {When("A")}, true), builder.Transition(2, 1.0f, 0, {When("B")}),
                               builder.Transition(1, 1.0f, 0, {When("C")})}));
    Set(2, true);
    Step(0.1f);
    // Any-state transitions have ids offset by a base, which keeps them apart from a state's own
    // transitions, numbered from 0.
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionId + 2);
    EXPECT_FALSE(memory->m_InInterruptedTransition);
    Step(0.1f); // only any-state 0 and 1 are candidates now; neither holds
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionId + 2);
    // The transition began at 0 in the step before, and this one adds 0.1 s over a length of 1.
    EXPECT_NEAR(memory->m_TransitionTime, 0.1f, 1e-6f);
    // C stays set, so the interruption comes from B's higher priority and not from C letting go.
    Set(1, true);
    Step(0.1f);
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionId + 1);
    EXPECT_EQ(memory->m_NextStateIndex, 2u);
    EXPECT_TRUE(memory->m_InInterruptedTransition);
    EXPECT_EQ(memory->m_TransitionTime, 0.0f); // an interruption starts afresh
    Set(0, true);
    Step(0.1f);
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionId + 0);
    // This looks at the transition now running, as recorded in the memory, so it turns true only
    // once A's transition has started.
    EXPECT_TRUE(IsCurrentTransitionAtomic(*machine, *memory));
    Step(0.1f); // atomic: nothing may interrupt, not even itself
    EXPECT_EQ(memory->m_NextStateIndex, 3u);
    EXPECT_NEAR(memory->m_TransitionTime, 0.1f, 1e-6f);
}

TEST_F(MotivarStateMachine, StateTransitionsOfLowerPriorityWait)
{
    Make(builder.StateMachine({State(1, {builder.Transition(1, 1.0f, 0, {When("A")}), builder.Transition(2, 1.0f, 0, {When("B")})}), State(1, {}), State(1, {})}));
    Set(1, true);
    Step(0.1f);
    EXPECT_EQ(memory->m_TransitionId, 1u);
    // B still holds, but index 0 comes before index 1, so the running transition is interrupted
    // and the destination changes from state 2 to state 1.
    Set(0, true);
    Step(0.1f);
    EXPECT_EQ(memory->m_TransitionId, 0u);
    EXPECT_EQ(memory->m_NextStateIndex, 1u);
    EXPECT_EQ(GetTransitionConstant(*machine, *machine->m_StateConstantArray[0], 1)->m_DestinationState, 2u);
    // State 0 has two transitions, so id 7 is out of range and gives null; callers have to check
    // for it.
    EXPECT_EQ(GetTransitionConstant(*machine, *machine->m_StateConstantArray[0], 7), nullptr);
}

TEST_F(MotivarStateMachine, WithoutStatesNothingIsPublished)
{
    Make(builder.StateMachine({}));
    // A value other than 0 is planted first, so the 0 below can only come from the evaluation
    // clearing it.
    memory->m_MotionSetAutoWeightArray[0] = 0.7f;
    Step(0.1f);
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(output->m_Left.m_MotionLeafList[0].m_Count, 0u);
}
