#include "Runtime/Utilities/MemoryManager.h"

#include "Runtime/Utilities/DynamicHeapAllocator.h"
#include "Runtime/Utilities/IphoneNewLabelAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LowLevelAllocator.h"
#include "Runtime/Utilities/MirelDefaultAllocator.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/StackAllocator.h"
#include "Runtime/Utilities/TLSAllocator.h"
#include "Runtime/Utilities/Thread.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// Frees that a worker thread could not perform itself, performed by the main thread.
struct DeferredFreeList
{
    struct Entry
    {
        void* pointer;
        MemoryLabel label;
    };
    Entry* entries; // storage under label GfxThread
    size_t count;
    size_t capacity;
    std::atomic<bool> dirty;
    Mutex mutex;
};

// Sanitizer builds: reports whose stacks lie wholly inside outside libraries are suppressed, for
// every program (this file is in every program, since it holds the global operator new). The
// managed runtime keeps its heap until the process ends and synchronises its collector's threads
// in ways the race detector cannot see; it also formats a few texts through the C library with
// frames that cannot be walked back to it (nothing of ours uses vasprintf). The software GL
// driver's own worker threads race in the same way, and a windowed player carries the window
// system's session-bus client, which keeps a buffer until exit; the window library keeps a
// per-thread error text that no thread frees, and the X connection library takes its two locks
// in either order on the window path. Our own code is still checked.
#if defined(MIREL_ASAN)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\nleak:__vasprintf_internal\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
#endif
#if defined(MIREL_TSAN)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libmonosgen-2.0.so.1\nrace:libmonosgen-2.0.so\n"
           "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\nmutex:swrast_dri.so\n"
           "deadlock:libxcb.so.1\nmutex:libxcb.so.1\n"
           // mimalloc is not instrumented: its own zeroing of pages another thread mapped is
           // reported from inside it; the engine's handover of blocks is annotated instead.
           "called_from_lib:libmimalloc.so.2\nrace:libmimalloc.so.2\n";
}
#endif

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef MirelDefaultAllocator<LowLevelAllocator> DefaultAllocator;

constexpr size_t kFallbackPoolSize = 1048576;

// Kinds of route (the low bits of a routing-table entry; the allocators sit at multiples of 64 in
// the manager's arena).
enum : uintptr_t
{
    kAnyHeap = 0,       // the general path
    kDefaultHeap = 1,   // a DefaultAllocator
    kNewDeleteHeap = 2, // the IphoneNewLabelAllocator
    kRouteKindMask = 63,
};

constexpr size_t RoundArena(size_t bytes)
{
    return (bytes + 63) & ~size_t(63);
}
static_assert(RoundArena(sizeof(FallbackAllocator)) + RoundArena(sizeof(TLSAllocator)) +
                      4 * RoundArena(sizeof(DefaultAllocator)) + RoundArena(sizeof(IphoneNewLabelAllocator)) +
                      RoundArena(sizeof(DeferredFreeList)) + RoundArena(sizeof(Mutex)) <=
                  MemoryManager::kArenaBytes,
              "the manager's arena holds everything it creates");

#if defined(MIREL_SANITIZER_BUILD)
// Sanitizer builds hand every block to the C library, so the sanitizer sees each one; statistics are
// still kept per label. The race detector needs it as much: the raw layer's heaps reuse memory freed
// on another thread through synchronisation inside mimalloc, which it cannot see.
std::atomic<int64_t> s_AsanLabelBytes[kMemLabelCount + 1];

size_t AsanLabelIndex(MemoryLabel label)
{
    return label >= 0 && label < kMemLabelCount ? static_cast<size_t>(label) : static_cast<size_t>(kMemLabelCount);
}

constexpr size_t kAsanLargestRequest = LowLevelAllocator::kLargestRequest;

void* AsanAllocate(size_t size, int alignment, MemoryLabel label)
{
    if (size > kAsanLargestRequest)
        return nullptr;
    void* block = nullptr;
    if (alignment <= 16)
        block = std::malloc(size);
    else if (posix_memalign(&block, static_cast<size_t>(alignment), size) != 0)
        block = nullptr;
    if (block != nullptr)
        s_AsanLabelBytes[AsanLabelIndex(label)] += static_cast<int64_t>(malloc_usable_size(block));
    return block;
}

void AsanFree(void* block, MemoryLabel label)
{
    if (block == nullptr)
        return;
    s_AsanLabelBytes[AsanLabelIndex(label)] -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

void* AsanReallocate(void* block, size_t size, int alignment, MemoryLabel label)
{
    if (block == nullptr)
        return AsanAllocate(size, alignment, label);
    if (size > kAsanLargestRequest)
        return nullptr;
    size_t oldUsable = malloc_usable_size(block);
    if (alignment <= 16)
    {
        void* moved = std::realloc(block, size == 0 ? 1 : size);
        if (moved != nullptr)
            s_AsanLabelBytes[AsanLabelIndex(label)] +=
                static_cast<int64_t>(malloc_usable_size(moved)) - static_cast<int64_t>(oldUsable);
        return moved;
    }
    void* moved = AsanAllocate(size, alignment, label);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(size, oldUsable));
    AsanFree(block, label);
    return moved;
}
#endif

// Frees the block when the allocator owns it, calling the allocator's own functions when its type
// is known (so that they inline).
template <class Allocator>
inline bool FreeIfOwned(Allocator* allocator, void* pointer)
{
    if (!allocator->Allocator::Contains(pointer))
        return false;
    allocator->Allocator::Deallocate(pointer);
    return true;
}
inline bool FreeIfOwned(DefaultAllocator* allocator, void* pointer)
{
    return allocator->DefaultAllocator::DeallocateIfOwned(pointer);
}
// Any other allocator: through its virtual functions.
inline bool FreeIfOwned(BaseAllocator* allocator, void* pointer)
{
    if (!allocator->Contains(pointer))
        return false;
    allocator->Deallocate(pointer);
    return true;
}

// Marks the out-of-memory report as running on this thread: the report allocates its text, and a
// failure inside it must not report again.
thread_local bool t_InOutOfMemoryReport = false;
} // namespace

MemoryManager::MemoryManager()
    : m_TempAllocator(nullptr), m_FallbackAllocator(nullptr), m_Allocators(), m_AllocatorCount(0),
      m_Initialized(false), m_Released(false), m_DeferredFrees(nullptr), m_ThreadTableMutex(nullptr), m_Arena(),
      m_ArenaUsed(0)
{
    for (auto& entry : m_ThreadAllocators)
        entry.store(nullptr, std::memory_order_relaxed);
    m_FallbackAllocator =
        new (TakeArena(sizeof(FallbackAllocator))) FallbackAllocator(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    m_ThreadTableMutex = new (TakeArena(sizeof(Mutex))) Mutex();
    for (auto& entry : m_LabelTable)
        entry.store(m_FallbackAllocator, std::memory_order_relaxed);
    for (auto& route : m_Routes)
        route.store(0, std::memory_order_relaxed);
    m_DeferredPending.store(false, std::memory_order_relaxed);
}

MemoryManager::~MemoryManager()
{
    if (m_Initialized && !m_Released && CurrentThreadIsMainThread())
        ThreadCleanup();
    // Stack allocators still recorded (the main thread's stays until the manager goes).
    for (auto& entry : m_ThreadAllocators)
        delete entry.exchange(nullptr);
    m_ThreadTableMutex->~Mutex();
    m_FallbackAllocator->~BaseAllocator();
}

void* MemoryManager::TakeArena(size_t bytes)
{
    size_t rounded = RoundArena(bytes);
    MIREL_ASSERT(m_ArenaUsed + rounded <= sizeof(m_Arena));
    void* room = m_Arena + m_ArenaUsed;
    m_ArenaUsed += rounded;
    return room;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    if (static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMemLabelCount))
        return nullptr;
    BaseAllocator* allocator = m_LabelTable[label].load(std::memory_order_acquire);
    if (allocator == m_TempAllocator && allocator != nullptr)
    {
        // A thread without a stack allocator has its temporary memory served like label Default.
        if (allocator->IsReadyOnThisThread())
            return allocator;
        return m_LabelTable[kMemDefault].load(std::memory_order_acquire);
    }
    return allocator;
}

StackAllocator* MemoryManager::ThreadStackFor(MemoryLabel label) const
{
    if (!IsTempMemoryLabel(label) || m_TempAllocator == nullptr)
        return nullptr;
    return static_cast<StackAllocator*>(static_cast<TLSAllocator*>(m_TempAllocator)->GetThreadAllocator());
}

BaseAllocator* MemoryManager::AllocatorOrDefault(MemoryLabel label, const char* function)
{
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr)
        return allocator;
    char message[128];
    std::snprintf(message, sizeof(message), "%s: memory label %d has no allocator; served as Default", function,
                  static_cast<int>(label));
    ErrorString(message);
    return GetAllocator(kMemDefault);
}

void MemoryManager::FlushIfDue(BaseAllocator* allocator)
{
    if (allocator == m_TempAllocator)
        return;
    if (__builtin_expect(m_DeferredPending.load(std::memory_order_relaxed), 0))
        FlushDeferredIfMain();
}

void MemoryManager::FlushDeferredIfMain()
{
    if (CurrentThreadIsMainThread())
        FlushDeferredFrees();
}

// The fast paths: one routing load, then the heap's own inlined call. Everything else (temporary
// labels, the fallback heap, labels out of range, blocks of another allocator) takes the general
// path, which does what the fast path would and more.
// Inlined into the free functions and operators below (and also compiled on its own for callers
// elsewhere): a call with seven arguments costs more than its fast path.
__attribute__((always_inline)) inline void* MemoryManager::AllocateInline(size_t size, int alignment, MemoryLabel label,
                                                                          int options, const char* file, int line)
{
    int rounded = RoundAlignment(alignment);
#if defined(MIREL_SANITIZER_BUILD)
    void* block = AsanAllocate(size, rounded, label);
#else
    void* block;
    const uintptr_t route = RouteOf(label);
    if (__builtin_expect(m_DeferredPending.load(std::memory_order_relaxed), 0) && route != 0)
        FlushDeferredIfMain();
    switch (route & kRouteKindMask)
    {
    case kDefaultHeap:
        block = reinterpret_cast<DefaultAllocator*>(route & ~kRouteKindMask)->DefaultAllocator::Allocate(size, rounded);
        break;
    case kNewDeleteHeap: block = LowLevelAllocator::MallocAligned(size, static_cast<size_t>(rounded)); break;
    default: block = AllocateGeneral(size, rounded, label); break;
    }
#endif
    if (__builtin_expect(block == nullptr, 0) && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, rounded, label, line, file);
    return block;
}

__attribute__((noinline)) void* MemoryManager::AllocateGeneral(size_t size, int rounded, MemoryLabel label)
{
    if (StackAllocator* stack = ThreadStackFor(label))
    {
        // The temporary labels' common case, without the virtual hops through the TLSAllocator.
        return stack->StackAllocator::Allocate(size, rounded);
    }
    BaseAllocator* allocator = AllocatorOrDefault(label, "MemoryManager::Allocate");
    FlushIfDue(allocator);
    return allocator->Allocate(size, rounded);
}

__attribute__((always_inline)) inline void MemoryManager::DeallocateInline(void* pointer, MemoryLabel label)
{
    if (pointer == nullptr)
        return;
#if defined(MIREL_SANITIZER_BUILD)
    AsanFree(pointer, label);
#else
    const uintptr_t route = RouteOf(label);
    if (__builtin_expect(m_DeferredPending.load(std::memory_order_relaxed), 0) && route != 0)
        FlushDeferredIfMain();
    switch (route & kRouteKindMask)
    {
    case kDefaultHeap:
        if (reinterpret_cast<DefaultAllocator*>(route & ~kRouteKindMask)->DefaultAllocator::DeallocateIfOwned(pointer))
            return;
        break;
    case kNewDeleteHeap:
        // The raw layer's own check: the start of one of its live blocks.
        if (LowLevelAllocator::Owns(pointer))
        {
            LowLevelAllocator::Free(pointer);
            return;
        }
        break;
    default: break;
    }
    DeallocateGeneral(pointer, label);
#endif
}

void* MemoryManager::Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

void MemoryManager::Deallocate(void* pointer, MemoryLabel label)
{
    DeallocateInline(pointer, label);
}

__attribute__((noinline)) void MemoryManager::DeallocateGeneral(void* pointer, MemoryLabel label)
{
    StackAllocator* stack = ThreadStackFor(label);
    if (stack != nullptr && stack->StackAllocator::Contains(pointer))
    {
        stack->StackAllocator::Deallocate(pointer);
        return;
    }
    BaseAllocator* allocator = AllocatorOrDefault(label, "MemoryManager::Deallocate");
    FlushIfDue(allocator);
    if (FreeIfOwned(allocator, pointer))
        return;
    if (CurrentThreadIsMainThread())
        FreeForeignBlock(pointer, label);
    else if (m_FallbackAllocator->Contains(pointer))
        m_FallbackAllocator->Deallocate(pointer);
    else
        DeferFree(pointer, label);
}

void* MemoryManager::Reallocate(void* pointer, size_t size, int alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    int rounded = RoundAlignment(alignment);
#if defined(MIREL_SANITIZER_BUILD)
    void* block = AsanReallocate(pointer, size, rounded, label);
    if (block == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, rounded, label, line, file);
    return block;
#else
    BaseAllocator* allocator = AllocatorOrDefault(label, "MemoryManager::Reallocate");
    FlushIfDue(allocator);
    if (pointer == nullptr || allocator->Contains(pointer))
    {
        void* block = allocator->Reallocate(pointer, size, rounded);
        if (block == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, rounded, label, line, file);
        return block;
    }

    // The block belongs to another allocator: move it into this label's allocator.
    void* block = Allocate(size, rounded, label, options, file, line);
    if (block == nullptr)
        return nullptr;
    if (size != 0)
        std::memcpy(block, pointer, std::min(size, ForeignBlockSize(pointer)));
    if (!CurrentThreadIsMainThread() && !m_FallbackAllocator->Contains(pointer))
        DeferFree(pointer, label);
    else
        FreeForeignBlock(pointer, label);
    return block;
#endif
}

size_t MemoryManager::ForeignBlockSize(void* pointer)
{
    if (BaseAllocator* owner = FindOwningAllocator(pointer))
        return owner->BlockSize(pointer);
    {
        Mutex::AutoLock lock(*m_ThreadTableMutex);
        for (auto& entry : m_ThreadAllocators)
        {
            StackAllocator* stack = static_cast<StackAllocator*>(entry.load(std::memory_order_acquire));
            if (stack != nullptr && stack->InFixedBlock(pointer))
                return stack->BlockSize(pointer);
        }
    }
    // Before release, a block no allocator owns came from the C library directly.
    return m_Released ? 0 : malloc_usable_size(pointer);
}

BaseAllocator* MemoryManager::FindOwningAllocator(void* pointer)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsReadyOnThisThread() && allocator->Contains(pointer))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(pointer))
        return m_FallbackAllocator;
    return nullptr;
}

bool MemoryManager::RouteToOwningStack(void* pointer)
{
    BaseAllocator* own = m_TempAllocator != nullptr ? static_cast<TLSAllocator*>(m_TempAllocator)->GetThreadAllocator()
                                                    : nullptr;
    Mutex::AutoLock lock(*m_ThreadTableMutex);
    for (auto& entry : m_ThreadAllocators)
    {
        StackAllocator* stack = static_cast<StackAllocator*>(entry.load(std::memory_order_acquire));
        if (stack == nullptr || stack == own || !stack->InFixedBlock(pointer))
            continue;
        // Another thread's temporary block: its stack takes no lock, so the owner releases it.
        if (!stack->FreeFromOtherThread(pointer))
            ErrorString("MemoryManager: too many temporary blocks handed back to one thread at once; block left "
                        "to its stack");
        return true;
    }
    return false;
}

void MemoryManager::FreeForeignBlock(void* pointer, MemoryLabel label)
{
    if (BaseAllocator* owner = FindOwningAllocator(pointer))
    {
        owner->Deallocate(pointer);
        return;
    }
    if (RouteToOwningStack(pointer))
        return;
    if (IsTempMemoryLabel(label))
    {
        // A temporary block that no allocator of this thread owns belongs to another thread's stack
        // (an overflow block): it is no C-library block, so it must not reach free.
        ErrorString("MemoryManager::Deallocate: a temporary block of another thread's stack allocator was freed on "
                    "this thread; left to its owner");
        return;
    }
    if (!m_Released)
        std::free(pointer);
}

void MemoryManager::DeallocateUnlabelled(void* pointer)
{
    if (pointer == nullptr)
        return;
    FreeForeignBlock(pointer, kMemDefault);
}

void MemoryManager::DeferFree(void* pointer, MemoryLabel label)
{
    DeferredFreeList* list = m_DeferredFrees.load(std::memory_order_acquire);
    if (list == nullptr)
    {
        // No list (before initialisation or after release): nothing to queue into.
        FreeForeignBlock(pointer, label);
        return;
    }
    Mutex::AutoLock lock(list->mutex);
    if (list->count == list->capacity)
    {
        size_t capacity = list->capacity == 0 ? 64 : list->capacity * 2;
        void* grown = Reallocate(list->entries, capacity * sizeof(DeferredFreeList::Entry), 16, kMemGfxThread,
                                 kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
        if (grown == nullptr)
        {
            ErrorString("MemoryManager::DeferFree: no memory to queue a free for the main thread; block kept");
            return;
        }
        list->entries = static_cast<DeferredFreeList::Entry*>(grown);
        list->capacity = capacity;
    }
    list->entries[list->count++] = {pointer, label};
    list->dirty.store(true, std::memory_order_release);
    m_DeferredPending.store(true, std::memory_order_relaxed);
}

void MemoryManager::FlushDeferredFrees()
{
    // Only the main thread performs the queued frees: on another thread they would be queued again.
    DeferredFreeList* list = m_DeferredFrees.load(std::memory_order_acquire);
    if (list == nullptr || !CurrentThreadIsMainThread())
        return;
    Mutex::AutoLock lock(list->mutex);
    list->dirty.store(false, std::memory_order_relaxed);
    m_DeferredPending.store(false, std::memory_order_relaxed);
    for (size_t i = 0; i < list->count; ++i)
    {
        DeferredFreeList::Entry entry = list->entries[i];
        BaseAllocator* allocator = GetAllocator(entry.label);
        if (allocator != nullptr && allocator->Contains(entry.pointer))
            allocator->Deallocate(entry.pointer);
        else
            FreeForeignBlock(entry.pointer, entry.label);
    }
    list->count = 0;
}

size_t MemoryManager::DeferredFreeCount()
{
    DeferredFreeList* list = m_DeferredFrees.load(std::memory_order_acquire);
    if (list == nullptr)
        return 0;
    Mutex::AutoLock lock(list->mutex);
    return list->count;
}

void MemoryManager::ReleaseDeferredFreeList()
{
    DeferredFreeList* list = m_DeferredFrees.load(std::memory_order_acquire);
    if (list == nullptr || !CurrentThreadIsMainThread())
        return;
    FlushDeferredFrees();
    Mutex::AutoLock lock(list->mutex);
    Deallocate(list->entries, kMemGfxThread);
    list->entries = nullptr;
    list->count = 0;
    list->capacity = 0;
}

void MemoryManager::InitializeAllocators()
{
    if (m_Initialized)
        return;
    TLSAllocator::EnsureThreadSlots();

    TLSAllocator* temp = new (TakeArena(sizeof(TLSAllocator))) TLSAllocator("ALLOC_TEMP_THREAD");
    m_TempAllocator = temp;
    BaseAllocator* defaultHeap = new (TakeArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_DEFAULT");
    BaseAllocator* newDelete =
        new (TakeArena(sizeof(IphoneNewLabelAllocator))) IphoneNewLabelAllocator("IOS new_delete");
    BaseAllocator* gameObject = new (TakeArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = new (TakeArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_GFX");
    BaseAllocator* profiler = new (TakeArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_PROFILER");
    BaseAllocator* created[] = {temp, defaultHeap, newDelete, gameObject, gfx, profiler};
    for (BaseAllocator* allocator : created)
        m_Allocators[m_AllocatorCount++] = allocator;

    for (int label = 0; label < kMemLabelCount; ++label)
    {
        BaseAllocator* allocator = defaultHeap;
        switch (label)
        {
        case kMemNewDelete: allocator = newDelete; break;
        case kMemDynamicGeometry:
        case kMemVertexData:
        case kMemImmediateGeometry:
        case kMemGeometry:
        case kMemBatchedGeometry:
        case kMemTexture: allocator = gfx; break;
        case kMemBaseObject: allocator = gameObject; break;
        case kMemProfiler:
        case kMemMemoryProfiler:
        case kMemMemoryProfilerString: allocator = profiler; break;
        case kMemStaticString: allocator = m_FallbackAllocator; break;
        default:
            if (IsTempMemoryLabel(label))
                allocator = temp;
            break;
        }
        m_LabelTable[label].store(allocator, std::memory_order_release);
        uintptr_t kind = kAnyHeap;
        if (allocator == newDelete)
            kind = kNewDeleteHeap;
        else if (allocator == defaultHeap || allocator == gameObject || allocator == gfx || allocator == profiler)
            kind = kDefaultHeap;
        // An allocator whose address has no room for the kind bits keeps to the general path.
        if ((reinterpret_cast<uintptr_t>(allocator) & kRouteKindMask) != 0)
            kind = kAnyHeap;
        m_Routes[label].store(kind == kAnyHeap ? 0 : reinterpret_cast<uintptr_t>(allocator) | kind,
                              std::memory_order_release);
    }

    m_Initialized = true;
    DeferredFreeList* list = new (TakeArena(sizeof(DeferredFreeList))) DeferredFreeList();
    list->entries = nullptr;
    list->count = 0;
    list->capacity = 0;
    list->dirty.store(false, std::memory_order_relaxed);
    m_DeferredFrees.store(list, std::memory_order_release);
}

void MemoryManager::ThreadInitialize()
{
    if (CurrentThreadIsMainThread() && !m_Initialized)
        InitializeAllocators();
    if (!m_Initialized || m_Released || m_TempAllocator == nullptr)
        return;
    TLSAllocator::EnsureThreadSlots();
    TLSAllocator* temp = static_cast<TLSAllocator*>(m_TempAllocator);
    if (temp->GetThreadAllocator() != nullptr)
        return;
    StackAllocator* stack = new StackAllocator(kTempBlockSize, "ALLOC_TEMP_THREAD");
    temp->BindThreadAllocator(stack);
    // Threads start and end concurrently: entries are claimed under the table's lock. With every
    // entry in use the thread still has its stack allocator, just not recorded.
    Mutex::AutoLock lock(*m_ThreadTableMutex);
    for (auto& entry : m_ThreadAllocators)
    {
        if (entry.load(std::memory_order_relaxed) == nullptr)
        {
            entry.store(stack, std::memory_order_release);
            break;
        }
    }
}

void MemoryManager::ThreadCleanup()
{
    if (CurrentThreadIsMainThread())
    {
        if (!m_Initialized || m_Released)
            return;
        DeferredFreeList* list = m_DeferredFrees.load(std::memory_order_acquire);
        if (list != nullptr)
        {
            ReleaseDeferredFreeList();
            m_DeferredFrees.store(nullptr, std::memory_order_release);
            list->~DeferredFreeList();
        }
        // The main thread's stack allocator stays (recorded in the table) but is no longer bound,
        // since its temporary allocator goes now.
        if (m_TempAllocator != nullptr)
            static_cast<TLSAllocator*>(m_TempAllocator)->UnbindThreadAllocator();
        for (int label = 0; label < kMemLabelCount; ++label)
        {
            m_Routes[label].store(0, std::memory_order_release);
            m_LabelTable[label].store(m_FallbackAllocator, std::memory_order_release);
        }
        m_TempAllocator = nullptr;
        int count = m_AllocatorCount;
        m_AllocatorCount = 0;
        for (int i = 0; i < count; ++i)
        {
            m_Allocators[i]->~BaseAllocator();
            m_Allocators[i] = nullptr;
        }
        m_Released = true;
        TLSAllocator::ReleaseThreadSlots();
        return;
    }

    if (m_TempAllocator == nullptr)
    {
        // A thread that ends after the main thread released the allocators: its slot array's
        // allocator is gone with its memory, but a sanitizer build took the array from malloc and
        // gives it back here.
#if defined(MIREL_SANITIZER_BUILD)
        AsanFree(TLSAllocator::TakeThreadSlots(), kMemThread);
#endif
        return;
    }
    BaseAllocator* stack = static_cast<TLSAllocator*>(m_TempAllocator)->UnbindThreadAllocator();
    if (stack != nullptr)
    {
        {
            Mutex::AutoLock lock(*m_ThreadTableMutex);
            for (auto& entry : m_ThreadAllocators)
            {
                BaseAllocator* expected = stack;
                if (entry.compare_exchange_strong(expected, nullptr))
                    break;
            }
        }
        delete stack;
    }
    TLSAllocator::ReleaseThreadSlots();
}

size_t MemoryManager::TotalUsedBytes()
{
#if defined(MIREL_SANITIZER_BUILD)
    int64_t total = 0;
    for (const auto& bytes : s_AsanLabelBytes)
        total += bytes.load(std::memory_order_relaxed);
    return total > 0 ? static_cast<size_t>(total) : 0;
#else
    size_t total = 0;
    for (int i = 1; i < m_AllocatorCount; ++i)
        total += m_Allocators[i]->UsedBytes();
    for (auto& entry : m_ThreadAllocators)
        if (BaseAllocator* stack = entry.load(std::memory_order_acquire))
            total += stack->UsedBytes();
    return total;
#endif
}

size_t MemoryManager::AllocatorUsedBytes(int index)
{
    if (index < 0 || index >= m_AllocatorCount)
        return 0;
    return m_Allocators[index]->UsedBytes();
}

size_t MemoryManager::ProfilerUsedBytes()
{
    BaseAllocator* allocator = GetAllocator(kMemProfiler);
    return allocator != nullptr ? allocator->UsedBytes() : 0;
}

BaseAllocator* MemoryManager::GetAllocatorAt(int index) const
{
    return index >= 0 && index < m_AllocatorCount ? m_Allocators[index] : nullptr;
}

BaseAllocator* MemoryManager::GetThreadAllocatorEntry(int index) const
{
    return index >= 0 && index < kMaxThreadAllocators ? m_ThreadAllocators[index].load(std::memory_order_acquire)
                                                      : nullptr;
}

void MemoryManager::OutOfMemoryError(size_t size, int alignment, MemoryLabel label, int line, const char* file)
{
    if (t_InOutOfMemoryReport)
        return;
    t_InOutOfMemoryReport = true;
    {
        std::string text;
        text.reserve(30720);
        char buffer[10240];
        text += "Could not allocate memory: System out of memory!\n";
        std::snprintf(buffer, sizeof(buffer), "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size,
                      alignment, GetMemoryLabelName(label));
        text += buffer;
        std::snprintf(buffer, sizeof(buffer), "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
        text += buffer;
        text += "Memory overview\n\n";
        for (int i = 0; i < m_AllocatorCount; ++i)
        {
            BaseAllocator* allocator = m_Allocators[i];
            std::snprintf(buffer, sizeof(buffer), "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                          allocator->Name(), allocator->UsedBytes(), allocator->PeakUsedBytes(),
                          allocator->ReservedBytes());
            text += buffer;
        }
        PrintfConsole("%s", text.c_str());
        DebugLogMessage(text.c_str(), 0, "", 885, kLogModeFatal, 0, 0);
    }
    t_InOutOfMemoryReport = false;
}

namespace
{
alignas(64) unsigned char s_ManagerArena[sizeof(MemoryManager)];
std::atomic<MemoryManager*> s_Manager(nullptr);

__attribute__((noinline)) MemoryManager& CreateMemoryManager()
{
    // Thread-safe one-time construction; only the first calls (often from static initialisers) get here.
    static MemoryManager* manager = new (s_ManagerArena) MemoryManager();
    s_Manager.store(manager, std::memory_order_release);
    return *manager;
}
} // namespace

// GetMemoryManager, inlined into the entry points below.
static inline MemoryManager& Manager()
{
    MemoryManager* manager = s_Manager.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return CreateMemoryManager();
}

MemoryManager& GetMemoryManager()
{
    return Manager();
}

void* NewWithLabel(size_t size, MemoryLabel label, int32_t, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, 16, label, kAllocateOptionNone, file, line);
}

void* AllocateMemory(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    return Manager().AllocateInline(size, alignment, label, options, file, line);
}

void* AllocateZeroed(size_t count, size_t elementSize, int alignment, MemoryLabel label, int options,
                     const char* file, int line)
{
    // The byte count must fit in 32 bits.
    if (elementSize != 0 && count > 0xFFFFFFFFu / elementSize)
    {
        if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ErrorString("AllocateZeroed: count times element size does not fit in 32 bits");
        return nullptr;
    }
    size_t bytes = count * elementSize;
    void* block = AllocateMemory(bytes, alignment, label, options, file, line);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return block;
}

void* ReallocateMemory(void* pointer, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                       int line)
{
    return GetMemoryManager().Reallocate(pointer, size, alignment, label, options, file, line);
}

void FreeMemory(void* pointer, MemoryLabel label)
{
    Manager().DeallocateInline(pointer, label);
}

// External allocation registry.
namespace
{
struct ExternalEntry
{
    size_t size;
    uintptr_t owner;
};
typedef std::map<uintptr_t, ExternalEntry, std::less<uintptr_t>,
                 stl_allocator<std::pair<const uintptr_t, ExternalEntry>, kMemMemoryProfiler>>
    ExternalMap;

Mutex& RegistryMutex()
{
    static Mutex mutex;
    return mutex;
}
ExternalMap* s_ExternalMap = nullptr; // created with operator new on first use

ExternalMap& Registry()
{
    if (s_ExternalMap == nullptr)
        s_ExternalMap = new ExternalMap();
    return *s_ExternalMap;
}
} // namespace

void TrackExternalMemory(uintptr_t key, size_t size, uintptr_t owner)
{
    Mutex::AutoLock lock(RegistryMutex());
    ExternalMap& registry = Registry();
    if (registry.find(key) != registry.end())
    {
        ErrorString("allocation already registered?");
        return;
    }
    registry.emplace(key, ExternalEntry{size, owner != 0 ? owner : key});
}

void UntrackExternalMemory(uintptr_t key, const char*, int)
{
    if (key == 0)
        return;
    Mutex::AutoLock lock(RegistryMutex());
    Registry().erase(key);
}

size_t GetTrackedExternalMemorySize(uintptr_t key)
{
    Mutex::AutoLock lock(RegistryMutex());
    ExternalMap& registry = Registry();
    auto found = registry.find(key);
    return found == registry.end() ? 0 : found->second.size;
}

size_t GetTrackedExternalMemoryTotal()
{
    Mutex::AutoLock lock(RegistryMutex());
    size_t total = 0;
    for (const auto& entry : Registry())
        total += entry.second.size;
    return total;
}

// The global operators: every form goes through the manager under label NewDelete. A throwing form
// that cannot get memory throws std::bad_alloc after the out-of-memory report (returning null from
// it would be undefined behaviour); the nothrow forms return null.
namespace
{
inline void* NewBlock(size_t size, size_t alignment, const char* file)
{
    return Manager().AllocateInline(size == 0 ? 4 : size, static_cast<int>(alignment), kMemNewDelete,
                                       kAllocateOptionNone, file, 0);
}
inline void* NewOrThrow(size_t size, size_t alignment, const char* file)
{
    void* block = NewBlock(size, alignment, file);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
inline void DeleteBlock(void* pointer)
{
    if (pointer != nullptr)
        Manager().DeallocateInline(pointer, kMemNewDelete);
}
} // namespace

void* operator new(size_t size) { return NewOrThrow(size, 16, "Overloaded New"); }
void* operator new[](size_t size) { return NewOrThrow(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewOrThrow(size, static_cast<size_t>(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewOrThrow(size, static_cast<size_t>(alignment), "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(alignment), "Overloaded New[]");
}

void operator delete(void* pointer) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, size_t) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, size_t) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(pointer); }
