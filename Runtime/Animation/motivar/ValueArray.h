// Named values of the runtime (controller parameters, blend tree inputs, clip curves): four typed
// arrays described by a ValueArrayConstant whose entries give each value's id, type and slot.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/xform.h"

namespace motivar
{
namespace memory { class Allocator; }

// Type codes of ValueConstant::m_Type; code 2 holds no value.
enum ValueType : uint32_t
{
    kVectorType = 0,
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
};

struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_VectorCount = 0;
    OffsetPtr<float4> m_VectorValues;
};

// Zero-filled; null when the record cannot be had (arrays that fail stay null with count 0).
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// Position of the first entry with the id, or -1 (also for a null constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// Copies by id where source and destination types agree; mask (per destination entry, or null)
// becomes 1 where a value arrived, 0 elsewhere.
void CopyValuesById(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues, const int32_t* sourcePositions, uint32_t count,
                    const ValueArrayConstant& destinationConstant, ValueArray& destinationValues, float* mask);
// Weighted sum of the float values of several sources; a source without a value contributes the
// default. weightSums gets, per destination entry, the sum of all weights.
void BlendValuesById(const ValueArrayConstant* const* sourceConstants, const ValueArray* const* sourceValues, const float* weights, uint32_t count,
                     const ValueArrayConstant& destinationConstant, const ValueArray& defaultValues, ValueArray& destinationValues, float* weightSums);
// destination = source w + destination (1 - w) on float entries (masked by valueMask bytes when given).
void BlendFloatValues(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float weight,
                      const float* valueWeights, const bool* valueMask);
// destination += source w on float entries.
void AddFloatValues(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float weight,
                    const float* valueWeights, const bool* valueMask);
void CopyFloatValuesMasked(ValueArray& destination, const ValueArrayConstant& constant, const ValueArray& source, const bool* valueMask);
} // namespace motivar
