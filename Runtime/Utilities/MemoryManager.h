// The process-wide memory manager: every engine allocation names a memory label, and the manager
// routes each label to one allocator (heaps, per-thread stack allocators, the fallback heap). It also
// queues frees that a worker thread cannot perform itself, and reports running out of memory.
#pragma once

#include "Runtime/Utilities/MemoryLabels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class BaseAllocator;
class StackAllocator;
class Mutex;
struct DeferredFreeList;

// Bit 0 of the options word: the caller accepts a null result, so no out-of-memory report is made.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

class MemoryManager
{
public:
    enum
    {
        kMaxAllocators = 16,
        kMaxThreadAllocators = 128,
        kTempBlockSize = 65536,
        kArenaBytes = 16384,
    };

    // Fields start zero; the fallback heap is created here and serves every label until
    // `InitializeAllocators` runs. Only `GetMemoryManager` and tests construct managers.
    MemoryManager();
    // Tests only (the process-wide manager lives in a static arena and is never destroyed).
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, int alignment, MemoryLabel label, int options = 0, const char* file = "", int line = 0);
    void Deallocate(void* pointer, MemoryLabel label);
    void* Reallocate(void* pointer, size_t size, int alignment, MemoryLabel label, int options = 0,
                     const char* file = "", int line = 0);

    // Allocate and Deallocate as inline functions, for the free functions and global operators of
    // the manager's own source file, where alone they are defined.
    inline void* AllocateInline(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    inline void DeallocateInline(void* pointer, MemoryLabel label);

    BaseAllocator* GetAllocator(MemoryLabel label);

    void InitializeAllocators();
    void ThreadInitialize();
    void ThreadCleanup();

    void DeferFree(void* pointer, MemoryLabel label);
    void FlushDeferredFrees();
    void DeallocateUnlabelled(void* pointer);
    BaseAllocator* FindOwningAllocator(void* pointer);
    void ReleaseDeferredFreeList();

    size_t TotalUsedBytes();
    size_t AllocatorUsedBytes(int index);
    size_t ProfilerUsedBytes();
    void OnLivenessWalkBegin() {}
    void OnLivenessWalkEnd() {}

    void OutOfMemoryError(size_t size, int alignment, MemoryLabel label, int line, const char* file);

    // Introspection for statistics and tests.
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const;
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    BaseAllocator* GetTempAllocator() const { return m_TempAllocator; }
    BaseAllocator* GetThreadAllocatorEntry(int index) const;
    bool IsInitialized() const { return m_Initialized; }
    bool IsReleased() const { return m_Released; }
    size_t DeferredFreeCount();

    // Rounds an alignment up to a multiple of 16: 1..16 give 16, 17..32 give 32. The allocators need
    // a power of two, so a value that is none (48) is rounded on up to one (64); 0 and below give 16.
    static int RoundAlignment(int alignment)
    {
        if (alignment <= 16)
            return 16;
        int rounded = ((alignment - 1) | 15) + 1;
        while ((rounded & (rounded - 1)) != 0)
            rounded += rounded & -rounded;
        return rounded;
    }

private:
    void FlushIfDue(BaseAllocator* allocator);
    // The calling thread's stack allocator when the label is temporary and the thread has one.
    StackAllocator* ThreadStackFor(MemoryLabel label) const;
    void* TakeArena(size_t bytes);
    BaseAllocator* AllocatorOrDefault(MemoryLabel label, const char* function);
    void FreeForeignBlock(void* pointer, MemoryLabel label);
    bool RouteToOwningStack(void* pointer);
    size_t ForeignBlockSize(void* pointer);

    BaseAllocator* m_TempAllocator;     // the TLSAllocator "ALLOC_TEMP_THREAD"; null until initialised
    BaseAllocator* m_FallbackAllocator; // "ALLOC_FALLBACK"; never null
    BaseAllocator* m_Allocators[kMaxAllocators];
    // Each live thread's stack allocator; entries are claimed and released with compare-exchange,
    // since threads start and end concurrently.
    std::atomic<BaseAllocator*> m_ThreadAllocators[kMaxThreadAllocators];
    int m_AllocatorCount;
    bool m_Initialized;
    bool m_Released;
    std::atomic<DeferredFreeList*> m_DeferredFrees;
    // Written only on the main thread at initialisation and release; read by every thread.
    std::atomic<BaseAllocator*> m_LabelTable[kMemLabelCount];

    Mutex* m_ThreadTableMutex; // guards claiming, releasing and routing to thread allocators

    // The flat routing table of the fast paths: for each label its allocator's address with, in
    // the low bits, what kind of allocator it is, so that one load routes a call and the common
    // heaps are called without virtual hops (their calls inline). Zero (take the general path)
    // until initialisation and again from release, and for every label the fast paths do not serve.
    std::atomic<uintptr_t> m_Routes[kMemLabelCount];
    uintptr_t RouteOf(MemoryLabel label) const
    {
        return static_cast<uint32_t>(label) < static_cast<uint32_t>(kMemLabelCount)
                   ? m_Routes[label].load(std::memory_order_acquire)
                   : 0;
    }
    // Set while frees wait in the deferred list; read by every call, written rarely.
    std::atomic<bool> m_DeferredPending;
    void* AllocateGeneral(size_t size, int alignment, MemoryLabel label);
    void DeallocateGeneral(void* pointer, MemoryLabel label);
    void FlushDeferredIfMain();

    // Room for the allocator objects, the mutex and the deferred-free list: the manager's own arena,
    // so that it never needs the heap for itself.
    alignas(64) unsigned char m_Arena[kArenaBytes];
    size_t m_ArenaUsed;
};

// The process-wide manager, created on first call inside a static arena.
MemoryManager& GetMemoryManager();

void* NewWithLabel(size_t size, MemoryLabel label, int32_t ignored, const char* file, int line);
void* AllocateMemory(size_t size, int alignment, MemoryLabel label, int options = 0, const char* file = "",
                     int line = 0);
// count × element size bytes, zero-filled; a product that does not fit in 32 bits is refused (null).
void* AllocateZeroed(size_t count, size_t elementSize, int alignment, MemoryLabel label, int options = 0,
                     const char* file = "", int line = 0);
void* ReallocateMemory(void* pointer, size_t size, int alignment, MemoryLabel label, int options = 0,
                       const char* file = "", int line = 0);
void FreeMemory(void* pointer, MemoryLabel label);

// Registry of memory that lives outside the allocators (device textures and buffers).
void TrackExternalMemory(uintptr_t key, size_t size, uintptr_t owner = 0);
void UntrackExternalMemory(uintptr_t key, const char* file = "", int line = 0);
// Registered size of a key, 0 when absent (statistics and tests).
size_t GetTrackedExternalMemorySize(uintptr_t key);
size_t GetTrackedExternalMemoryTotal();

#define MIREL_MALLOC(label, size) AllocateMemory((size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define MIREL_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define MIREL_MALLOC_NULL(label, size) \
    AllocateMemory((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define MIREL_REALLOC(label, ptr, size) ReallocateMemory((ptr), (size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define MIREL_FREE(label, ptr) FreeMemory((ptr), (label))

// Tag of the labelled placement form behind MIREL_NEW. The form is non-throwing, so a failed
// allocation makes the new-expression null without running the constructor.
struct MirelNewTag
{
};
inline void* operator new(size_t size, MirelNewTag, MemoryLabel label, int line) noexcept
{
    return AllocateMemory(size, 16, label, kAllocateOptionNone, "", line);
}
inline void* operator new(size_t size, std::align_val_t align, MirelNewTag, MemoryLabel label, int line) noexcept
{
    return AllocateMemory(size, static_cast<int>(align), label, kAllocateOptionNone, "", line);
}
// Called only when a constructor run by MIREL_NEW throws.
inline void operator delete(void* pointer, MirelNewTag, MemoryLabel label, int) noexcept
{
    FreeMemory(pointer, label);
}
inline void operator delete(void* pointer, std::align_val_t, MirelNewTag, MemoryLabel label, int) noexcept
{
    FreeMemory(pointer, label);
}

// Used as MIREL_NEW(Type, label)(constructor arguments).
#define MIREL_NEW(Type, label) new (MirelNewTag(), (label), __LINE__) Type

template <class T>
inline void MirelDeleteWithLabel(T* pointer, MemoryLabel label)
{
    if (pointer == nullptr)
        return;
    pointer->~T();
    FreeMemory(const_cast<void*>(static_cast<const volatile void*>(pointer)), label);
}
#define MIREL_DELETE(ptr, label) MirelDeleteWithLabel((ptr), (label))

// A standard allocator over the memory manager for std containers.
template <class T, MemoryLabel label = kMemSTL>
class stl_allocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    template <class U>
    struct rebind
    {
        using other = stl_allocator<U, label>;
    };

    stl_allocator() noexcept = default;
    template <class U>
    stl_allocator(const stl_allocator<U, label>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = AllocateMemory(count * sizeof(T), alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16, label,
                                     kAllocateOptionNone, "", __LINE__);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* pointer, size_t) noexcept { FreeMemory(pointer, label); }

    template <class U>
    bool operator==(const stl_allocator<U, label>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const stl_allocator<U, label>&) const noexcept
    {
        return false;
    }
};
