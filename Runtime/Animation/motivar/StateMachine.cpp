/*
 * Picks transitions and gathers weighted motions for a state machine whose constants are read-only
 * here, while times, indices and the running transition live in StateMachineMemory between
 * evaluations. EvaluateStateMachine drives the rest: it evaluates the current state, feeds the
 * resulting time window to the transition tests, then evaluates the destination into the right
 * output while a transition runs. Evaluating a state runs its blend trees and appends their leaves
 * to lists with a fixed capacity. Memory, workspace and output must be created from the same
 * constant before evaluating, because their arrays are indexed by its state and motion set
 * numbers. The create functions unwind through their matching destroy functions and return null
 * when an allocation fails.
 */
#include "Runtime/Animation/motivar/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace
{
// Null means the motion set plays nothing in this state, either by a negative index or because the
// state has no trees. The set number is not checked here, so it must be below the state's
// m_MotionSetCount.
const BlendTreeConstant* MotionSetTree(const StateConstant& state, uint32_t motionSet)
{
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || state.m_BlendTreeConstantArray.IsNull())
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// The controller's value for a condition, found by id; false when absent or out of its array.
bool ReadBool(const ValueArrayConstant* constant, const ValueArray& values, uint32_t id, bool& out)
{
    // The identifier leads to an entry of the constant, and the entry's m_Index leads to the slot
    // in the value array. The two numbers differ in general, so the slot needs its own range
    // check.
    const int32_t entry = FindValueIndex(constant, id);
    if (entry < 0)
        return false;
    const uint32_t slot = constant->m_ValueArray[entry].m_Index;
    if (slot >= values.m_BoolCount)
        return false;
    out = values.m_BoolValues[slot];
    return true;
}

// Reads an int or float parameter as a float, so that one comparison serves both. With intOnly a
// float parameter counts as not found. On false, out keeps what it held.
bool ReadNumber(const ValueArrayConstant* constant, const ValueArray& values, uint32_t id, bool intOnly, float& out)
{
    const int32_t entry = FindValueIndex(constant, id);
    if (entry < 0)
        return false;
    const ValueConstant& value = constant->m_ValueArray[entry];
    // The type picks the array before the slot is checked, since the same slot number can exist in
    // both the int and the float array.
    if (value.m_Type == kIntType && value.m_Index < values.m_IntCount)
    {
        out = float(values.m_IntValues[value.m_Index]);
        return true;
    }
    if (!intOnly && value.m_Type == kFloatType && value.m_Index < values.m_FloatCount)
    {
        out = values.m_FloatValues[value.m_Index];
        return true;
    }
    return false;
}

// Only the counts are reset; the arrays stay allocated and are overwritten by the next leaves. A
// null list pointer is accepted.
void ClearLeafLists(MotionLeafList* lists, uint32_t count)
{
    for (uint32_t m = 0; lists && m < count; ++m)
        lists[m].m_Count = 0;
}

// The pointer is taken by reference so that the list itself is left with null and not with a freed
// address.
template<class T>
void FreeArray(T*& array, memory::Allocator& allocator)
{
    allocator.Deallocate(array);
    array = nullptr;
}

MotionLeafList* CreateLeafLists(uint32_t count, uint32_t capacity, memory::Allocator& allocator);
// Works on partly built lists too, which is how CreateLeafLists cleans up after itself. The count
// must be the one the lists were created with.
void DestroyLeafLists(MotionLeafList* lists, uint32_t count, memory::Allocator& allocator)
{
    for (uint32_t m = 0; lists && m < count; ++m)
    {
        MotionLeafList& list = lists[m];
        FreeArray(list.m_MotionIndexArray, allocator);
        FreeArray(list.m_WeightArray, allocator);
        FreeArray(list.m_ReverseArray, allocator);
        FreeArray(list.m_MirrorArray, allocator);
        FreeArray(list.m_CycleOffsetArray, allocator);
    }
    allocator.Deallocate(lists);
}

// Gives every list five parallel arrays of the same capacity; entry n of each describes the same
// motion.
MotionLeafList* CreateLeafLists(uint32_t count, uint32_t capacity, memory::Allocator& allocator)
{
    MotionLeafList* lists = allocator.ConstructDefaultArray<MotionLeafList>(count);
    for (uint32_t m = 0; lists && m < count; ++m)
    {
        MotionLeafList& list = lists[m];
        list.m_Capacity = capacity;
        list.m_MotionIndexArray = allocator.ConstructDefaultArray<int32_t>(capacity);
        list.m_WeightArray = allocator.ConstructDefaultArray<float>(capacity);
        list.m_ReverseArray = allocator.ConstructDefaultArray<bool>(capacity);
        list.m_MirrorArray = allocator.ConstructDefaultArray<bool>(capacity);
        list.m_CycleOffsetArray = allocator.ConstructDefaultArray<float>(capacity);
        // With a capacity of zero, null arrays are no failure, because the appending code stops
        // before it touches them.
        if (capacity && (!list.m_MotionIndexArray || !list.m_WeightArray || !list.m_ReverseArray || !list.m_MirrorArray || !list.m_CycleOffsetArray))
        {
            // Lists after the failing one still have their default null arrays, so the whole range
            // can be handed over.
            DestroyLeafLists(lists, count, allocator);
            return nullptr;
        }
    }
    return lists;
}

// Pointer arrays of workspaces: one entry per item, each made by make(i); null when any fails.
template<class T, class Make>
T** CreatePointerArray(uint32_t count, memory::Allocator& allocator, Make make, bool& failed)
{
    // The pointers start out null, which lets the owner's destroy function walk an array that was
    // filled only in part.
    T** array = allocator.ConstructDefaultArray<T*>(count);
    if (count && !array)
    {
        failed = true;
        return nullptr;
    }
    // A failed item leaves a null entry and the loop goes on; the array is still returned so that
    // the owner can release the other items. The flag is only ever set here, not cleared, so
    // several calls can share one.
    for (uint32_t i = 0; i < count; ++i)
        if (!(array[i] = make(i)))
            failed = true;
    return array;
}
} // namespace

// The id alone tells which array is meant: 3 is the state's fourth transition, 20003 the fourth
// any-state transition. An index past the end of its array gives null.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state, uint32_t transitionId)
{
    if (transitionId >= kAnyStateTransitionId)
    {
        const uint32_t index = transitionId - kAnyStateTransitionId;
        return index < constant.m_AnyStateTransitionConstantCount ? constant.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    }
    return transitionId < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[transitionId].Get() : nullptr;
}

// Looks up the id held in memory without testing m_InTransition. The id stays in place after a
// transition ends, so the answer has meaning only while one is running.
bool IsCurrentTransitionAtomic(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_CurrentStateIndex >= constant.m_StateConstantCount)
        return false;
    const TransitionConstant* transition = GetTransitionConstant(constant, *constant.m_StateConstantArray[memory.m_CurrentStateIndex], memory.m_TransitionId);
    return transition && transition->m_Atomic;
}

// All conditions must hold, and testing stops at the first that does not. The caller has to look
// at m_DoTransition before using the times, since an exit time condition may have written them
// before a later condition failed.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const ValueArrayConstant* valuesConstant)
{
    // A transition without conditions never fires; with conditions, the loop below decides.
    output.m_DoTransition = transition.m_ConditionConstantCount != 0;
    output.m_TransitionDuration = transition.m_TransitionDuration;
    output.m_TransitionOffset = transition.m_TransitionOffset;
    output.m_TransitionStartTime = 0.0f;
    output.m_NextStateStartTime = transition.m_TransitionOffset;

    // State times keep growing past 1 as the state loops, so only their fractions are compared
    // with the exit time. Times 2.9 and 3.1 become 0.9 and 0.1, and the larger first value shows
    // the wrap.
    const float a = std::fmod(input.m_PreviousTime, 1.0f), b = std::fmod(input.m_Time, 1.0f);
    // When the state wrapped this evaluation, the window is tested on both sides of the wrap.
    const bool wrapped = a > b;
    // For 0.9 to 0.1 the window is seen as -0.1 to 0.1 and as 0.9 to 1.1. An exit time of 0.05
    // falls in the first and one of 0.95 in the second. Without a wrap both windows are the same.
    const float bWrapped = wrapped ? b + 1.0f : b, aWrapped = wrapped ? a - 1.0f : a;
    const ValueArray& values = *input.m_Values;

    for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c)
    {
        const ConditionConstant& condition = *transition.m_ConditionConstantArray[c];
        // Cleared before each test, so that leaving the loop early reports no transition even if
        // earlier conditions held.
        output.m_DoTransition = false;
        bool holds = false;
        bool flag = false;
        float number = 0.0f;
        switch (condition.m_ConditionMode)
        {
            case kConditionModeIf: holds = ReadBool(valuesConstant, values, condition.m_EventID, flag) && flag; break;
            // A missing parameter fails this test as well; it is not treated as a false bool.
            case kConditionModeIfNot: holds = ReadBool(valuesConstant, values, condition.m_EventID, flag) && !flag; break;
            case kConditionModeGreater: holds = ReadNumber(valuesConstant, values, condition.m_EventID, false, number) && number > condition.m_EventThreshold; break;
            case kConditionModeLess: holds = ReadNumber(valuesConstant, values, condition.m_EventID, false, number) && number < condition.m_EventThreshold; break;
            case kConditionModeEquals: holds = ReadNumber(valuesConstant, values, condition.m_EventID, true, number) && number == condition.m_EventThreshold; break;
            // The read has to succeed first, so a missing or float parameter makes both the equal
            // and the not-equal test fail.
            case kConditionModeNotEqual: holds = ReadNumber(valuesConstant, values, condition.m_EventID, true, number) && number != condition.m_EventThreshold; break;
            case kConditionModeExitTime:
            {
                // The window excludes its start and includes its end, so an exit time met exactly
                // at the end of one evaluation is not met again at the start of the next.
                const float e = condition.m_ExitTime;
                float overshoot = 0.0f;
                if (aWrapped < e && e <= b)
                    holds = true, overshoot = b - e;
                else if (a < e && e <= bWrapped)
                    holds = true, overshoot = bWrapped - e;
                if (holds)
                {
                    // A transition without length is over as soon as it starts.
                    output.m_TransitionStartTime = output.m_TransitionDuration > 0.0f ? overshoot / output.m_TransitionDuration : 1.0f;
                    // The part of the step that lies past the exit time is carried into the
                    // destination. With a window of 0.9 to 1.1 and exit time 0.95 the overshoot is
                    // 0.15; a duration of 0.5 then starts the transition at 0.3, and an offset of
                    // 0.2 starts the destination at 0.35.
                    output.m_NextStateStartTime = output.m_TransitionOffset + overshoot;
                }
                break;
            }
            // An unknown mode, or none, leaves holds false and so blocks the transition.
            default: break;
        }
        if (!holds)
            break;
        output.m_DoTransition = true;
    }
}

// Runs the blend tree of each motion set and appends its leaves to that set's list, scaled by
// stateWeight. It adds to what the lists already hold, so the caller clears them first. The result
// is the duration of motion set 0, or zero when that set has no tree.
float EvaluateStateMotions(const StateConstant& state, StateOutput& output, StateWorkspace& workspace, const ValueArrayConstant* valuesConstant,
                           const ValueArray* values, float stateWeight)
{
    float duration = 0.0f;
    for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
    {
        const BlendTreeConstant* tree = MotionSetTree(state, m);
        // The workspace leaves its entries null for sets without a tree, and those sets keep an
        // empty list.
        if (!tree || m >= workspace.m_MotionSetCount || !workspace.m_BlendTreeOutputArray[m])
            continue;
        BlendTreeInput& treeInput = *workspace.m_BlendTreeInputArray[m];
        BlendTreeOutput& treeOutput = *workspace.m_BlendTreeOutputArray[m];
        // Parameters always travel through the float arrays.
        if (const ValueArrayConstant* treeValues = tree->m_BlendEventArrayConstant.Get())
            for (uint32_t v = 0; v < treeValues->m_Count && treeInput.m_InputBlendValues; ++v)
            {
                const ValueConstant& entry = treeValues->m_ValueArray[v];
                // The tree numbers its parameters on its own, so each is matched to the
                // controller's by identifier. One that is not found is written as 0, which also
                // replaces the value left from the previous evaluation.
                const int32_t found = FindValueIndex(valuesConstant, entry.m_ID);
                float value = 0.0f;
                if (found >= 0 && values)
                {
                    const uint32_t slot = valuesConstant->m_ValueArray[found].m_Index;
                    value = slot < values->m_FloatCount ? values->m_FloatValues[slot] : 0.0f;
                }
                if (entry.m_Index < treeInput.m_InputBlendValues->m_FloatCount)
                    treeInput.m_InputBlendValues->m_FloatValues[entry.m_Index] = value;
            }
        EvaluateBlendTree(*tree, treeInput, treeOutput, *workspace.m_BlendTreeWorkspaceArray[m]);

        MotionLeafList& list = output.m_MotionLeafList[m];
        const MotionSetLeafInfo& info = state.m_LeafInfoArray[m];
        uint32_t searchFrom = 0;
        // An identifier of -1 marks the end of the leaves the tree emitted.
        for (uint32_t l = 0; l < treeOutput.m_MaxBlendedClip && treeOutput.m_OutputBlendArray[l].m_ID != -1; ++l)
        {
            const BlendTreeLeaf& leaf = treeOutput.m_OutputBlendArray[l];
            const uint32_t n = list.m_Count;
            // When the list is full, the remaining leaves of this set are dropped.
            if (n >= list.m_Capacity)
                break;
            list.m_WeightArray[n] = leaf.m_BlendValue * stateWeight;
            // The two flags cancel each other: a leaf marked as reversed plays forward in a state
            // with negative speed. Mirroring below combines in the same way.
            list.m_ReverseArray[n] = leaf.m_Reverse != (state.m_Speed < 0.0f);
            list.m_MirrorArray[n] = leaf.m_Mirror != state.m_Mirror;
            list.m_CycleOffsetArray[n] = state.m_CycleOffset + leaf.m_CycleOffset;
            // The search resumes after the last match, which relies on the identifiers being in
            // emission order and keeps repeated ones apart. With identifiers 5, 7, 5, an index
            // offset of 10 and leaves 5, 7, 5, the motion indices are 10, 11 and 12.
            for (uint32_t p = searchFrom; p < info.m_Count; ++p)
                if (info.m_IDArray[p] == uint32_t(leaf.m_ID))
                {
                    list.m_MotionIndexArray[n] = int32_t(info.m_IndexOffset + p);
                    // The count grows only on a match. The fields already written for a leaf
                    // without one are overwritten by the next leaf.
                    list.m_Count = n + 1;
                    searchFrom = p + 1;
                    break;
                }
        }
        // Only the first motion set sets the pace of the state; the others follow its normalized
        // time.
        if (m == 0)
            duration = treeOutput.m_Duration;
    }
    return duration;
}

// Advances one state and fills its output. The blend trees have to run before the time step,
// because the duration that normalizes the step comes out of them.
float EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input, StateResult& result,
                    StateMemory& memory, StateWorkspace& workspace)
{
    StateOutput& output = *result.m_Output;
    ClearLeafLists(output.m_MotionLeafList, state.m_MotionSetCount);
    output.m_IKOnFeet = state.m_IKOnFeet;
    const float d = EvaluateStateMotions(state, output, workspace, values, input.m_Values, 1.0f);
    result.m_Duration = d;
    // Turns seconds into a fraction of the state: 0.02 s in a state of 2 s is 0.01. A state
    // without duration takes the seconds as they are, which avoids a division by zero.
    const float n = d != 0.0f ? input.m_DeltaTime / d : input.m_DeltaTime;
    if (input.m_SetTime)
    {
        output.m_Time = input.m_Time;
        output.m_PreviousTime = input.m_Time - n;
    }
    else
    {
        // Time runs forward even at negative speed; the sign is already in the reverse flags of
        // the leaves. With a step of 0.01 and a speed of -0.5, time grows by 0.005.
        output.m_Time = memory.m_PreviousTime + n * std::fabs(state.m_Speed);
        output.m_PreviousTime = memory.m_PreviousTime;
    }
    // Must follow the lines above, which still need the old value as the start of this
    // evaluation's window.
    memory.m_PreviousTime = output.m_Time;
    memory.m_Duration = d;
    return output.m_Time;
}

// One evaluation of the machine. The order matters: the current state is evaluated first, because
// the transition tests need its time window and the transition's length needs its duration. After
// that a new transition may start, the running one advances, and the destination is evaluated.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.m_BlendFactor = 0.0f;
    // Both sides are cleared up front, since the right one is not evaluated when no transition
    // runs and would otherwise show motions from an earlier evaluation.
    ClearLeafLists(output.m_Left.m_MotionLeafList, output.m_MotionSetCount);
    ClearLeafLists(output.m_Right.m_MotionLeafList, output.m_MotionSetCount);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    // With no valid current state the machine contributes nothing: the lists are empty and all set
    // weights are zero.
    if (constant.m_StateConstantCount == 0 || memory.m_CurrentStateIndex >= constant.m_StateConstantCount)
    {
        std::fill(autoWeights, autoWeights + memory.m_MotionSetCount, 0.0f);
        return;
    }
    const uint32_t current = memory.m_CurrentStateIndex;
    const StateConstant& state = *constant.m_StateConstantArray[current];
    StateMemory& stateMemory = *memory.m_StateMemoryArray[current];
    StateResult currentResult{0.0f, &output.m_Left};
    EvaluateState(workspace.m_ValuesConstant, state, input, currentResult, stateMemory, *workspace.m_StateWorkspaceArray[current]);
    const float d = currentResult.m_Duration;

    TransitionInput transitionInput;
    transitionInput.m_Values = input.m_Values;
    transitionInput.m_StateTime = stateMemory.m_PreviousTime;
    transitionInput.m_StateDuration = d;
    transitionInput.m_Time = output.m_Left.m_Time;
    transitionInput.m_PreviousTime = output.m_Left.m_PreviousTime;

    const bool wasInTransition = memory.m_InTransition;
    // Looked up among the current state's transitions, as the current state remains the source
    // until the transition completes.
    const TransitionConstant* running = wasInTransition ? GetTransitionConstant(constant, state, memory.m_TransitionId) : nullptr;

    const uint32_t motionSets = std::min(memory.m_MotionSetCount, output.m_MotionSetCount);
    // A set with no motion in the current state gets weight 0. This is the result when no
    // transition runs; the transition code below adjusts it.
    for (uint32_t m = 0; m < motionSets; ++m)
        autoWeights[m] = output.m_Left.m_MotionLeafList[m].m_Count > 0 ? 1.0f : 0.0f;

    // Candidates: everything when idle, nothing during an atomic transition, otherwise only the
    // transitions of higher priority than the running one.
    uint32_t anyStateLimit = constant.m_AnyStateTransitionConstantCount, stateLimit = state.m_TransitionConstantCount;
    if (wasInTransition)
    {
        if (running && running->m_Atomic)
            anyStateLimit = stateLimit = 0;
        else if (memory.m_TransitionId >= kAnyStateTransitionId)
        {
            // Array position is priority. While any-state transition 20002 runs, only any-state
            // transitions 0 and 1 may interrupt it, and none of the state's own.
            anyStateLimit = std::min(anyStateLimit, memory.m_TransitionId - kAnyStateTransitionId);
            stateLimit = 0;
        }
        else
            stateLimit = std::min(stateLimit, memory.m_TransitionId);
    }
    bool fired = false;
    // Any-state transitions come first and so win over the state's own. The first that fires ends
    // both loops, which means at most one transition starts per evaluation.
    for (int pass = 0; pass < 2; ++pass)
    {
        const uint32_t limit = pass == 0 ? anyStateLimit : stateLimit;
        for (uint32_t i = 0; i < limit && !fired; ++i)
        {
            const TransitionConstant& transition = pass == 0 ? *constant.m_AnyStateTransitionConstantArray[i] : *state.m_TransitionConstantArray[i];
            TransitionOutput result;
            EvaluateTransition(transition, transitionInput, result, workspace.m_ValuesConstant);
            // A destination out of range is passed over, and the search goes on with the next
            // candidate.
            if (!result.m_DoTransition || transition.m_DestinationState >= constant.m_StateConstantCount)
                continue;
            // An interruption replaces the destination and restarts the transition's time, while
            // the source state stays the same.
            memory.m_InTransition = true;
            memory.m_NextStateIndex = transition.m_DestinationState;
            memory.m_TransitionId = pass == 0 ? i + kAnyStateTransitionId : i;
            memory.m_TransitionDuration = result.m_TransitionDuration;
            memory.m_TransitionOffset = result.m_TransitionOffset;
            memory.m_TransitionTime = result.m_TransitionStartTime;
            // Has to be written before the destination is evaluated below, since EvaluateState
            // advances from this time.
            memory.m_StateMemoryArray[transition.m_DestinationState]->m_PreviousTime = result.m_NextStateStartTime;
            memory.m_InInterruptedTransition = wasInTransition;
            fired = true;
        }
        if (fired)
            break;
    }

    if (!memory.m_InTransition)
        return;
    // A transition that started in this evaluation, interrupting or not, keeps its start time.
    if (wasInTransition && !fired)
    {
        // The duration is a fraction of the source state, so this gives seconds. A duration of
        // 0.25 in a 2 s state makes 0.5 s, and a step of 0.05 s adds 0.1 to the transition's time.
        const float length = memory.m_TransitionDuration * (d != 0.0f ? d : 1.0f);
        // A transition without length (or with a negative one from data) ends at once.
        memory.m_TransitionTime = length > 0.0f ? memory.m_TransitionTime + input.m_DeltaTime / length : std::max(memory.m_TransitionTime, 1.0f);
    }
    // An exit time overshoot can start the transition beyond 1, so the factor is limited while
    // m_TransitionTime keeps the raw value for the completion test.
    output.m_BlendFactor = std::min(std::max(memory.m_TransitionTime, 0.0f), 1.0f);
    const uint32_t next = memory.m_NextStateIndex;
    StateResult nextResult{0.0f, &output.m_Right};
    EvaluateState(workspace.m_ValuesConstant, *constant.m_StateConstantArray[next], input, nextResult, *memory.m_StateMemoryArray[next],
                  *workspace.m_StateWorkspaceArray[next]);
    // A set that has motions on one side only fades with the transition: at a blend factor of 0.25
    // it weighs 0.25 if only the next state fills it and 0.75 if only the current one does. Sets
    // filled on both sides keep 1, and sets empty on both keep 0.
    for (uint32_t m = 0; m < motionSets; ++m)
    {
        const bool currentEmpty = output.m_Left.m_MotionLeafList[m].m_Count == 0;
        const bool nextEmpty = output.m_Right.m_MotionLeafList[m].m_Count == 0;
        if (currentEmpty && !nextEmpty)
            autoWeights[m] = output.m_BlendFactor;
        else if (!currentEmpty && nextEmpty)
            autoWeights[m] = 1.0f - output.m_BlendFactor;
    }
    // Also reached in the evaluation that started the transition, for instance when it has no
    // length and starts at time 1.
    if (memory.m_TransitionTime >= 1.0f)
    {
        memory.m_InTransition = false;
        memory.m_TransitionTime = memory.m_TransitionDuration = memory.m_TransitionOffset = 0.0f;
        memory.m_CurrentStateIndex = next;
        memory.m_InInterruptedTransition = false;
        // The destination has just become the current state, and the left output stands for the
        // current state. Only the structures with their list pointers change places, so no motion
        // is copied, and a factor of 0 now selects the destination alone.
        std::swap(output.m_Left, output.m_Right);
        output.m_BlendFactor = 0.0f;
        if (output.m_Right.m_MotionLeafList && output.m_MotionSetCount)
            output.m_Right.m_MotionLeafList[0].m_Count = 0;
    }
}

// Creates the state kept between evaluations, starting in the default state with a separate time
// record per state. The default index is not checked here; EvaluateStateMachine treats one out of
// range as having no current state.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = allocator.Construct<StateMachineMemory>();
    if (!memory)
        return nullptr;
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray = allocator.ConstructDefaultArray<float>(constant.m_MotionSetCount);
    memory->m_StateMemoryCount = constant.m_StateConstantCount;
    OffsetPtr<StateMemory>* states = allocator.ConstructDefaultArray<OffsetPtr<StateMemory> >(constant.m_StateConstantCount);
    memory->m_StateMemoryArray = states;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    // A null array counts as a failure only if entries were asked for, so a machine without states
    // or motion sets can still be created.
    bool failed = (constant.m_MotionSetCount && memory->m_MotionSetAutoWeightArray.IsNull()) || (constant.m_StateConstantCount && !states);
    for (uint32_t i = 0; states && i < constant.m_StateConstantCount; ++i)
        if (!(states[i] = allocator.Construct<StateMemory>()))
            failed = true;
    if (failed)
    {
        DestroyStateMachineMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Releases the records before the array that points to them, and the memory record last, since the
// counts and pointers are read from it. Accepts null.
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t i = 0; !memory->m_StateMemoryArray.IsNull() && i < memory->m_StateMemoryCount; ++i)
        allocator.Deallocate(memory->m_StateMemoryArray[i].Get());
    allocator.Deallocate(memory->m_StateMemoryArray.Get());
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Creates the scratch records for one state. The leaf capacity sizes each blend tree output and
// should match the capacity of the lists the leaves are later appended to, which stop accepting
// entries when full.
StateWorkspace* CreateStateWorkspace(const StateConstant& state, uint32_t leafCapacity, memory::Allocator& allocator)
{
    StateWorkspace* workspace = allocator.Construct<StateWorkspace>();
    if (!workspace)
        return nullptr;
    bool failed = false;
    // Counts are stored ahead of the failure test, because DestroyStateWorkspace depends on them
    // to find what was already made.
    workspace->m_TransitionCount = state.m_TransitionConstantCount;
    workspace->m_TransitionWorkspaceArray = CreatePointerArray<TransitionWorkspace>(state.m_TransitionConstantCount, allocator, [&](uint32_t i) {
        TransitionWorkspace* t = allocator.Construct<TransitionWorkspace>();
        if (t)
            t->m_ConditionCount = state.m_TransitionConstantArray[i]->m_ConditionConstantCount;
        return t;
    }, failed);
    const uint32_t sets = state.m_MotionSetCount;
    workspace->m_MotionSetCount = sets;
    workspace->m_BlendTreeInputArray = allocator.ConstructDefaultArray<BlendTreeInput*>(sets);
    workspace->m_BlendTreeOutputArray = allocator.ConstructDefaultArray<BlendTreeOutput*>(sets);
    workspace->m_BlendTreeWorkspaceArray = allocator.ConstructDefaultArray<BlendTreeWorkspace*>(sets);
    if (sets && (!workspace->m_BlendTreeInputArray || !workspace->m_BlendTreeOutputArray || !workspace->m_BlendTreeWorkspaceArray))
        failed = true;
    // Stops at the first failure. Motion sets without a tree keep null entries, and
    // EvaluateStateMotions skips them on that sign.
    for (uint32_t m = 0; !failed && m < sets; ++m)
        if (const BlendTreeConstant* tree = MotionSetTree(state, m))
        {
            workspace->m_BlendTreeInputArray[m] = CreateBlendTreeInput(*tree, allocator);
            workspace->m_BlendTreeOutputArray[m] = CreateBlendTreeOutput(leafCapacity, allocator);
            workspace->m_BlendTreeWorkspaceArray[m] = CreateBlendTreeWorkspace(*tree, allocator);
            failed = !workspace->m_BlendTreeInputArray[m] || !workspace->m_BlendTreeOutputArray[m] || !workspace->m_BlendTreeWorkspaceArray[m];
        }
    if (failed)
    {
        DestroyStateWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Accepts null and partly built workspaces, so each array is tested before it is indexed. The
// items go before the arrays that hold them.
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    for (uint32_t i = 0; workspace->m_TransitionWorkspaceArray && i < workspace->m_TransitionCount; ++i)
        allocator.Deallocate(workspace->m_TransitionWorkspaceArray[i]);
    allocator.Deallocate(workspace->m_TransitionWorkspaceArray);
    for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        if (workspace->m_BlendTreeInputArray)
            DestroyBlendTreeInput(workspace->m_BlendTreeInputArray[m], allocator);
        if (workspace->m_BlendTreeOutputArray)
            DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[m], allocator);
        if (workspace->m_BlendTreeWorkspaceArray)
            DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[m], allocator);
    }
    allocator.Deallocate(workspace->m_BlendTreeInputArray);
    allocator.Deallocate(workspace->m_BlendTreeOutputArray);
    allocator.Deallocate(workspace->m_BlendTreeWorkspaceArray);
    allocator.Deallocate(workspace);
}

// Builds one workspace per state plus the records for the any-state transitions. m_ValuesConstant
// is not filled here and has to be set before the workspace is used for evaluation.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = allocator.Construct<StateMachineWorkspace>();
    if (!workspace)
        return nullptr;
    bool failed = false;
    workspace->m_StateCount = constant.m_StateConstantCount;
    workspace->m_StateWorkspaceArray = CreatePointerArray<StateWorkspace>(constant.m_StateConstantCount, allocator, [&](uint32_t i) {
        return CreateStateWorkspace(*constant.m_StateConstantArray[i], leafCapacity, allocator);
    }, failed);
    workspace->m_AnyStateTransitionCount = constant.m_AnyStateTransitionConstantCount;
    workspace->m_AnyStateTransitionWorkspaceArray = CreatePointerArray<TransitionWorkspace>(constant.m_AnyStateTransitionConstantCount, allocator, [&](uint32_t i) {
        TransitionWorkspace* t = allocator.Construct<TransitionWorkspace>();
        if (t)
            t->m_ConditionCount = constant.m_AnyStateTransitionConstantArray[i]->m_ConditionConstantCount;
        return t;
    }, failed);
    // One test covers both arrays, as they report through the same flag.
    if (failed)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // After a failed creation some entries may be null, which DestroyStateWorkspace accepts.
    for (uint32_t i = 0; workspace->m_StateWorkspaceArray && i < workspace->m_StateCount; ++i)
        DestroyStateWorkspace(workspace->m_StateWorkspaceArray[i], allocator);
    allocator.Deallocate(workspace->m_StateWorkspaceArray);
    for (uint32_t i = 0; workspace->m_AnyStateTransitionWorkspaceArray && i < workspace->m_AnyStateTransitionCount; ++i)
        allocator.Deallocate(workspace->m_AnyStateTransitionWorkspaceArray[i]);
    allocator.Deallocate(workspace->m_AnyStateTransitionWorkspaceArray);
    allocator.Deallocate(workspace);
}

// The left and right lists get the same number and capacity, which is what allows
// EvaluateStateMachine to swap the two sides when a transition completes.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator)
{
    StateMachineOutput* output = allocator.Construct<StateMachineOutput>();
    if (!output)
        return nullptr;
    output->m_MotionSetCount = constant.m_MotionSetCount;
    output->m_Left.m_MotionLeafList = CreateLeafLists(constant.m_MotionSetCount, leafCapacity, allocator);
    output->m_Right.m_MotionLeafList = CreateLeafLists(constant.m_MotionSetCount, leafCapacity, allocator);
    if (constant.m_MotionSetCount && (!output->m_Left.m_MotionLeafList || !output->m_Right.m_MotionLeafList))
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Safe to call after any number of swaps, as both sides are released with the same count. It also
// handles an output for which only one side could be created.
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    DestroyLeafLists(output->m_Left.m_MotionLeafList, output->m_MotionSetCount, allocator);
    DestroyLeafLists(output->m_Right.m_MotionLeafList, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}
} // namespace motivar
