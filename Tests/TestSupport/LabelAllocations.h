// Test helper: brings up the labelled allocators on the calling (main) thread and reports how many
// live blocks the allocator serving a label holds, so a test can show that a block was allocated
// and freed under the label it names. Under the sanitizer build every label goes to malloc and no
// allocator counts, so tests using this skip there.
#pragma once

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Thread.h"

#include <gtest/gtest.h>

#if defined(MIREL_SANITIZER_BUILD)
#define MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS() GTEST_SKIP() << "sanitizer builds route every label to malloc"
#else
#define MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS() do { } while (0)
#endif

namespace LabelAllocations
{
inline void InitializeAllocators()
{
    Thread::InitializeMainThreadID();
    GetMemoryManager().ThreadInitialize();
}

// Live blocks of the allocator that serves the label (-1 when none does).
inline int LiveBlocks(MemoryLabel label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator ? allocator->AllocationCount() : -1;
}
} // namespace LabelAllocations
