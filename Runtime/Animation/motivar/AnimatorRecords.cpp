/*
 * Builds and releases the working records an Animator needs to evaluate an avatar and a
 * controller, sized from the two constants. Each create function has a destroy function that must
 * get the same allocator, and the destroy functions rely on counts kept in the records, since the
 * constants are not passed to them again. Clip tables and clip outputs share one slot count per
 * layer, from CountLayerClips. Blend buffers, state machine outputs and state machine workspaces
 * share one motion capacity, from ComputeMotionCapacity. Changing either count therefore changes
 * several records together.
 */
#include "Runtime/Animation/motivar/AnimatorRecords.h"

#include <cstring>

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Animation/motivar/BlendTree.h"

namespace motivar
{
namespace
{
// An avatar without a skeleton gets a pose requested for zero nodes, so callers need no separate
// branch for it.
SkeletonPose* CreateAvatarPose(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    return avatar.m_AvatarSkeleton ? CreateSkeletonPose(*avatar.m_AvatarSkeleton, allocator) : CreateSkeletonPose(0u, allocator);
}

// Null both for an index past the machine count and for an empty slot, so callers have a single
// test for "no machine here". The range check must come first, because the index can come from a
// layer's own data.
const StateMachineConstant* StateMachineOf(const ControllerConstant& controller, uint32_t index)
{
    return index < controller.m_StateMachineCount ? controller.m_StateMachineArray[index].Get() : nullptr;
}

uint32_t ParameterCount(const ControllerConstant& controller)
{
    return controller.m_Values ? controller.m_Values->m_Count : 0;
}

// Zero bytes serve as null pointers, 0.0f weights and empty masks, which is why the tables filled
// in later start from here. The result is null for a count of 0, and alignments below 4 are raised
// to 4.
template<class T>
T* ZeroedArray(memory::Allocator& allocator, uint32_t count, size_t alignment = alignof(T))
{
    T* array = allocator.ConstructArray<T>(count, alignment < 4 ? 4 : alignment);
    if (array)
        std::memset(static_cast<void*>(array), 0, sizeof(T) * count);
    return array;
}

// Makes one row per layer with CountLayerClips entries at their defaults. A layer without clips
// gets a null row, so the row length has to be respected before indexing.
template<class Table, class Entry>
Table* CreateClipTable(const ControllerConstant& controller, memory::Allocator& allocator)
{
    Table* table = allocator.Construct<Table>();
    table->m_LayerCount = controller.m_LayerCount;
    table->m_Layers = ZeroedArray<Entry*>(allocator, controller.m_LayerCount);
    for (uint32_t layer = 0; layer < controller.m_LayerCount; ++layer)
        table->m_Layers[layer] = allocator.ConstructDefaultArray<Entry>(CountLayerClips(controller, layer), 4);
    return table;
}

// Frees the rows, then the row array, then the table, since each step reads pointers held by the
// next block. Whatever the entries themselves point to is not released here.
template<class Table>
void DestroyClipTable(Table* table, memory::Allocator& allocator)
{
    if (!table)
        return;
    for (uint32_t layer = 0; layer < table->m_LayerCount; ++layer)
        allocator.Deallocate(table->m_Layers[layer]);
    allocator.Deallocate(table->m_Layers);
    allocator.Deallocate(table);
}
} // namespace

AvatarInput* CreateAvatarInput(const AvatarConstant&, memory::Allocator& allocator)
{
    return allocator.Construct<AvatarInput>(4);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    // The avatar does not affect the size: this record has no per-node arrays made here, so one
    // plain block is enough and its destroy function frees just that.
    return allocator.Construct<AvatarMemory>(16);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    allocator.Deallocate(memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = allocator.Construct<AvatarWorkspace>(16);
    for (SkeletonPose*& pose : workspace->m_BodySkeletonPose)
        pose = CreateAvatarPose(avatar, allocator);
    // One word per avatar node, left uninitialised: it must be written before it is read. Without
    // nodes the pointer is null.
    workspace->m_ChannelMasks = allocator.ConstructArray<uint32_t>(AvatarNodeCount(avatar), 4);
    // Human poses follow the human skeleton, not the avatar's, and so can have a different node
    // count. For an avatar that is not humanoid these pointers keep the record's defaults.
    if (const Human* human = AvatarHuman(avatar))
        for (SkeletonPose*& pose : workspace->m_HumanSkeletonPose)
            pose = CreateSkeletonPose(*human->m_Skeleton, allocator);
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // The poses and masks go before the workspace because their only pointers here are stored
    // inside it.
    for (int i = 2; i >= 0; --i)
        DestroySkeletonPose(workspace->m_HumanSkeletonPose[i], allocator);
    for (int i = 2; i >= 0; --i)
        DestroySkeletonPose(workspace->m_BodySkeletonPose[i], allocator);
    allocator.Deallocate(workspace->m_ChannelMasks);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarOutput* output = allocator.Construct<AvatarOutput>(16);
    // Both human poses are put into their initial state in place; the skeleton pose is the one
    // part with an allocation of its own, and the only one DestroyAvatarOutput releases
    // separately.
    HumanPoseInit(output->m_HumanPose);
    HumanPoseInit(output->m_HumanPoseBase);
    output->m_SkeletonPose = CreateAvatarPose(avatar, allocator);
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    DestroySkeletonPose(output->m_SkeletonPose, allocator);
    allocator.Deallocate(output);
}

// Builds the controller's state in three steps: arrays sized by layer and machine count, parameter
// values with their defaults, then the contents of each layer and machine. Parameter count and
// node count are the same for every layer, so each layer's blending state can hold any parameter
// and any node.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar, memory::Allocator& allocator)
{
    ControllerMemory* memory = allocator.Construct<ControllerMemory>();
    memory->m_HumanLayerCount = controller.m_LayerCount;
    memory->m_StateMachineCount = controller.m_StateMachineCount;
    // Default offset pointers are null, so a machine missing from the controller leaves an empty
    // slot and the other indices keep their meaning.
    memory->m_StateMachineMemory = allocator.ConstructDefaultArray<OffsetPtr<StateMachineMemory> >(memory->m_StateMachineCount);
    // Default BlendingState: identity transforms, everything else zero.
    memory->m_InteruptedTransitionsBlendingStateArray = allocator.ConstructDefaultArray<BlendingState>(memory->m_HumanLayerCount, 16);
    memory->m_LayerWeights = allocator.ConstructArray<float>(memory->m_HumanLayerCount, 4);
    memory->m_LayerSkeletonMask = allocator.ConstructDefaultArray<OffsetPtr<SkeletonMask> >(memory->m_HumanLayerCount);

    static const ValueArrayConstant kNoParameters;
    const ValueArrayConstant& parameters = controller.m_Values ? *controller.m_Values : kNoParameters;
    // The array takes its shape from the parameter description first; the defaults are then copied
    // over it. Without stored defaults the values stay as CreateValueArray made them.
    ValueArray* values = CreateValueArray(parameters, allocator);
    if (values && controller.m_DefaultValues)
        CopyValueArray(*controller.m_DefaultValues, *values);
    memory->m_Values = values;

    memory->m_AdditionalCount = parameters.m_Count;
    bool* isAdditional = allocator.ConstructArray<bool>(memory->m_AdditionalCount, 4);
    // ConstructArray does not initialise, so the flags need this explicit pass before anyone reads
    // them.
    for (uint32_t i = 0; i < memory->m_AdditionalCount; ++i)
        isAdditional[i] = false;
    memory->m_IsAdditionalArray = isAdditional;

    const uint32_t nodeCount = AvatarNodeCount(avatar);
    for (uint32_t layer = 0; layer < memory->m_HumanLayerCount; ++layer)
    {
        // Also unset until now. Every layer starts at weight 0, layer 0 included, so weights have
        // to be assigned before a layer can count.
        memory->m_LayerWeights[layer] = 0.0f;
        BlendingState& state = memory->m_InteruptedTransitionsBlendingStateArray[layer];
        state.m_Pose = CreateHumanPose(allocator);
        state.m_SkeletonPose = CreateAvatarPose(avatar, allocator);
        // The mask has one word per avatar node and the index array one entry per parameter. With
        // 50 nodes and 8 parameters, each layer gets 50 mask words and 8 indices, all zero.
        state.data.m_SkeletonPoseMaskCount = nodeCount;
        state.m_SkeletonPoseMask = ZeroedArray<uint32_t>(allocator, nodeCount);
        state.m_AdditionalValueCount = parameters.m_Count;
        state.m_AdditionalValue = CreateValueArray(parameters, allocator);
        state.m_AdditionalValueIndexArray = ZeroedArray<int32_t>(allocator, parameters.m_Count);
    }
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        if (const StateMachineConstant* machine = StateMachineOf(controller, i))
            memory->m_StateMachineMemory[i] = CreateStateMachineMemory(*machine, allocator);
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    // The loop conditions test the array as well as the count, because the counts are set before
    // the arrays are allocated and a missing array must not be indexed.
    for (uint32_t layer = 0; layer < memory->m_HumanLayerCount && memory->m_InteruptedTransitionsBlendingStateArray; ++layer)
    {
        BlendingState& state = memory->m_InteruptedTransitionsBlendingStateArray[layer];
        DestroyHumanPose(state.m_Pose.Get(), allocator);
        DestroySkeletonPose(state.m_SkeletonPose.Get(), allocator);
        DestroyValueArray(state.m_AdditionalValue.Get(), allocator);
        allocator.Deallocate(state.m_AdditionalValueIndexArray.Get());
        allocator.Deallocate(state.m_SkeletonPoseMask.Get());
    }
    for (uint32_t i = 0; i < memory->m_StateMachineCount && memory->m_StateMachineMemory; ++i)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[i].Get(), allocator);
    // Contents of the layers and machines are gone by now, so the arrays that held their pointers
    // can follow, and the record itself comes last.
    DestroyValueArray(memory->m_Values.Get(), allocator);
    allocator.Deallocate(memory->m_LayerSkeletonMask.Get());
    allocator.Deallocate(memory->m_LayerWeights.Get());
    allocator.Deallocate(memory->m_IsAdditionalArray.Get());
    allocator.Deallocate(memory->m_InteruptedTransitionsBlendingStateArray.Get());
    allocator.Deallocate(memory->m_StateMachineMemory.Get());
    allocator.Deallocate(memory);
}

// Adds up the leaf counts of the layer's own motion set over all states of its machine. If the
// layer uses set 1 and three states list 2, 0 and 3 leaves there, the result is 5. A clip used by
// two states counts twice, so a slot stands for a use of a clip rather than for the clip.
uint32_t CountLayerClips(const ControllerConstant& controller, uint32_t layer)
{
    if (layer >= controller.m_LayerCount || !controller.m_LayerArray[layer])
        return 0;
    const LayerConstant& constant = *controller.m_LayerArray[layer];
    const StateMachineConstant* machine = StateMachineOf(controller, constant.m_StateMachineIndex);
    if (!machine)
        return 0;
    uint32_t count = 0;
    for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine->m_StateConstantArray[s];
        // A state with fewer motion sets than the layer asks for, or with no leaf list, adds
        // nothing. Code that walks the slots in state order has to skip such states in the same
        // way.
        if (constant.m_StateMachineMotionSetIndex < state.m_MotionSetCount && state.m_LeafInfoArray)
            count += state.m_LeafInfoArray[constant.m_StateMachineMotionSetIndex].m_Count;
    }
    return count;
}

// Finds the blend tree with the most active leaves among the machines used by layers and returns
// twice that number, so two states of that size fit side by side. A largest count of 5 gives 10;
// without any tree the result is 2, one motion for each state.
uint32_t ComputeMotionCapacity(const ControllerConstant& controller)
{
    uint32_t largest = 0;
    for (uint32_t layer = 0; layer < controller.m_LayerCount; ++layer)
    {
        const StateMachineConstant* machine = controller.m_LayerArray[layer] ? StateMachineOf(controller, controller.m_LayerArray[layer]->m_StateMachineIndex) : nullptr;
        // A missing machine ends the loop at once. All motion sets are scanned here, not just the
        // layer's own, so the capacity holds whichever set a layer selects.
        for (uint32_t s = 0; machine && s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            for (uint32_t set = 0; set < state.m_MotionSetCount; ++set)
            {
                // A negative index marks a motion set without a blend tree, and it must be ruled
                // out before the cast to unsigned.
                const int32_t tree = state.m_BlendTreeConstantIndexArray ? state.m_BlendTreeConstantIndexArray[set] : -1;
                if (tree >= 0 && state.m_BlendTreeConstantArray[uint32_t(tree)])
                {
                    const uint32_t leaves = CountBlendTreeActiveLeavesFromRoot(*state.m_BlendTreeConstantArray[uint32_t(tree)]);
                    largest = leaves > largest ? leaves : largest;
                }
            }
        }
    }
    return 2 * largest > 2 ? 2 * largest : 2;
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = allocator.Construct<ControllerWorkspace>();
    // Both counts are copied because DestroyControllerWorkspace has no controller to ask.
    workspace->m_StateMachineCount = controller.m_StateMachineCount;
    workspace->m_LayerCount = controller.m_LayerCount;
    workspace->m_StateMachineWorkspace = ZeroedArray<StateMachineWorkspace*>(allocator, controller.m_StateMachineCount);
    workspace->m_StateMachineOutput = ZeroedArray<StateMachineOutput*>(allocator, controller.m_StateMachineCount);
    static const ValueArrayConstant kNoParameters;
    workspace->m_Values = CreateValueArray(controller.m_Values ? *controller.m_Values : kNoParameters, allocator);
    // One sum per parameter, parallel to m_Values, so the same index serves both.
    workspace->m_ValueWeightSums = ZeroedArray<float>(allocator, ParameterCount(controller));
    workspace->m_LayerClipOutputs = ZeroedArray<ClipOutput**>(allocator, controller.m_LayerCount);
    // Rows have the same lengths as those of the clip tables, so a layer and slot pair addresses
    // the same clip use in each. The pointers start null.
    for (uint32_t layer = 0; layer < controller.m_LayerCount; ++layer)
        workspace->m_LayerClipOutputs[layer] = ZeroedArray<ClipOutput*>(allocator, CountLayerClips(controller, layer));

    // Computed once and handed to the buffers, outputs and workspaces alike: a machine's output
    // must not hold more motions than the blend buffers have slots for.
    const uint32_t capacity = ComputeMotionCapacity(controller);
    workspace->m_BlendBuffers = CreateMotionBlendBuffers(capacity, avatar, allocator);
    for (uint32_t i = 0; i < controller.m_StateMachineCount; ++i)
        if (const StateMachineConstant* machine = StateMachineOf(controller, i))
        {
            workspace->m_StateMachineOutput[i] = CreateStateMachineOutput(*machine, capacity, allocator);
            workspace->m_StateMachineWorkspace[i] = CreateStateMachineWorkspace(*machine, capacity, allocator);
        }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // Only the rows of pointers are freed here, not the clip outputs they refer to.
    for (uint32_t layer = 0; layer < workspace->m_LayerCount; ++layer)
        allocator.Deallocate(workspace->m_LayerClipOutputs[layer]);
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], allocator);
    }
    DestroyMotionBlendBuffers(workspace->m_BlendBuffers, allocator);
    allocator.Deallocate(workspace->m_LayerClipOutputs);
    allocator.Deallocate(workspace->m_StateMachineOutput);
    allocator.Deallocate(workspace->m_StateMachineWorkspace);
    DestroyValueArray(workspace->m_Values, allocator);
    allocator.Deallocate(workspace->m_ValueWeightSums);
    allocator.Deallocate(workspace);
}

// Lays out parallel arrays in which one index stands for one motion being blended. Each slot also
// gets a full avatar pose and a node mask: with capacity 10 and 60 nodes that is 10 poses and 10
// masks of 60 words, so memory grows with the product of the two.
MotionBlendBuffers* CreateMotionBlendBuffers(uint32_t capacity, const AvatarConstant& avatar, memory::Allocator& allocator)
{
    MotionBlendBuffers* buffers = allocator.Construct<MotionBlendBuffers>();
    buffers->m_MotionIndices = ZeroedArray<uint32_t>(allocator, capacity);
    buffers->m_SkeletonPoses = ZeroedArray<SkeletonPose*>(allocator, capacity);
    buffers->m_NodeMasks = ZeroedArray<uint32_t*>(allocator, capacity);
    for (uint32_t i = 0; i < capacity; ++i)
    {
        buffers->m_SkeletonPoses[i] = CreateAvatarPose(avatar, allocator);
        // Unlike the arrays above, the mask words are not zeroed and must be filled for a slot
        // before it is used.
        buffers->m_NodeMasks[i] = allocator.ConstructArray<uint32_t>(AvatarNodeCount(avatar), 4);
    }
    // These transforms need constructed defaults: zero bytes would not be an identity transform.
    buffers->m_DX = allocator.ConstructDefaultArray<xform>(capacity, 16);
    buffers->m_LeftFootX = allocator.ConstructDefaultArray<xform>(capacity, 16);
    buffers->m_RightFootX = allocator.ConstructDefaultArray<xform>(capacity, 16);
    buffers->m_TargetX = allocator.ConstructDefaultArray<xform>(capacity, 16);
    buffers->m_Weights = ZeroedArray<float>(allocator, capacity);
    buffers->m_GravityWeights = ZeroedArray<float>(allocator, capacity);
    buffers->m_Times = ZeroedArray<float>(allocator, capacity);
    // The pointer arrays from here on refer to constant data elsewhere. The buffers own the arrays
    // but not what they point to.
    buffers->m_ValueConstants = ZeroedArray<const ValueArrayConstant*>(allocator, capacity);
    buffers->m_Values = ZeroedArray<const ValueArray*>(allocator, capacity);
    buffers->m_ValuePositions = ZeroedArray<const int32_t*>(allocator, capacity);
    buffers->m_ValueCounts = ZeroedArray<uint32_t>(allocator, capacity);
    buffers->m_HumanPoses = ZeroedArray<const HumanPose*>(allocator, capacity);
    buffers->m_Capacity = capacity;
    return buffers;
}

void DestroyMotionBlendBuffers(MotionBlendBuffers* buffers, memory::Allocator& allocator)
{
    if (!buffers)
        return;
    // Poses and masks are released first, while the arrays that hold their pointers still exist.
    for (uint32_t i = 0; i < buffers->m_Capacity; ++i)
    {
        DestroySkeletonPose(buffers->m_SkeletonPoses[i], allocator);
        allocator.Deallocate(buffers->m_NodeMasks[i]);
    }
    // Must name every array made in CreateMotionBlendBuffers; one added there and not here would
    // stay allocated.
    void* arrays[] = {buffers->m_MotionIndices, buffers->m_SkeletonPoses, buffers->m_NodeMasks, buffers->m_DX, buffers->m_LeftFootX,
                      buffers->m_RightFootX, buffers->m_TargetX, buffers->m_Weights, buffers->m_GravityWeights, buffers->m_Times,
                      buffers->m_ValueConstants, buffers->m_Values, buffers->m_ValuePositions, buffers->m_ValueCounts, buffers->m_HumanPoses};
    for (void* array : arrays)
        allocator.Deallocate(array);
    allocator.Deallocate(buffers);
}

AnimatorClipTable* CreateAnimatorClipTable(const ControllerConstant& controller, memory::Allocator& allocator)
{
    return CreateClipTable<AnimatorClipTable, AnimatorClipTable::Entry>(controller, allocator);
}

void DestroyAnimatorClipTable(AnimatorClipTable* table, memory::Allocator& allocator)
{
    DestroyClipTable(table, allocator);
}

AnimatorClipMemoryTable* CreateAnimatorClipMemoryTable(const ControllerConstant& controller, memory::Allocator& allocator)
{
    // Here an entry is a pointer to a clip's memory, so each slot starts as null until a memory is
    // assigned to it.
    return CreateClipTable<AnimatorClipMemoryTable, ClipMemory*>(controller, allocator);
}

void DestroyAnimatorClipMemoryTable(AnimatorClipMemoryTable* table, memory::Allocator& allocator)
{
    DestroyClipTable(table, allocator);
}
} // namespace motivar
