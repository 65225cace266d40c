/*
 * Takes each allocator's identifier from an atomic counter, so construction on several threads
 * needs no lock, and supplies defaults for the optional operations, which answer null or zero or
 * do nothing until a subclass overrides them.
 */
#include "Runtime/Utilities/BaseAllocator.h"

#include <atomic>

namespace
{
std::atomic<int32_t> s_NextAllocatorIdentifier(16);
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name ? name : ""), m_Identifier(s_NextAllocatorIdentifier.fetch_add(1)), m_UsedBytes(0),
      m_ReservedBytes(0), m_OverheadBytes(0), m_PeakUsedBytes(0), m_AllocationCount(0)
{
}

void* BaseAllocator::Reallocate(void*, size_t, int)
{
    return nullptr;
}

void BaseAllocator::CountFreeBlocksBySize(int*, int) {}
void BaseAllocator::CountUsedBlocksBySize(int*, int) {}

size_t BaseAllocator::BlockSize(const void*) const
{
    return 0;
}

void* BaseAllocator::ExtraHeaderOf(void*)
{
    return nullptr;
}

void BaseAllocator::BindThreadAllocator(BaseAllocator*) {}
