// First, plain version: every label is served by the C library while the labelled allocators are
// written. The header's interface is the one the engine codes against.
#include "Runtime/Utilities/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
void* CAllocate(size_t size, int alignment)
{
    alignment = MemoryManager::RoundAlignment(alignment);
    if (alignment <= 16)
        return std::malloc(size == 0 ? 1 : size);
    void* block = nullptr;
    if (posix_memalign(&block, static_cast<size_t>(alignment), size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::map<uintptr_t, size_t>& Registry()
{
    static std::map<uintptr_t, size_t> registry;
    return registry;
}
} // namespace

MemoryManager::MemoryManager()
    : m_TempAllocator(nullptr), m_FallbackAllocator(nullptr), m_Allocators(), m_AllocatorCount(0),
      m_Initialized(false), m_Released(false), m_DeferredFrees(nullptr), m_Arena(), m_ArenaUsed(0)
{
    for (auto& entry : m_ThreadAllocators)
        entry.store(nullptr);
    for (auto& entry : m_LabelTable)
        entry.store(nullptr);
}

MemoryManager::~MemoryManager() {}

void* MemoryManager::Allocate(size_t size, int alignment, MemoryLabel, int, const char*, int)
{
    return CAllocate(size, alignment);
}

void MemoryManager::Deallocate(void* pointer, MemoryLabel)
{
    std::free(pointer);
}

void* MemoryManager::Reallocate(void* pointer, size_t size, int alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    if (RoundAlignment(alignment) <= 16)
        return std::realloc(pointer, size == 0 ? 1 : size);
    (void)label, (void)options, (void)file, (void)line;
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel) { return nullptr; }
void MemoryManager::InitializeAllocators() { m_Initialized = true; }
void MemoryManager::ThreadInitialize() {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::DeferFree(void* pointer, MemoryLabel) { std::free(pointer); }
void MemoryManager::FlushDeferredFrees() {}
void MemoryManager::DeallocateUnlabelled(void* pointer) { std::free(pointer); }
BaseAllocator* MemoryManager::FindOwningAllocator(void*) { return nullptr; }
void MemoryManager::ReleaseDeferredFreeList() {}
size_t MemoryManager::TotalUsedBytes() { return 0; }
size_t MemoryManager::AllocatorUsedBytes(int) { return 0; }
size_t MemoryManager::ProfilerUsedBytes() { return 0; }
void MemoryManager::OutOfMemoryError(size_t, int, MemoryLabel, int, const char*) {}
BaseAllocator* MemoryManager::GetAllocatorAt(int) const { return nullptr; }
BaseAllocator* MemoryManager::GetThreadAllocatorEntry(int) const { return nullptr; }
size_t MemoryManager::DeferredFreeCount() { return 0; }
void MemoryManager::FlushIfDue(BaseAllocator*) {}
BaseAllocator* MemoryManager::PlaceAllocator(BaseAllocator* allocator) { return allocator; }

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}

void* NewWithLabel(size_t size, MemoryLabel label, int32_t, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, 16, label, 0, file, line);
}

void* AllocateMemory(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

void* AllocateZeroed(size_t count, size_t elementSize, int alignment, MemoryLabel label, int options,
                     const char* file, int line)
{
    if (elementSize != 0 && count > 0xFFFFFFFFu / elementSize)
        return nullptr;
    void* block = AllocateMemory(count * elementSize, alignment, label, options, file, line);
    if (block != nullptr)
        std::memset(block, 0, count * elementSize);
    return block;
}

void* ReallocateMemory(void* pointer, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                       int line)
{
    return GetMemoryManager().Reallocate(pointer, size, alignment, label, options, file, line);
}

void FreeMemory(void* pointer, MemoryLabel label)
{
    GetMemoryManager().Deallocate(pointer, label);
}

void TrackExternalMemory(uintptr_t key, size_t size, uintptr_t)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().emplace(key, size);
}

void UntrackExternalMemory(uintptr_t key, const char*, int)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(key);
}

size_t GetTrackedExternalMemorySize(uintptr_t key)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto found = Registry().find(key);
    return found == Registry().end() ? 0 : found->second;
}

size_t GetTrackedExternalMemoryTotal()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    size_t total = 0;
    for (const auto& entry : Registry())
        total += entry.second;
    return total;
}
