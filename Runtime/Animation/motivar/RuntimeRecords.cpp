/*
 * Flattens an AvatarMemory tree into one contiguous block. PackAvatarMemory runs an
 * AvatarMemoryPacker from the root: a Fields overload hands a record's members to Value, Values,
 * Pointer or Array, and the last two return through Element to Fields for their targets, so the
 * recursion follows the tree. The finished bytes are used directly as an AvatarMemory, so each
 * field list must match its struct in order, width and padding. A member added to a record needs a
 * matching write at the same place in its Fields overload.
 */
#include "Runtime/Animation/motivar/RuntimeRecords.h"

#include <cstring>

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Serialize/BlobWrite.h"

namespace motivar
{
namespace
{
// Writes records field by field in their declared order; every target of an offset pointer is
// placed right after the pointer is written, its own children before the next field's target.
class AvatarMemoryPacker
{
public:
    explicit AvatarMemoryPacker(dynamic_array<uint8_t>& out) : m_Blob(out, 0, -2) {}

    template<class T>
    void Root(const T& record)
    {
        m_Blob.Push(sizeof(T), &record, alignof(T));
        Fields(record);
        m_Blob.Pop();
    }

private:
    template<class T>
    void Value(const T& v) { m_Blob.WriteValue(v); }
    template<class T, size_t N>
    void Values(const T (&v)[N])
    {
        for (const T& e : v)
            Value(e);
    }
    // Being a non-template, this overload wins over the generic Value for a float4, as the one
    // below does for an xform, so both reach the blob as single floats.
    void Value(const float4& v)
    {
        Value(v.x), Value(v.y), Value(v.z), Value(v.w);
    }
    void Value(const xform& x)
    {
        Value(x.t), Value(x.q), Value(x.s);
    }

    // A pointer to one record.
    template<class T>
    void Pointer(const OffsetPtr<T>& p)
    {
        const T* target = p.Get();
        // The pointer field is written even when there is no target, because the fields after it
        // must keep their offsets.
        m_Blob.WriteOffsetPtr(target != nullptr, nullptr, alignof(T));
        if (!target)
            return;
        m_Blob.Push(sizeof(T), target, alignof(T));
        Element(*target);
        m_Blob.Pop();
    }
    // A pointer to count elements placed as one run; the elements' children follow in order.
    template<class T>
    void Array(const OffsetPtr<T>& p, uint32_t count, size_t alignment = alignof(T))
    {
        const T* target = p.Get();
        // A count of 0 is stored as a null pointer even if the source pointer is set, so no empty
        // run is placed.
        const bool present = target != nullptr && count != 0;
        m_Blob.WriteOffsetPtr(present, nullptr, alignment);
        if (!present)
            return;
        m_Blob.Push(sizeof(T) * count, target, alignment);
        for (uint32_t i = 0; i < count; ++i)
            Element(target[i]);
        m_Blob.Pop();
    }

    template<class T>
    void Element(const T& v)
    {
        // Numbers are written directly and records go to their Fields overload. An OffsetPtr
        // element lands in the overload that calls Pointer, which is how arrays of pointers get
        // their targets packed too.
        if constexpr (std::is_arithmetic<T>::value)
            Value(v);
        else
            Fields(v);
    }
    template<class T>
    void Fields(const OffsetPtr<T>& p) { Pointer(p); }
    void Fields(const float4& v) { Value(v); }
    void Fields(const xform& v) { Value(v); }

    void Fields(const AvatarMemory& r)
    {
        Pointer(r.m_ControllerMemory);
        // The 8-byte pointer and these two words make 16 bytes, which puts m_AvatarX on the
        // 16-byte boundary the struct gives it.
        Values(r.m_Padding0);
        Value(r.m_AvatarX), Value(r.m_LeftFootX), Value(r.m_RightFootX), Value(r.m_Pivot);
        Value(r.m_PivotWeight), Value(r.m_FirstEval);
        Values(r.m_Padding1);
    }
    void Fields(const ControllerMemory& r)
    {
        Value(r.m_StateMachineCount);
        Array(r.m_StateMachineMemory, r.m_StateMachineCount);
        Value(r.m_HumanLayerCount);
        Array(r.m_InteruptedTransitionsBlendingStateArray, r.m_HumanLayerCount);
        Array(r.m_LayerWeights, r.m_HumanLayerCount);
        // An unmasked layer keeps its slot as a null pointer. With two layers and a mask on the
        // first, the run is two 8-byte pointers and one SkeletonMask follows.
        Array(r.m_LayerSkeletonMask, r.m_HumanLayerCount);
        Value(r.m_AdditionalCount);
        Array(r.m_IsAdditionalArray, r.m_AdditionalCount);
        Pointer(r.m_Values);
    }
    void Fields(const StateMachineMemory& r)
    {
        Value(r.m_MotionSetCount);
        Array(r.m_MotionSetAutoWeightArray, r.m_MotionSetCount);
        Value(r.m_StateMemoryCount);
        Array(r.m_StateMemoryArray, r.m_StateMemoryCount);
        Value(r.m_CurrentStateIndex), Value(r.m_NextStateIndex), Value(r.m_TransitionId);
        Value(r.m_TransitionTime), Value(r.m_TransitionDuration), Value(r.m_TransitionOffset);
        Value(r.m_InInterruptedTransition), Value(r.m_InTransition);
        Values(r.m_Padding);
    }
    void Fields(const StateMemory& r) { Value(r.m_PreviousTime), Value(r.m_Duration); }
    void Fields(const BlendingState& r)
    {
        Pointer(r.m_Pose);
        Pointer(r.m_SkeletonPose);
        Value(r.data.m_SkeletonPoseMaskCount);
        Array(r.m_SkeletonPoseMask, r.data.m_SkeletonPoseMaskCount);
        // The fields so far take 8 + 8 + 4 + 8 bytes; this word brings them to 32, so the
        // transforms start 16-byte aligned.
        Value(r.m_Padding0);
        Value(r.m_DX), Value(r.m_TargetX), Value(r.m_PrevLeftFootX), Value(r.m_PrevRightFootX);
        Value(r.m_GravityWeight), Value(r.m_BlendFactor), Value(r.m_AdditionalValueCount);
        Pointer(r.m_AdditionalValueConstant);
        Pointer(r.m_AdditionalValue);
        Array(r.m_AdditionalValueIndexArray, r.m_AdditionalValueCount);
        Values(r.m_Padding1);
    }
    void Fields(const HumanGoal& r)
    {
        Value(r.m_X), Value(r.m_WeightT), Value(r.m_WeightR);
        // These zeros stand for the tail of HumanGoal: a 48-byte transform and two floats make 56
        // bytes, while the struct takes 64. Without them the next goal in m_GoalArray would start
        // 8 bytes early.
        Value(uint32_t(0)), Value(uint32_t(0));
    }
    void Fields(const HandPose& r)
    {
        Value(r.m_GrabX);
        Values(r.m_DoFArray);
        Value(r.m_Override), Value(r.m_CloseOpen), Value(r.m_InOut), Value(r.m_Grab);
    }
    void Fields(const HumanPose& r)
    {
        Value(r.m_RootX), Value(r.m_LookAtPosition), Value(r.m_LookAtWeight);
        for (const HumanGoal& goal : r.m_GoalArray)
            Fields(goal);
        Fields(r.m_LeftHandPose), Fields(r.m_RightHandPose);
        Values(r.m_DoFArray);
    }
    void Fields(const SkeletonPose& r)
    {
        Value(r.m_Count);
        Array(r.m_X, r.m_Count);
        Value(r.m_Padding);
    }
    void Fields(const SkeletonMask& r)
    {
        Value(r.m_Count);
        Array(r.m_Data, r.m_Count);
    }
    void Fields(const SkeletonMaskElement& r) { Value(r.m_Index), Value(r.m_Weight); }
    void Fields(const ValueConstant& r) { Value(r.m_ID), Value(r.m_TypeID), Value(r.m_Type), Value(r.m_Index); }
    void Fields(const ValueArrayConstant& r)
    {
        Value(r.m_Count);
        Array(r.m_ValueArray, r.m_Count);
    }
    void Fields(const ValueArray& r)
    {
        Value(r.m_BoolCount);
        Array(r.m_BoolValues, r.m_BoolCount, 1);
        Value(r.m_IntCount);
        Array(r.m_IntValues, r.m_IntCount, 4);
        Value(r.m_FloatCount);
        Array(r.m_FloatValues, r.m_FloatCount, 4);
        // The count is written before its array in each of the four groups, as ValueArray declares
        // them; 4 + 8 bytes per group gives its 48 bytes.
        Value(r.m_VectorCount);
        Array(r.m_VectorValues, r.m_VectorCount, 16);
    }

    BlobWrite m_Blob;
};
} // namespace

AvatarMemory* PackAvatarMemory(const AvatarMemory& root, memory::Allocator& allocator, uint32_t& size)
{
    // The total size is known only after the whole tree has been walked, so the bytes are gathered
    // here first and the allocator is asked once for the exact amount.
    dynamic_array<uint8_t> bytes;
    AvatarMemoryPacker(bytes).Root(root);
    // 16 is the alignment of AvatarMemory, the strictest that the records in the tree declare. The
    // block is not released here, so that falls to the caller.
    void* block = allocator.Allocate(bytes.size(), 16);
    size = block ? uint32_t(bytes.size()) : 0;
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<AvatarMemory*>(block);
}
} // namespace motivar
