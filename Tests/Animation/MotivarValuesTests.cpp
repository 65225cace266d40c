// Value arrays, the runtime name table and the packed avatar memory block.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "MotivarConstantBuilder.h"
#include "MotivarTestAllocator.h"
#include "Runtime/Animation/motivar/HumanPose.h"
#include "Runtime/Animation/motivar/RuntimeNameTable.h"
#include "Runtime/Animation/motivar/RuntimeRecords.h"
#include "Runtime/Animation/motivar/StateMachine.h"
#include "Runtime/Animation/motivar/ValueArray.h"

using namespace motivar;

namespace
{
// The index counts within the array of the entry's own type, not within the constant, which is why
// a bool listed after two floats still has index 0.
ValueConstant Entry(uint32_t id, uint32_t type, uint32_t index)
{
    ValueConstant v;
    v.m_ID = id;
    v.m_Type = type;
    v.m_Index = index;
    return v;
}
// Reference checksum from zlib, so the name table and ComputeNameId are compared with an
// independent implementation and not with themselves.
uint32_t ZlibCrc(const char* text) { return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text)))); }
} // namespace

TEST(MotivarValues, CreationCountsStoredTypesOnly)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    // Five entries but only three stored values: types 2 and 9 add to none of the float, int and
    // bool counts checked below.
    ValueArrayConstant* constant = builder.MakeValues({Entry(1, kFloatType, 0), Entry(2, kFloatType, 1), Entry(3, kBoolType, 0), Entry(4, 2, 0), Entry(5, 9, 0)});
    ValueArray* values = CreateValueArray(*constant, allocator);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_BoolCount, 1u);
    EXPECT_EQ(values->m_IntCount, 0u);
    // A type with no entries gets no array at all, so code that reads ints has to check the count
    // first.
    EXPECT_TRUE(values->m_IntValues.IsNull());
    EXPECT_EQ(values->m_FloatValues[1], 0.0f);
    // The answer is the entry's position in the constant, here 2 for the third entry, and not its
    // m_Index, which is 0. An unknown id and a null constant both give -1.
    EXPECT_EQ(FindValueIndex(constant, 3), 2);
    EXPECT_EQ(FindValueIndex(constant, 77), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 1), -1);
    DestroyValueArray(values, allocator);
    DestroyValueArray(nullptr, allocator);
}

TEST(MotivarValues, CopiesByCountAndById)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ValueArrayConstant* big = builder.MakeValues({Entry(1, kFloatType, 0), Entry(2, kFloatType, 1), Entry(3, kIntType, 0), Entry(4, kBoolType, 0)});
    // Shares ids 2, 3 and 4 with the big constant, but id 2 sits in another float slot and id 3
    // changes from int to float. These differences separate a copy by slot from a copy by id.
    ValueArrayConstant* small = builder.MakeValues({Entry(2, kFloatType, 0), Entry(3, kFloatType, 1), Entry(4, kBoolType, 0)});
    ValueArray* from = CreateValueArray(*big, allocator);
    ValueArray* to = CreateValueArray(*small, allocator);
    from->m_FloatValues[0] = 1.5f;
    from->m_FloatValues[1] = 2.5f;
    from->m_IntValues[0] = 7;
    from->m_BoolValues[0] = true;

    // Works slot by slot and ignores ids: the destination's slot 0 belongs to id 2, yet it
    // receives 1.5, the value of id 1.
    CopyValueArray(*from, *to);
    EXPECT_EQ(to->m_FloatValues[0], 1.5f);
    EXPECT_EQ(to->m_FloatValues[1], 2.5f);

    // Cleared so that the floats found after the copy by id cannot be left over from the copy by
    // slot.
    to->m_FloatValues[0] = to->m_FloatValues[1] = 0.0f;
    // One element per destination entry, preset to 9 to show that entries without a match are
    // written too, as 0. The result 1, 0, 1 follows the order of ids 2, 3 and 4.
    float mask[3] = {9, 9, 9};
    CopyValuesById(*big, *from, nullptr, big->m_Count, *small, *to, mask);
    EXPECT_EQ(to->m_FloatValues[0], 2.5f); // id 2 float to float
    EXPECT_EQ(to->m_FloatValues[1], 0.0f); // id 3 int to float: types differ, nothing copied
    EXPECT_TRUE(to->m_BoolValues[0]);
    EXPECT_EQ(std::vector<float>(mask, mask + 3), (std::vector<float>{1, 0, 1}));
    DestroyValueArray(from, allocator);
    DestroyValueArray(to, allocator);
}

TEST(MotivarValues, BlendByIdFillsMissingValuesWithTheDefault)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ValueArrayConstant* withValue = builder.MakeValues({Entry(42, kFloatType, 0)});
    ValueArrayConstant* without = builder.MakeValues({Entry(43, kFloatType, 0)});
    ValueArrayConstant* destination = builder.MakeValues({Entry(42, kFloatType, 0), Entry(50, kBoolType, 0)});
    ValueArray* first = CreateValueArray(*withValue, allocator);
    ValueArray* second = CreateValueArray(*without, allocator);
    ValueArray* defaults = CreateValueArray(*destination, allocator);
    ValueArray* out = CreateValueArray(*destination, allocator);
    first->m_FloatValues[0] = 2.0f;
    // Lies in the same float slot as id 42 does elsewhere but belongs to id 43. If the blend went
    // by slot, this 99 would show up in the result.
    second->m_FloatValues[0] = 99.0f;
    defaults->m_FloatValues[0] = 10.0f;
    const ValueArrayConstant* constants[] = {withValue, without};
    const ValueArray* sources[] = {first, second};
    const float weights[] = {0.25f, 0.25f};
    float sums[2] = {-1, -1};
    // For id 42 the first source gives 2 * 0.25 = 0.5. The second lacks the id, so the default
    // stands in with its weight: 10 * 0.25 = 2.5. The output is 3, and the weight sum of 0.5
    // counts both sources. The bool entry matches no source, and its sum is set from -1 to 0.
    BlendValuesById(constants, sources, weights, 2, *destination, *defaults, *out, sums);
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 3.0f);
    EXPECT_FLOAT_EQ(sums[0], 0.5f);
    EXPECT_FLOAT_EQ(sums[1], 0.0f);

    const float perValue[] = {0.5f, 1.0f};
    out->m_FloatValues[0] = 0.0f;
    // The overall weight is multiplied by the one per value: 1.0 * 0.5 of 10, starting from 0,
    // gives 5.
    BlendFloatValues(*destination, *out, *defaults, 1.0f, perValue, nullptr);
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 5.0f);
    // Adds on top of what is there: 5 + 0.5 * 10 = 10, where a mix of 5 and 10 would give 7.5.
    // Without an array of weights per value, the overall weight applies alone.
    AddFloatValues(*destination, *out, *defaults, 0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 10.0f);
    // A false flag leaves the value as it is, despite the array's name: the output stays 10 and
    // does not become the 2 held by first.
    const bool skip[] = {false, false};
    CopyFloatValuesMasked(*out, *destination, *first, skip);
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 10.0f);
    for (ValueArray* v : {first, second, defaults, out})
        DestroyValueArray(v, allocator);
}

TEST(MotivarNames, TableIdsAreTheStandardCrcOfTheirNames)
{
    const RuntimeName* table = GetRuntimeNameTable();
    // Pins names to fixed positions in the table. The loop over the whole table further down would
    // still pass if entries were reordered, because it only compares each id with its own name.
    const struct { int index; const char* name; } entries[] = {{0, "T"}, {12, "Result"}, {13, "Min"}, {15, "Value"}, {43, "GravityWeight"},
                                                                {67, "LeftFoot.WeightT"}, {92, "PositionX"}, {101, "ScaleZ"}};
    for (const auto& e : entries)
    {
        EXPECT_STREQ(table[e.index].name, e.name);
        EXPECT_EQ(GetRuntimeNameId(e.index), ZlibCrc(e.name)) << e.name;
    }
    for (int k = 0; k < kRuntimeNameCount; ++k)
        EXPECT_EQ(table[k].id, ZlibCrc(table[k].name)) << k;
    // The well-known check value of CRC-32 for the digits 1 to 9, which ties the function to the
    // standard without going through the table.
    EXPECT_EQ(ComputeNameId("123456789"), 0xCBF43926u);
    EXPECT_EQ(ComputeNameId(""), 0u);
}

namespace
{
// A controller memory tree of one state machine (two states) and the given layer count, made of
// separate records as creation makes them.
struct ControllerTree
{
    // Builds each record separately and links them through OffsetPtr fields, while the raw
    // pointers are also kept as members so that the destructor can free every piece. The allocator
    // is held by reference and has to outlive the tree.
    ControllerTree(MotivarConstantBuilder& builder, MotivarTestAllocator& allocator, uint32_t layers) : m_Allocator(allocator)
    {
        StateMachineConstant* machine = builder.StateMachine({builder.State(nullptr, 0, {}), builder.State(nullptr, 0, {})});
        root = allocator.Construct<AvatarMemory>(16);
        controller = allocator.Construct<ControllerMemory>();
        machineMemory = CreateStateMachineMemory(*machine, allocator);
        // A recognisable value at the end of the longest pointer chain: root, controller, machine
        // array, machine, state array, state. Reading it from the moved copy proves every link on
        // the way.
        machineMemory->m_StateMemoryArray[1]->m_PreviousTime = 0.75f;
        machines = allocator.ConstructDefaultArray<OffsetPtr<StateMachineMemory> >(1);
        machines[0] = machineMemory;
        controller->m_StateMachineCount = 1;
        controller->m_StateMachineMemory = machines;
        controller->m_HumanLayerCount = layers;
        blending = allocator.ConstructDefaultArray<BlendingState>(layers, 16);
        for (uint32_t i = 0; i < layers; ++i)
        {
            poses.push_back(CreateHumanPose(allocator));
            // Values differ per layer, so a mixed-up child pointer is noticed: DoF 3 holds 1, 2, 3
            // and the blend factor 0, 0.5, 1.
            poses.back()->m_DoFArray[3] = float(i + 1);
            blending[i].m_Pose = poses.back();
            skeletonPoses.push_back(CreateSkeletonPose(2, allocator));
            blending[i].m_SkeletonPose = skeletonPoses.back();
            blending[i].m_BlendFactor = 0.5f * float(i);
        }
        controller->m_InteruptedTransitionsBlendingStateArray = blending;
        weights = allocator.ConstructDefaultArray<float>(layers);
        controller->m_LayerWeights = weights;
        root->m_ControllerMemory = controller;
    }
    // Poses and the state machine memory go back through their own destroy functions, matching how
    // they were created. Single records and plain arrays are deallocated directly.
    ~ControllerTree()
    {
        for (HumanPose* p : poses)
            DestroyHumanPose(p, m_Allocator);
        for (SkeletonPose* p : skeletonPoses)
            DestroySkeletonPose(p, m_Allocator);
        m_Allocator.Deallocate(weights);
        m_Allocator.Deallocate(blending);
        m_Allocator.Deallocate(machines);
        DestroyStateMachineMemory(machineMemory, m_Allocator);
        m_Allocator.Deallocate(controller);
        m_Allocator.Deallocate(root);
    }
    MotivarTestAllocator& m_Allocator;
    AvatarMemory* root;
    ControllerMemory* controller;
    StateMachineMemory* machineMemory;
    OffsetPtr<StateMachineMemory>* machines;
    BlendingState* blending;
    float* weights;
    std::vector<HumanPose*> poses;
    std::vector<SkeletonPose*> skeletonPoses;
};

// Byte distance from base to p. A p that lies before base wraps round to a huge size_t, so the
// comparisons below fail and do not pass by chance.
size_t Offset(const void* base, const void* p) { return size_t(static_cast<const char*>(p) - static_cast<const char*>(base)); }
} // namespace

TEST(MotivarAvatarMemory, PackedBlockIsDepthFirstAndSurvivesACopy)
{
    MotivarConstantBuilder builder;
    MotivarTestAllocator allocator;
    ControllerTree tree(builder, allocator, 3);
    uint32_t size = 0;
    AvatarMemory* block = PackAvatarMemory(*tree.root, allocator, size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);

    // The controller memory follows the root at the next 4-aligned position; cache words are 0.
    EXPECT_EQ(block->m_ControllerMemory.GetOffset(), int64_t(sizeof(AvatarMemory)));
    // Starts at 1 so that the 0 must come from the block. The word is copied out of bytes 4 to 7
    // with memcpy, as no typed field is read there.
    uint32_t cacheWord = 1;
    std::memcpy(&cacheWord, reinterpret_cast<char*>(block) + 4, 4);
    EXPECT_EQ(cacheWord, 0u);
    const ControllerMemory* controller = block->m_ControllerMemory.Get();
    // Its first target (the state machine pointer array) comes right after it, depth first.
    EXPECT_EQ(Offset(block, controller->m_StateMachineMemory.Get()), sizeof(AvatarMemory) + sizeof(ControllerMemory));
    const BlendingState* states = controller->m_InteruptedTransitionsBlendingStateArray.Get();
    EXPECT_EQ(Offset(block, states) % 16, 0u);
    // The three blending states are one run, then the first one's children, then the second's.
    EXPECT_EQ(Offset(block, states[0].m_Pose.Get()), Offset(block, states) + 3 * sizeof(BlendingState));
    // Depth first means that both children of layer 0 come before any child of layer 1.
    EXPECT_LT(Offset(block, states[0].m_SkeletonPose.Get()), Offset(block, states[1].m_Pose.Get()));
    EXPECT_TRUE(states[0].m_AdditionalValueConstant.IsNull());
    // Bounds the total size: after the header of the last layer's skeleton pose only its two
    // xforms and at most 16 further bytes may follow.
    EXPECT_LE(size, Offset(block, states[2].m_SkeletonPose.Get()) + sizeof(SkeletonPose) + 2 * sizeof(xform) + 16);

    std::vector<uint8_t> copy(size + 16);
    // Moves the start up to the next multiple of 16, which the 16 spare bytes leave room for. An
    // address ending in 8 moves by 8; the outer modulo turns a shift of 16 into 0 when the buffer
    // is already aligned.
    uint8_t* aligned = copy.data() + ((16 - reinterpret_cast<uintptr_t>(copy.data()) % 16) % 16);
    std::memcpy(aligned, block, size);
    std::memset(static_cast<void*>(block), 0xCD, size); // the original is gone: nothing may point into it
    const AvatarMemory* moved = reinterpret_cast<const AvatarMemory*>(aligned);
    const ControllerMemory* movedController = moved->m_ControllerMemory.Get();
    EXPECT_EQ(Offset(aligned, movedController), sizeof(AvatarMemory));
    EXPECT_EQ(movedController->m_HumanLayerCount, 3u);
    const StateMachineMemory* machine = movedController->m_StateMachineMemory[0].Get();
    EXPECT_EQ(machine->m_StateMemoryCount, 2u);
    EXPECT_EQ(machine->m_StateMemoryArray[1]->m_PreviousTime, 0.75f);
    const BlendingState* movedStates = movedController->m_InteruptedTransitionsBlendingStateArray.Get();
    EXPECT_EQ(movedStates[2].m_Pose->m_DoFArray[3], 3.0f);
    EXPECT_EQ(movedStates[1].m_BlendFactor, 0.5f);
    EXPECT_EQ(movedStates[1].m_SkeletonPose->m_X[1], xform());
    // Neither field is set by the tree, so these are the values AvatarMemory gets at construction,
    // carried through packing and copying.
    EXPECT_FLOAT_EQ(moved->m_PivotWeight, 0.5f);
    EXPECT_TRUE(moved->m_FirstEval);
    allocator.Deallocate(block);
}

TEST(MotivarAvatarMemory, NullPointerAppendsNothing)
{
    MotivarTestAllocator allocator;
    AvatarMemory root;
    uint32_t size = 0;
    AvatarMemory* block = PackAvatarMemory(root, allocator, size);
    EXPECT_EQ(size, sizeof(AvatarMemory));
    // Offset 0 is how a null pointer is stored, so packing a root without a controller yields the
    // root alone.
    EXPECT_EQ(block->m_ControllerMemory.GetOffset(), 0);
    EXPECT_EQ(block->m_AvatarX, xform());
    allocator.Deallocate(block);
}
