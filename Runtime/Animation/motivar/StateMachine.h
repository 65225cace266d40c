// State machines: once per evaluation the current state's normalized time advances, the
// transitions that may leave it (or interrupt a running transition) are tested, a running
// transition advances, and the current and next states publish one weighted motion list per
// motion set for the layer to turn into poses.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/BlendTree.h"
#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"
#include "Runtime/Animation/motivar/ValueArray.h"

namespace motivar
{
namespace memory { class Allocator; }

enum ConditionMode : uint32_t
{
    kConditionModeNone = 0,
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeExitTime = 5,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7,
};

// Ids of 20000 and above name any-state transitions.
enum : uint32_t { kAnyStateTransitionId = 20000 };

struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionModeNone;
    uint32_t m_EventID = 0; // the parameter's name id
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant> > m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f; // in lengths of the source state
    float m_TransitionOffset = 0.0f;   // normalized start time of the destination
    bool m_Atomic = false;             // a running atomic transition cannot be interrupted
};

struct MotionSetLeafInfo
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray; // in the order the blend tree emits its leaves
    uint32_t m_IndexOffset = 0;    // motion index of the first id
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_TransitionConstantArray; // by priority
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray; // per motion set, -1 for none
    OffsetPtr<MotionSetLeafInfo> m_LeafInfoArray;
    OffsetPtr<OffsetPtr<BlendTreeConstant> > m_BlendTreeConstantArray;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = false;
    bool m_Mirror = false;
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant> > m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f; // seconds
    const ValueArray* m_Values = nullptr;
    bool m_SetTime = false;
    float m_Time = 0.0f;
};

struct TransitionWorkspace
{
    uint32_t m_ConditionCount = 0;
};

struct StateWorkspace
{
    TransitionWorkspace** m_TransitionWorkspaceArray = nullptr;
    BlendTreeInput** m_BlendTreeInputArray = nullptr; // per motion set; null without a blend tree
    BlendTreeOutput** m_BlendTreeOutputArray = nullptr;
    BlendTreeWorkspace** m_BlendTreeWorkspaceArray = nullptr;
    uint32_t m_TransitionCount = 0;
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    StateWorkspace** m_StateWorkspaceArray = nullptr;
    uint32_t m_StateCount = 0;
    TransitionWorkspace** m_AnyStateTransitionWorkspaceArray = nullptr;
    uint32_t m_AnyStateTransitionCount = 0;
    const ValueArrayConstant* m_ValuesConstant = nullptr; // the controller's, set before each evaluation
};

struct MotionLeafList
{
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    int32_t* m_MotionIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    bool* m_ReverseArray = nullptr;
    bool* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
};

struct StateOutput
{
    MotionLeafList* m_MotionLeafList = nullptr; // one per motion set
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0.0f; // 0 current state only, 1 next state only
    StateOutput m_Left;         // current
    StateOutput m_Right;        // next
    uint32_t m_MotionSetCount = 0;
};

struct TransitionInput
{
    const ValueArray* m_Values = nullptr;
    float m_StateTime = 0.0f;
    float m_StateDuration = 0.0f;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
};

struct TransitionOutput
{
    bool m_DoTransition = false;
    float m_TransitionStartTime = 0.0f;
    float m_NextStateStartTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
};

struct StateResult
{
    float m_Duration = 0.0f;
    StateOutput* m_Output = nullptr;
};

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
float EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input, StateResult& result,
                    StateMemory& memory, StateWorkspace& workspace);
float EvaluateStateMotions(const StateConstant& state, StateOutput& output, StateWorkspace& workspace, const ValueArrayConstant* valuesConstant,
                           const ValueArray* values, float stateWeight);
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const ValueArrayConstant* valuesConstant);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state, uint32_t transitionId);
bool IsCurrentTransitionAtomic(const StateMachineConstant& constant, const StateMachineMemory& memory);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateWorkspace* CreateStateWorkspace(const StateConstant& state, uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
} // namespace motivar
