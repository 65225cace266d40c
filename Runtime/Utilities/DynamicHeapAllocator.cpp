#include "Runtime/Utilities/DynamicHeapAllocator.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

// The fallback heap stands on the C library's raw layer.
template class DynamicHeapAllocator<LowLevelAllocator>;
