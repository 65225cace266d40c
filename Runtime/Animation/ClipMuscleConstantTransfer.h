// The stored form of the runtime clip constant ("m_MuscleClip" of an AnimationClip): described,
// written and read field by field, with every array and record of the constant taken from the
// allocator passed in (the clip's chained allocator). The constant holds no object references.
#pragma once

#include <string>

#include "Runtime/Animation/motivar/ClipMuscleConstant.h"

namespace motivar { namespace memory { class Allocator; } }
class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;

// Reads into the existing constant; records and arrays missing in it come from the allocator. A
// failed allocation leaves the array empty and the reader marked corrupt.
void TransferClipMuscleConstant(BinaryReadTransfer& transfer, motivar::ClipMuscleConstant& constant, motivar::memory::Allocator& allocator);
// A null clip or binding record is first replaced by a default one from the allocator, so every
// written constant holds both.
void TransferClipMuscleConstant(BinaryWriteTransfer& transfer, motivar::ClipMuscleConstant& constant, motivar::memory::Allocator& allocator);
void TransferClipMuscleConstant(TypeTreeTransfer& transfer, motivar::ClipMuscleConstant& constant, motivar::memory::Allocator& allocator);

// True when every curve index of the constant (human index table, additional curves, value
// bindings, dense samples) lies inside its curves; otherwise false with the reason.
bool ValidateClipMuscleConstant(const motivar::ClipMuscleConstant& constant, std::string& reason);
