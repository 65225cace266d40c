/*
 * Creates, copies and mixes sets of typed values whose layout lives in a separate
 * ValueArrayConstant. An entry's position in that constant indexes masks and per-value weights,
 * while its m_Index is the slot in the array of its type; the two must not be mixed up.
 * CreateValueArray sizes the arrays from the constant. The by-id functions match entries of
 * differing constants through FindValueIndex, and the plain float functions share one loop,
 * ForEachFloatEntry, and differ in the operation they pass in.
 */
#include "Runtime/Animation/motivar/ValueArray.h"

#include <algorithm>

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace
{
// count goes in as the wanted size and comes out as 0 when no memory was had, so slot checks
// against the count cannot reach a null array.
template<class T>
void AllocateValues(memory::Allocator& allocator, uint32_t& count, OffsetPtr<T>& values, size_t alignment)
{
    T* data = allocator.ConstructArray<T>(count, alignment);
    if (data)
        std::fill(data, data + count, T());
    else
        count = 0;
    values = data;
}

template<class T>
void FreeValues(memory::Allocator& allocator, OffsetPtr<T>& values)
{
    if (!values.IsNull())
        allocator.Deallocate(values.Get());
}

// Bounds-checked slot access: constants are data, and a slot past its array is skipped.
float* FloatSlot(ValueArray& values, uint32_t slot) { return slot < values.m_FloatCount ? &values.m_FloatValues[slot] : nullptr; }
const float* FloatSlot(const ValueArray& values, uint32_t slot) { return slot < values.m_FloatCount ? &values.m_FloatValues[slot] : nullptr; }

// Applies op(old value, source value, weight) to the float entries. valueMask and valueWeights are
// read at entry position i, not at the slot: with the entries int, float the float sits at
// position 1 but may use slot 0. A null mask lets every entry through, and null valueWeights count
// as 1.
template<class Op>
void ForEachFloatEntry(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float weight,
                       const float* valueWeights, const bool* valueMask, Op op)
{
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& entry = constant.m_ValueArray[i];
        if (entry.m_Type != kFloatType || (valueMask && !valueMask[i]))
            continue;
        float* to = FloatSlot(destination, entry.m_Index);
        const float* from = FloatSlot(source, entry.m_Index);
        if (to && from)
            *to = op(*to, *from, weight * (valueWeights ? valueWeights[i] : 1.0f));
    }
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    ValueArray* values = allocator.Construct<ValueArray>(4);
    if (!values)
        return nullptr;
    // Counting comes first because each array is allocated once at its final size: entries float,
    // float, bool give two floats and one bool. Types outside the four cases take no storage.
    for (uint32_t i = 0; i < constant.m_Count; ++i)
        switch (constant.m_ValueArray[i].m_Type)
        {
            case kVectorType: ++values->m_VectorCount; break;
            case kFloatType: ++values->m_FloatCount; break;
            case kIntType: ++values->m_IntCount; break;
            case kBoolType: ++values->m_BoolCount; break;
            default: break;
        }
    AllocateValues(allocator, values->m_BoolCount, values->m_BoolValues, 1);
    AllocateValues(allocator, values->m_IntCount, values->m_IntValues, 4);
    AllocateValues(allocator, values->m_FloatCount, values->m_FloatValues, 4);
    AllocateValues(allocator, values->m_VectorCount, values->m_VectorValues, 16);
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (!values)
        return;
    // The record holds the pointers to the arrays, so it is freed last.
    FreeValues(allocator, values->m_BoolValues);
    FreeValues(allocator, values->m_IntValues);
    FreeValues(allocator, values->m_FloatValues);
    FreeValues(allocator, values->m_VectorValues);
    allocator.Deallocate(values);
}

// Copies slot by slot without looking at ids, so both sides need the same layout for the values to
// keep their meaning. The smaller count limits each array: with 5 source and 3 destination floats,
// slots 0 to 2 are written. Surplus destination slots keep what they had.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    for (uint32_t i = 0, n = std::min(source.m_BoolCount, destination.m_BoolCount); i < n; ++i)
        destination.m_BoolValues[i] = source.m_BoolValues[i] ? true : false;
    std::copy_n(source.m_IntValues.Get(), std::min(source.m_IntCount, destination.m_IntCount), destination.m_IntValues.Get());
    std::copy_n(source.m_FloatValues.Get(), std::min(source.m_FloatCount, destination.m_FloatCount), destination.m_FloatValues.Get());
    std::copy_n(source.m_VectorValues.Get(), std::min(source.m_VectorCount, destination.m_VectorCount), destination.m_VectorValues.Get());
}

// A linear search, so its cost grows with the entry count, and among duplicate ids the first entry
// wins. The result is a position in m_ValueArray; the slot is that entry's m_Index.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (!constant)
        return -1;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    return -1;
}

void CopyValuesById(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues, const int32_t* sourcePositions, uint32_t count,
                    const ValueArrayConstant& destinationConstant, ValueArray& destinationValues, float* mask)
{
    if (mask)
        std::fill(mask, mask + destinationConstant.m_Count, 0.0f);
    for (uint32_t n = 0; n < count; ++n)
    {
        // A position of -1 becomes 4294967295 as unsigned, so the range test below drops negative
        // positions as well.
        const uint32_t p = sourcePositions ? uint32_t(sourcePositions[n]) : n;
        if (p >= sourceConstant.m_Count)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[p];
        const int32_t k = FindValueIndex(&destinationConstant, from.m_ID);
        if (k < 0)
            continue;
        const ValueConstant& to = destinationConstant.m_ValueArray[k];
        if (to.m_Type != from.m_Type)
            continue;
        bool copied = false;
        switch (from.m_Type)
        {
            case kVectorType:
                if ((copied = from.m_Index < sourceValues.m_VectorCount && to.m_Index < destinationValues.m_VectorCount))
                    destinationValues.m_VectorValues[to.m_Index] = sourceValues.m_VectorValues[from.m_Index];
                break;
            case kFloatType:
                if ((copied = from.m_Index < sourceValues.m_FloatCount && to.m_Index < destinationValues.m_FloatCount))
                    destinationValues.m_FloatValues[to.m_Index] = sourceValues.m_FloatValues[from.m_Index];
                break;
            case kIntType:
                if ((copied = from.m_Index < sourceValues.m_IntCount && to.m_Index < destinationValues.m_IntCount))
                    destinationValues.m_IntValues[to.m_Index] = sourceValues.m_IntValues[from.m_Index];
                break;
            case kBoolType:
                if ((copied = from.m_Index < sourceValues.m_BoolCount && to.m_Index < destinationValues.m_BoolCount))
                    destinationValues.m_BoolValues[to.m_Index] = sourceValues.m_BoolValues[from.m_Index] ? true : false;
                break;
            default: break;
        }
        // Set only after a real copy: a missing id, differing types or a slot out of range leave
        // the 0 of the initial fill.
        if (copied && mask)
            mask[k] = 1.0f;
    }
}

void BlendValuesById(const ValueArrayConstant* const* sourceConstants, const ValueArray* const* sourceValues, const float* weights, uint32_t count,
                     const ValueArrayConstant& destinationConstant, const ValueArray& defaultValues, ValueArray& destinationValues, float* weightSums)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        // Non-float entries and entries without a destination slot keep this 0 and are not
        // blended.
        weightSums[i] = 0.0f;
        const ValueConstant& entry = destinationConstant.m_ValueArray[i];
        if (entry.m_Type != kFloatType)
            continue;
        float* to = FloatSlot(destinationValues, entry.m_Index);
        if (!to)
            continue;
        const float* fallback = FloatSlot(defaultValues, entry.m_Index);
        const float defaultValue = fallback ? *fallback : 0.0f;
        float sum = 0.0f;
        for (uint32_t k = 0; k < count; ++k)
        {
            float v = defaultValue;
            const int32_t found = FindValueIndex(sourceConstants[k], entry.m_ID);
            if (found >= 0)
                if (const float* from = FloatSlot(*sourceValues[k], sourceConstants[k]->m_ValueArray[found].m_Index))
                    v = *from;
            // The weight counts even where the source fell back to the default. Weights 0.5 and
            // 0.25 with values 4 and 8 store 2 + 2 = 4 and a weight sum of 0.75; nothing is
            // normalised here.
            weightSums[i] += weights[k];
            sum += v * weights[k];
        }
        *to = sum;
    }
}

void BlendFloatValues(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float weight,
                      const float* valueWeights, const bool* valueMask)
{
    // Destination 2, source 10 and weight 0.25 give 2.5 + 1.5 = 4. The weight is not clamped.
    ForEachFloatEntry(constant, destination, source, weight, valueWeights, valueMask,
                      [](float to, float from, float w) { return from * w + to * (1.0f - w); });
}

void AddFloatValues(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float weight,
                    const float* valueWeights, const bool* valueMask)
{
    ForEachFloatEntry(constant, destination, source, weight, valueWeights, valueMask, [](float to, float from, float w) { return to + from * w; });
}

void CopyFloatValuesMasked(ValueArray& destination, const ValueArrayConstant& constant, const ValueArray& source, const bool* valueMask)
{
    // The operation ignores the old value and the weight; entries the mask leaves out keep their
    // old value.
    ForEachFloatEntry(constant, destination, source, 1.0f, nullptr, valueMask, [](float, float from, float) { return from; });
}
} // namespace motivar
