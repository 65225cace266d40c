/*
 * Reads, writes or describes a ClipMuscleConstant and, in a separate step, checks its indices and
 * sizes. One set of templates serves the binary reader, the binary writer and the type tree, so
 * the order of calls is the stored layout for all three. Control runs from the public entry points
 * through TransferConstant into the pose, clip and array helpers, and the helpers for arrays and
 * offset pointers branch at compile time on the transfer type. Storage behind offset pointers
 * comes from the allocator that is handed down through the calls. The transfer does not call the
 * validation, which looks at a constant that is already filled.
 */
#include "Runtime/Animation/ClipMuscleConstantTransfer.h"

#include <type_traits>

#include "Runtime/Animation/AnimationTransferUtility.h"
#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

using namespace motivar;

namespace
{
// Used with if constexpr, so the branches for other transfer types are discarded at instantiation
// and may call methods that this transfer does not have.
template<class V> constexpr bool IsTypeTree() { return std::is_same<V, TypeTreeTransfer>::value; }
template<class V> constexpr bool IsReader() { return std::is_same<V, BinaryReadTransfer>::value; }

template<class V> void TransferElement(V& transfer, float& value) { transfer.Transfer(value, "data"); }
template<class V> void TransferElement(V& transfer, uint32_t& value) { TransferNamedScalar(transfer, value, "data", "UInt32"); }
template<class V> void TransferElement(V& transfer, int32_t& value) { TransferNamedScalar(transfer, value, "data", "SInt32"); }
// Four 32-bit scalars make 16 streamed bytes. TransferOffsetVector bounds its count by sizeof(T),
// so a new member must keep the streamed size equal to the size in memory, with no padding.
template<class V> void TransferValueElement(V& transfer, ValueConstant& value)
{
    OpenTransferNode(transfer, "data", "ValueConstant", &value);
    TransferNamedScalar(transfer, value.m_ID, "m_ID", "UInt32");
    TransferNamedScalar(transfer, value.m_TypeID, "m_TypeID", "UInt32");
    TransferNamedScalar(transfer, value.m_Type, "m_Type", "UInt32");
    TransferNamedScalar(transfer, value.m_Index, "m_Index", "UInt32");
    CloseTransferNode(transfer);
}
template<class V> void TransferValueElement(V& transfer, ValueDelta& value)
{
    OpenTransferNode(transfer, "data", "ValueDelta", &value);
    transfer.Transfer(value.m_Start, "m_Start");
    transfer.Transfer(value.m_Stop, "m_Stop");
    CloseTransferNode(transfer);
}
template<class V> void TransferValueElement(V& transfer, float& value) { TransferElement(transfer, value); }
template<class V> void TransferValueElement(V& transfer, uint32_t& value) { TransferElement(transfer, value); }
template<class V> void TransferValueElement(V& transfer, int32_t& value) { TransferElement(transfer, value); }
// Declared ahead of the array templates, because ordinary lookup inside a template sees just the
// overloads declared before it. The body has to wait until TransferXform is defined.
template<class V> void TransferValueElement(V& transfer, HumanGoal& value);

// One default element is enough, since a type tree records the shape of an element and not how
// many there are. The data pointer is passed on as an address and no element is read through it
// here.
template<class V, class T>
void DescribeArray(V& transfer, const char* name, const char* containerType, const void* data)
{
    transfer.BeginTransfer(name, containerType, data, 0);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
    T element{};
    TransferValueElement(transfer, element);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// A fixed-size array stored as a count and its elements; the writer writes all of them, the
// reader keeps at most the fixed number and skips the rest.
template<class V, class T, size_t N>
void TransferStaticVector(V& transfer, T (&values)[N], const char* name)
{
    if constexpr (IsTypeTree<V>())
    {
        DescribeArray<V, T>(transfer, name, "staticvector", values);
    }
    else if constexpr (IsReader<V>())
    {
        // With a resource image active the array is consumed through the image call, and the fixed
        // values keep what they held before.
        if (transfer.HasActiveResourceImage())
        {
            int32_t ignored = 0;
            transfer.ReadResourceImageArray(ignored, sizeof(T));
            return;
        }
        // The argument is the least number of bytes an element can take in the stream. A struct
        // passes 1 because its size in memory may include padding that is not streamed, which
        // would make the bound too strict.
        const int32_t count = transfer.ReadCount(std::is_arithmetic<T>::value ? sizeof(T) : 1);
        for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
        {
            // With N = 4 and a stored count of 6, elements 0 to 3 land in values and 4 and 5 are
            // read into a temporary. With a stored count of 2, values[2] and values[3] keep their
            // earlier contents.
            if (size_t(i) < N)
            {
                TransferValueElement(transfer, values[i]);
            }
            else
            {
                // The extra elements must still be read, otherwise the next field would start in
                // the middle of this array.
                T surplus{};
                TransferValueElement(transfer, surplus);
            }
        }
    }
    else
    {
        int32_t count = int32_t(N);
        transfer.Transfer(count, "size");
        for (T& value : values)
            TransferValueElement(transfer, value);
    }
}

// A runtime array (count, offset pointer) stored as a "vector".
template<class V, class T>
void TransferOffsetVector(V& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name, memory::Allocator& allocator)
{
    if constexpr (IsTypeTree<V>())
    {
        (void)count, (void)allocator;
        // The address of the count stands for the whole array here, and the offset pointer is not
        // followed.
        DescribeArray<V, T>(transfer, name, "vector", &count);
    }
    else if constexpr (IsReader<V>())
    {
        if (transfer.HasActiveResourceImage())
        {
            // The data is consumed and the array left as it was.
            int32_t ignored = 0;
            transfer.ReadResourceImageArray(ignored, sizeof(T));
            return;
        }
        // Every element streams exactly sizeof(T) bytes: the count is bounded by the bytes left.
        const int32_t stored = transfer.ReadCount(sizeof(T));
        T* elements = nullptr;
        // A stored count of 0 allocates nothing and leaves elements null, so the array ends up as
        // count 0 with a null pointer.
        if (stored > 0)
        {
            elements = allocator.ConstructDefaultArray<T>(uint32_t(stored), 4);
            if (!elements)
            {
                transfer.GetCache().FailCorrupt("runtime clip array could not be allocated");
                // Count and pointer are cleared together, so that a loop over the count cannot
                // walk through a null or stale pointer.
                count = 0;
                data = nullptr;
                return;
            }
            // Arithmetic elements look the same in memory and in the stream, so they are read as
            // one block: 10 floats are a single read of 40 bytes. Structs go member by member
            // through their overload.
            if constexpr (std::is_arithmetic<T>::value)
                transfer.ReadDirect(elements, sizeof(T) * size_t(stored));
            else
                for (int32_t i = 0; i < stored; ++i)
                    TransferValueElement(transfer, elements[i]);
        }
        // Both halves are replaced only once the elements have been read. An array that was there
        // before is not released here; its storage stays the business of whoever owns the
        // allocator.
        count = uint32_t(stored);
        data = elements;
    }
    else
    {
        (void)allocator;
        int32_t stored = int32_t(count);
        transfer.Transfer(stored, "size");
        T* elements = data.Get();
        if constexpr (std::is_arithmetic<T>::value)
        {
            // An empty array writes just its size, as its pointer may be null.
            if (count)
                transfer.WriteDirect(elements, sizeof(T) * count);
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
                TransferValueElement(transfer, elements[i]);
        }
    }
}

template<class V>
void TransferXform(V& transfer, xform& value, const char* name)
{
    transfer.Transfer(value, name);
}

template<class V> void TransferValueElement(V& transfer, HumanGoal& value)
{
    OpenTransferNode(transfer, "data", "HumanGoal", &value);
    TransferXform(transfer, value.m_X, "m_X");
    transfer.Transfer(value.m_WeightT, "m_WeightT");
    transfer.Transfer(value.m_WeightR, "m_WeightR");
    CloseTransferNode(transfer);
}

template<class V>
void TransferHandPose(V& transfer, HandPose& hand, const char* name)
{
    OpenTransferNode(transfer, name, "HandPose", &hand);
    TransferXform(transfer, hand.m_GrabX, "m_GrabX");
    // The array carries its own count, so a stored length that differs from the fixed one does not
    // shift the fields that follow.
    TransferStaticVector(transfer, hand.m_DoFArray, "m_DoFArray");
    transfer.Transfer(hand.m_Override, "m_Override");
    transfer.Transfer(hand.m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(hand.m_InOut, "m_InOut");
    transfer.Transfer(hand.m_Grab, "m_Grab");
    CloseTransferNode(transfer);
}

template<class V>
void TransferHumanPose(V& transfer, HumanPose& pose, const char* name)
{
    OpenTransferNode(transfer, name, "HumanPose", &pose);
    TransferXform(transfer, pose.m_RootX, "m_RootX");
    transfer.Transfer(pose.m_LookAtPosition, "m_LookAtPosition");
    transfer.Transfer(pose.m_LookAtWeight, "m_LookAtWeight");
    TransferStaticVector(transfer, pose.m_GoalArray, "m_GoalArray");
    TransferHandPose(transfer, pose.m_LeftHandPose, "m_LeftHandPose");
    TransferHandPose(transfer, pose.m_RightHandPose, "m_RightHandPose");
    TransferStaticVector(transfer, pose.m_DoFArray, "m_DoFArray");
    CloseTransferNode(transfer);
}

// The target of an offset pointer is stored inline under "data"; a missing target is made from
// the allocator first (the type tree describes a temporary one).
template<class V, class T, class Body>
void TransferOffsetTarget(V& transfer, OffsetPtr<T>& pointer, const char* name, const char* typeName, memory::Allocator& allocator, Body body)
{
    if constexpr (IsTypeTree<V>())
    {
        transfer.BeginTransfer(name, "OffsetPtr", &pointer, 0);
        // The body needs a real object to describe. Using a temporary keeps the pointer of the
        // caller's constant unread and unchanged, even when it is null.
        T temporary;
        transfer.BeginTransfer("data", typeName, &temporary, 0);
        body(temporary);
        transfer.EndTransfer();
        transfer.EndTransfer();
        (void)allocator;
    }
    else
    {
        // A target that already exists is reused and filled in place. The writer also passes here,
        // so writing a constant with a null target gives that constant a default one, and the
        // stream still holds the full record.
        if (pointer.IsNull())
        {
            T* target = allocator.Construct<T>(4);
            if (!target)
            {
                if constexpr (IsReader<V>())
                    transfer.GetCache().FailCorrupt("runtime clip record could not be allocated");
                return;
            }
            pointer = target;
        }
        body(*pointer);
    }
}

template<class V>
void TransferClip(V& transfer, Clip& clip, memory::Allocator& allocator)
{
    OpenTransferNode(transfer, "m_StreamedClip", "StreamedClip", &clip.m_StreamedClip);
    // dataSize is a number of elements, not of bytes, because TransferOffsetVector multiplies it
    // by the element size.
    TransferOffsetVector(transfer, clip.m_StreamedClip.dataSize, clip.m_StreamedClip.data, "data", allocator);
    TransferNamedScalar(transfer, clip.m_StreamedClip.curveCount, "curveCount", "UInt32");
    CloseTransferNode(transfer);

    DenseClip& dense = clip.m_DenseClip;
    OpenTransferNode(transfer, "m_DenseClip", "DenseClip", &dense);
    transfer.Transfer(dense.m_FrameCount, "m_FrameCount");
    TransferNamedScalar(transfer, dense.m_CurveCount, "m_CurveCount", "UInt32");
    transfer.Transfer(dense.m_SampleRate, "m_SampleRate");
    transfer.Transfer(dense.m_BeginTime, "m_BeginTime");
    TransferOffsetVector(transfer, dense.m_SampleArraySize, dense.m_SampleArray, "m_SampleArray", allocator);
    CloseTransferNode(transfer);

    // The body runs after the binding record exists, so the inner array always has a record to be
    // stored in. This nests inside the target of m_Clip, which is handled the same way.
    TransferOffsetTarget(transfer, clip.m_Binding, "m_Binding", "ValueArrayConstant", allocator, [&](ValueArrayConstant& binding) {
        TransferOffsetVector(transfer, binding.m_Count, binding.m_ValueArray, "m_ValueArray", allocator);
    });
}

// The names matter to the type tree, but the binary data is found by position alone. Moving,
// adding or removing a call changes the layout for the reader and writer at once, and data stored
// earlier would then be read into the wrong fields.
template<class V>
void TransferConstant(V& transfer, ClipMuscleConstant& constant, memory::Allocator& allocator)
{
    TransferHumanPose(transfer, constant.m_DeltaPose, "m_DeltaPose");
    TransferXform(transfer, constant.m_StartX, "m_StartX");
    TransferXform(transfer, constant.m_LeftFootStartX, "m_LeftFootStartX");
    TransferXform(transfer, constant.m_RightFootStartX, "m_RightFootStartX");
    TransferXform(transfer, constant.m_MotionStartX, "m_MotionStartX");
    TransferXform(transfer, constant.m_MotionStopX, "m_MotionStopX");
    transfer.Transfer(constant.m_AverageSpeed, "m_AverageSpeed");
    // The whole clip with its arrays is streamed at this point, between m_AverageSpeed and
    // m_StartTime, and not after the scalars.
    TransferOffsetTarget(transfer, constant.m_Clip, "m_Clip", "Clip", allocator,
                         [&](Clip& clip) { TransferClip(transfer, clip, allocator); });
    transfer.Transfer(constant.m_StartTime, "m_StartTime");
    transfer.Transfer(constant.m_StopTime, "m_StopTime");
    transfer.Transfer(constant.m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(constant.m_Level, "m_Level");
    transfer.Transfer(constant.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(constant.m_AverageAngularSpeed, "m_AverageAngularSpeed");
    TransferStaticVector(transfer, constant.m_IndexArray, "m_IndexArray");
    TransferOffsetVector(transfer, constant.m_AdditionalCurveIndexCount, constant.m_AdditionalCurveIndexArray,
                         "m_AdditionalCurveIndexArray", allocator);
    TransferOffsetVector(transfer, constant.m_ValueArrayDeltaCount, constant.m_ValueArrayDelta, "m_ValueArrayDelta", allocator);
    transfer.Transfer(constant.m_Mirror, "m_Mirror");
    transfer.Transfer(constant.m_LoopBlend, "m_LoopBlend");
    transfer.Transfer(constant.m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(constant.m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(constant.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(constant.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(constant.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(constant.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(constant.m_HeightFromFeet, "m_HeightFromFeet");
    // The run of flags need not end on an alignment boundary, so the stream is aligned before
    // whatever follows the constant. A further flag belongs before this call.
    transfer.Align();
}
} // namespace

// The three overloads are where the templates are instantiated, which lets the templates stay
// private to this source.
void TransferClipMuscleConstant(BinaryReadTransfer& transfer, ClipMuscleConstant& constant, memory::Allocator& allocator)
{
    TransferConstant(transfer, constant, allocator);
}

// The constant is not const because the writer shares the reader's code and may fill in a null
// m_Clip or m_Binding.
void TransferClipMuscleConstant(BinaryWriteTransfer& transfer, ClipMuscleConstant& constant, memory::Allocator& allocator)
{
    TransferConstant(transfer, constant, allocator);
}

// Neither the allocator nor the arrays of the constant are used on this path, so a default
// constant is enough to describe the layout.
void TransferClipMuscleConstant(TypeTreeTransfer& transfer, ClipMuscleConstant& constant, memory::Allocator& allocator)
{
    TransferConstant(transfer, constant, allocator);
}

// Stops at the first rule that fails and puts its text in reason; on success reason is left as it
// was.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, std::string& reason)
{
    const Clip* clip = constant.m_Clip.Get();
    // The sum is taken in 64 bits so that two large 32-bit counts cannot wrap. With 100 streamed
    // and 20 dense curves the valid indices are 0 to 119; without a clip the count is 0 and no
    // index is valid.
    const uint64_t curveCount = clip ? uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount : 0;
    // -1 is accepted in this array, while anything lower fails. The sign is tested before the
    // cast, which would turn a negative index into a huge one.
    for (int32_t index : constant.m_IndexArray)
        if (index < -1 || (index >= 0 && uint64_t(index) >= curveCount))
        {
            reason = Format("human curve index %d outside its %llu curves", index, (unsigned long long)curveCount);
            return false;
        }
    for (uint32_t i = 0; i < constant.m_AdditionalCurveIndexCount; ++i)
    {
        const int32_t index = constant.m_AdditionalCurveIndexArray[i];
        // Unlike the human indices, -1 is refused here, so a constant without a clip passes only
        // if it has no additional indices.
        if (index < 0 || uint64_t(index) >= curveCount)
        {
            reason = Format("additional curve index %d outside its %llu curves", index, (unsigned long long)curveCount);
            return false;
        }
    }
    // The index checks above have to come first: they also apply to a constant without a clip,
    // whereas the rest reads through the clip pointer.
    if (!clip)
        return true;
    const ValueArrayConstant* binding = clip->m_Binding.Get();
    // Fewer bindings than curves, or no binding record at all, is accepted; only a surplus fails.
    if (binding && binding->m_Count > curveCount)
    {
        reason = Format("%u value bindings for %llu curves", binding->m_Count, (unsigned long long)curveCount);
        return false;
    }
    const DenseClip& dense = clip->m_DenseClip;
    // A negative frame count is caught before the cast. The product is 64-bit because 65536 frames
    // of 65536 curves would wrap to 0 in 32 bits and pass. For 30 frames of 4 curves, 119 samples
    // fail while 120 or more pass.
    if (dense.m_FrameCount < 0 || uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
    {
        reason = Format("%d dense frames of %u curves need more than the %u samples stored", dense.m_FrameCount,
                        dense.m_CurveCount, dense.m_SampleArraySize);
        return false;
    }
    return true;
}
