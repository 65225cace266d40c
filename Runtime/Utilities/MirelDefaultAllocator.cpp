#include "Runtime/Utilities/MirelDefaultAllocator.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

// The engine's heaps all stand on the C library's raw layer.
template class MirelDefaultAllocator<LowLevelAllocator>;
