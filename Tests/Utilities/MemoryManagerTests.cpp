// The memory manager: label routing, alignment, deferred cross-thread frees, temporary blocks freed on
// the wrong thread, out-of-memory reports, the global operators and the external-memory registry.
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LowLevelAllocator.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/StackAllocator.h"
#include "Runtime/Utilities/TLSAllocator.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The test program's main thread plays the engine's main thread: it is recorded and initialises the
// allocators before the first test, as the engine's pre-initialisation does.
class MemoryManagerEnvironment : public ::testing::Environment
{
public:
    // Runs when the tests start, after the static initialisers, so s_StaticInitialiser has already
    // allocated from a manager without its allocators. Tests that use the main thread's stack
    // allocator depend on the ThreadInitialize call made here.
    void SetUp() override
    {
        Thread::InitializeMainThreadID();
        GetMemoryManager().ThreadInitialize();
    }
};
::testing::Environment* const s_MemoryEnvironment =
    ::testing::AddGlobalTestEnvironment(new MemoryManagerEnvironment());

// Made by a static initialiser, before the allocators exist: served by the fallback heap. Freed at
// exit when the test that frees it did not run.
struct StaticInitialiserBlock
{
    void* block = AllocateMemory(48, 16, kMemDefault);
    // The test that frees the block sets the pointer to null first, so the block is not freed a
    // second time at exit.
    ~StaticInitialiserBlock() { FreeMemory(block, kMemDefault); }
} s_StaticInitialiser;

#if defined(MIREL_SANITIZER_BUILD)
// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in the
// test body, before anything that relies on the manager's own heaps. A helper function that used
// it would return without ending the test.
#define SKIP_IN_SANITIZER_BUILD() GTEST_SKIP() << "sanitizer builds hand every block to the C library"
#else
#define SKIP_IN_SANITIZER_BUILD() (void)0
#endif

// The label is resolved on the calling thread, so a temporary label can give a different name on a
// worker than on the main thread. The text for a null allocator keeps a failed string comparison
// readable.
const char* AllocatorName(MemoryLabel label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator != nullptr ? allocator->Name() : "(none)";
}

// Returns the stack allocator of whichever thread calls it, not necessarily the main one; several
// tests call it on a worker to get that worker's own stack. It returns null when the manager has
// no temporary allocator or the thread has no stack.
StackAllocator* MainThreadStack()
{
    TLSAllocator* temp = static_cast<TLSAllocator*>(GetMemoryManager().GetTempAllocator());
    return temp != nullptr ? static_cast<StackAllocator*>(temp->GetThreadAllocator()) : nullptr;
}

// Runs work on a new thread that has its own stack allocator, the way every engine thread starts.
template <class Work>
void RunOnEngineThread(Work work)
{
    // Capturing by reference holds because the join below keeps this function, and so work, alive
    // until the thread has ended. Initialisation and cleanup both run on the new thread, since the
    // stack allocator they set up and give back belongs to the calling thread.
    std::thread thread([&] {
        GetMemoryManager().ThreadInitialize();
        work();
        GetMemoryManager().ThreadCleanup();
    });
    thread.join();
}

// Lets a test hand control back and forth between the main thread and one worker.
class Baton
{
public:
    // The turn is stored under the mutex, so a Pass that happens before the matching WaitFor is
    // not lost. Whatever the passing thread wrote beforehand, such as a block pointer, is visible
    // to the thread that wakes up.
    void Pass(int to)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Turn = to;
        m_Changed.notify_all();
    }
    void WaitFor(int turn)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate covers both a spurious wakeup and a turn that was passed before the wait
        // began.
        m_Changed.wait(lock, [&] { return m_Turn == turn; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // The tests pass and wait for turns 1 (main thread) and 2 (worker), so the initial 0 lets
    // neither side through.
    int m_Turn = 0;
};
} // namespace

TEST(MemoryManagerAlignment, RoundsEveryAlignmentUpToAPowerOfTwoOfAtLeastSixteen)
{
    struct Case
    {
        int requested;
        int rounded;
    };
    const Case cases[] = {{0, 16}, {1, 16}, {4, 16}, {16, 16}, {17, 32}, {20, 32}, {32, 32},
                          {33, 64}, {48, 64}, {64, 64}, {4096, 4096}};
    // These labels cover an ordinary heap, the operator new heap, the object heap, the fallback
    // heap and the thread's stack, so the alignment rule is tested on each kind of allocator.
    const MemoryLabel labels[] = {kMemDefault, kMemNewDelete, kMemBaseObject, kMemStaticString, kMemTempAlloc};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alignment " << c.requested);
        EXPECT_EQ(MemoryManager::RoundAlignment(c.requested), c.rounded);
        for (MemoryLabel label : labels)
        {
            void* block = AllocateMemory(24, c.requested, label);
            ASSERT_NE(block, nullptr);
            // The check uses the rounded value because the requested one can be 0, which is no
            // valid divisor, and because a request such as 20 promises 32-byte alignment, not a
            // multiple of 20.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.rounded, 0u) << GetMemoryLabelName(label);
            FreeMemory(block, label);
        }
    }
}

// The temporary twins end at 172, so 173 is the first number past the table. It and the negative
// value must both give the name Custom instead of reading outside the table.
TEST(MemoryLabels, NamesFollowTheLabelOrderAndTemporaryTwinsAddTemp)
{
    struct Case
    {
        int label;
        const char* name;
    };
    const Case cases[] = {{kMemDefault, "Default"},
                          {kMemNewDelete, "NewDelete"},
                          {kMemBaseObject, "BaseObject"},
                          {kMemMemoryProfilerString, "MemoryProfilerString"},
                          {kMemStaticString, "StaticString"},
                          {kMemPS3DelayedRelease, "PS3DelayedRelease"},
                          {kMemLabelSeparator, "MemLabelSeperator"},
                          {kMemDefaultTemp, "DefaultTemp"},
                          {89, "NewDeleteTemp"},
                          {172, "PS3DelayedReleaseTemp"},
                          {173, "Custom"},
                          {-1, "Custom"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMemoryLabelName(c.label), c.name) << c.label;
}

// Several labels share one heap, and the temporary ones, including the separator itself, lead to
// the per-thread allocator. Besides comparing names, each round allocates a block and asks the
// allocator whether it owns it, so a lookup that disagrees with the real allocation path fails
// too.
TEST(MemoryManagerRouting, EachLabelReachesItsAllocator)
{
    SKIP_IN_SANITIZER_BUILD();
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
    };
    const Case cases[] = {{kMemDefault, "ALLOC_DEFAULT"},
                          {kMemPermanent, "ALLOC_DEFAULT"},
                          {kMemNewDelete, "IOS new_delete"},
                          {kMemDynamicGeometry, "ALLOC_GFX"},
                          {kMemVertexData, "ALLOC_GFX"},
                          {kMemBatchedGeometry, "ALLOC_GFX"},
                          {kMemParticles, "ALLOC_DEFAULT"},
                          {kMemTexture, "ALLOC_GFX"},
                          {kMemBaseObject, "ALLOC_GAMEOBJECT"},
                          {kMemProfiler, "ALLOC_PROFILER"},
                          {kMemMemoryProfilerString, "ALLOC_PROFILER"},
                          {kMemStaticString, "ALLOC_FALLBACK"},
                          {kMemPS3DelayedRelease, "ALLOC_DEFAULT"},
                          {kMemLabelSeparator, "ALLOC_TEMP_THREAD"},
                          {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
                          {kMemPS3DelayedReleaseTemp, "ALLOC_TEMP_THREAD"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetMemoryLabelName(c.label));
        EXPECT_STREQ(AllocatorName(c.label), c.allocator);
        void* block = AllocateMemory(100, 16, c.label);
        EXPECT_TRUE(GetMemoryManager().GetAllocator(c.label)->Contains(block));
        FreeMemory(block, c.label);
    }
    // The lookup gives null for the first number past the table, although an allocation under such
    // a label still succeeds, as the next test shows.
    EXPECT_EQ(GetMemoryManager().GetAllocator(static_cast<MemoryLabel>(173)), nullptr);

    // The six allocators in creation order, the fallback heap outside the list.
    const char* listed[] = {"ALLOC_TEMP_THREAD", "ALLOC_DEFAULT",  "IOS new_delete",
                            "ALLOC_GAMEOBJECT",  "ALLOC_GFX",      "ALLOC_PROFILER"};
    // An assertion, not an expectation, so that a wrong count ends the test before the loop asks
    // for an entry that does not exist.
    ASSERT_EQ(GetMemoryManager().GetAllocatorCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(GetMemoryManager().GetAllocatorAt(i)->Name(), listed[i]);
}

TEST(MemoryManagerRouting, ALabelOutsideTheTableIsLoggedAndServedAsDefault)
{
    SKIP_IN_SANITIZER_BUILD();
    const MemoryLabel unknown = static_cast<MemoryLabel>(200);
    LogCapture capture;
    void* block = AllocateMemory(100, 16, unknown);
    ASSERT_NE(block, nullptr);
    // At this point just the allocation has been logged. The free below logs once more for the
    // same label, which makes the total of 2 checked at the end.
    EXPECT_TRUE(capture.ExactlyOneError("MemoryManager::Allocate: memory label 200 has no allocator"));
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemDefault)->Contains(block));
    FreeMemory(block, unknown);
    EXPECT_FALSE(GetMemoryManager().GetAllocator(kMemDefault)->Contains(block));
    EXPECT_EQ(capture.Count(), 2u);
}

TEST(MemoryManagerRouting, TemporaryLabelsUseTheThreadsStackAllocatorOrTheDefaultHeap)
{
    SKIP_IN_SANITIZER_BUILD();
    StackAllocator* mainStack = MainThreadStack();
    ASSERT_NE(mainStack, nullptr);
    void* temp = AllocateMemory(256, 16, kMemTempAlloc);
    // 256 bytes fit into the stack's fixed block, so the request must not have gone to a separate
    // heap block.
    EXPECT_TRUE(mainStack->InFixedBlock(temp));
    FreeMemory(temp, kMemTempAlloc);
    // Top is null when the stack holds no live block, so this shows that the free really popped
    // the block and that no earlier test left one behind.
    EXPECT_EQ(mainStack->Top(), nullptr);

    // A thread that never ran ThreadInitialize has no stack allocator: served like label Default.
    std::string plainThreadAllocator;
    // The thread stores its findings in locals that are checked after the join, when no other
    // thread can still be writing them.
    bool defaultOwnsIt = false;
    std::thread plain([&] {
        plainThreadAllocator = AllocatorName(kMemTempAlloc);
        void* block = AllocateMemory(256, 16, kMemTempAlloc);
        defaultOwnsIt = GetMemoryManager().GetAllocator(kMemDefault)->Contains(block);
        FreeMemory(block, kMemTempAlloc);
    });
    plain.join();
    EXPECT_EQ(plainThreadAllocator, "ALLOC_DEFAULT");
    EXPECT_TRUE(defaultOwnsIt);

    // An engine thread gets a stack allocator of its own.
    bool ownStack = false;
    RunOnEngineThread([&] {
        void* block = AllocateMemory(256, 16, kMemTempAlloc);
        StackAllocator* stack = MainThreadStack();
        // The stack has to differ from the main thread's and also hold the block, so sharing one
        // stack between threads would fail here.
        ownStack = stack != nullptr && stack != mainStack && stack->InFixedBlock(block) &&
                   std::string(AllocatorName(kMemTempAlloc)) == "ALLOC_TEMP_THREAD";
        FreeMemory(block, kMemTempAlloc);
    });
    EXPECT_TRUE(ownStack);
}

TEST(MemoryManagerRouting, ABlockMadeInAStaticInitialiserIsFreedThroughItsOwner)
{
    SKIP_IN_SANITIZER_BUILD();
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    void* block = s_StaticInitialiser.block;
    // When the tests are repeated within one process, the static initialiser does not run again,
    // so there is no block left to test.
    if (block == nullptr)
        GTEST_SKIP() << "the block was freed by an earlier repetition";
    ASSERT_TRUE(fallback->Contains(block));
    EXPECT_FALSE(GetMemoryManager().GetAllocator(kMemDefault)->Contains(block));
    size_t before = fallback->UsedBytes();
    // Cleared before the free so that the destructor at exit does not see a pointer to a released
    // block.
    s_StaticInitialiser.block = nullptr;
    FreeMemory(block, kMemDefault);
    // The block was made under Default but lives in the fallback heap, so the free has to search
    // for the owner and not trust the label. The drop of exactly 48 shows that UsedBytes counts
    // the requested size, without header or padding.
    EXPECT_EQ(fallback->UsedBytes(), before - 48);
}

// The block starts in the fallback heap and is resized under a label served by another heap, so it
// cannot grow in place. The old 64 bytes must be copied and the old block released to the heap it
// came from, not to the one named by the new label.
TEST(MemoryManagerRouting, ReallocationAcrossAllocatorsMovesTheBlock)
{
    SKIP_IN_SANITIZER_BUILD();
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    char* block = static_cast<char*>(AllocateMemory(64, 16, kMemStaticString));
    ASSERT_TRUE(fallback->Contains(block));
    size_t fallbackUsed = fallback->UsedBytes();
    for (int i = 0; i < 64; ++i)
        block[i] = static_cast<char>(i);
    char* moved = static_cast<char*>(ReallocateMemory(block, 1000, 16, kMemDefault));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemDefault)->Contains(moved));
    EXPECT_EQ(fallback->UsedBytes(), fallbackUsed - 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], static_cast<char>(i));
    FreeMemory(moved, kMemDefault);
}

// The caller still owns the old block when a reallocation returns null, so its contents must
// survive and it must still be freeable. Releasing or moving the block before the new memory is
// certain would break this, within one heap as well as between two.
TEST(MemoryManagerReallocation, AFailedReallocationLeavesTheOldBlockIntact)
{
    const MemoryLabel labels[] = {kMemDefault, kMemNewDelete, kMemStaticString, kMemTempAlloc};
    for (MemoryLabel label : labels)
    {
        SCOPED_TRACE(GetMemoryLabelName(label));
        char* block = static_cast<char*>(AllocateMemory(128, 16, label));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x3C, 128);
        LogCapture capture;
        // The option makes the failure quiet: null is the only signal, and the out-of-memory
        // report is not logged.
        EXPECT_EQ(ReallocateMemory(block, SIZE_MAX / 2, 16, label, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
        EXPECT_TRUE(capture.NothingLogged());
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(block[i], 0x3C);
#if !defined(MIREL_SANITIZER_BUILD)
        EXPECT_TRUE(GetMemoryManager().GetAllocator(label)->Contains(block));
#endif
        // Moving it into another allocator fails the same way.
        EXPECT_EQ(ReallocateMemory(block, SIZE_MAX / 2, 16, label == kMemDefault ? kMemBaseObject : kMemDefault,
                                   kAllocateOptionReturnNullIfOutOfMemory),
                  nullptr);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(block[i], 0x3C);
        FreeMemory(block, label);
    }
}

TEST(MemoryManagerOutOfMemory, ReportsSizeAlignmentLabelAndEveryAllocatorThenReturnsNull)
{
    SKIP_IN_SANITIZER_BUILD();
    // A size whose header overflows, and one the raw layer's reserved range cannot hold.
    for (size_t huge : {SIZE_MAX - 64, LowLevelAllocator::RangeBytes() + 4096})
    {
        SCOPED_TRACE(huge);
        LogCapture capture;
        void* block = AllocateMemory(huge, 20, kMemMemoryProfilerString, kAllocateOptionNone, "", 77);
        EXPECT_EQ(block, nullptr);
        std::vector<LogCapture::Entry> entries = capture.Entries();
        // The whole report has to arrive as a single log entry, with the allocator overview inside
        // it.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].severity, kLogTypeError);
        const std::string& text = entries[0].message;
        EXPECT_EQ(text.find("Could not allocate memory: System out of memory!\n"), 0u);
        EXPECT_NE(text.find("Trying to allocate: " + std::to_string(huge) +
                            "B with 32 alignment. MemoryLabel: MemoryProfilerString\n"),
                  std::string::npos);
        EXPECT_NE(text.find("Allocation happend at: Line:77 in \n"), std::string::npos);
        EXPECT_NE(text.find("Memory overview\n\n"), std::string::npos);
        const char* listed[] = {"ALLOC_TEMP_THREAD", "ALLOC_DEFAULT", "IOS new_delete",
                                "ALLOC_GAMEOBJECT",  "ALLOC_GFX",     "ALLOC_PROFILER"};
        size_t position = 0;
        for (const char* name : listed)
        {
            // Each search starts where the previous name was found, so the allocators must appear
            // in this order, not merely somewhere in the text.
            size_t found = text.find(std::string("\n[ ") + name + " ] used: ", position);
            ASSERT_NE(found, std::string::npos) << name;
            position = found;
        }

        // The program goes on: the next allocation works.
        void* next = AllocateMemory(16, 16, kMemDefault);
        EXPECT_NE(next, nullptr);
        FreeMemory(next, kMemDefault);
    }
}

// Ownership is decided by exact block addresses. A pointer 16 bytes into a heap block lies in the
// heap's memory but is not the start of a block, so it has no owner, just like memory from the C
// library or the stack.
TEST(MemoryManagerOwnership, FindsTheOwnerOfItsBlocksAndNoneForForeignMemory)
{
    SKIP_IN_SANITIZER_BUILD();
    MemoryManager& manager = GetMemoryManager();
    void* heapBlock = AllocateMemory(200, 16, kMemDefault);
    void* gfxBlock = AllocateMemory(200, 16, kMemTexture);
    void* objectBlock = AllocateMemory(200, 16, kMemBaseObject);
    int* newBlock = new int(7);
    void* foreign = std::malloc(200);
    // Aligned like a real block, so the address cannot be ruled out by its alignment alone.
    alignas(16) char onStack[32] = {};
    struct Case
    {
        const char* what;
        void* address;
        BaseAllocator* owner;
    };
    const Case cases[] = {
        {"default heap block", heapBlock, manager.GetAllocator(kMemDefault)},
        {"graphics heap block", gfxBlock, manager.GetAllocator(kMemTexture)},
        {"object heap block", objectBlock, manager.GetAllocator(kMemBaseObject)},
        {"operator new block", newBlock, manager.GetAllocator(kMemNewDelete)},
        {"inside a heap block", static_cast<char*>(heapBlock) + 16, nullptr},
        {"C library block", foreign, nullptr},
        {"stack address", onStack, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.FindOwningAllocator(c.address), c.owner);
    }
    // A C-library block freed under a label reaches the C library's free, not a heap.
    FreeMemory(foreign, kMemDefault);
    delete newBlock;
    FreeMemory(objectBlock, kMemBaseObject);
    FreeMemory(gfxBlock, kMemTexture);
    FreeMemory(heapBlock, kMemDefault);
}

TEST(MemoryManagerOutOfMemory, QuietRequestsAndTheNothrowOperatorsReturnNull)
{
    {
        LogCapture capture;
        EXPECT_EQ(AllocateMemory(SIZE_MAX - 64, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
        // The macro takes the label first and the size second, and must be as quiet as the
        // explicit option.
        EXPECT_EQ(MIREL_MALLOC_NULL(kMemDefault, SIZE_MAX - 64), nullptr);
        EXPECT_TRUE(capture.NothingLogged());
    }
    {
        LogCapture capture;
        volatile size_t hugeSize = SIZE_MAX - 64; // hidden from the compiler's size checks
        size_t huge = hugeSize;
        EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
        // The plain operator may not return null, so it has to throw. The delete is never reached
        // when it does; it keeps the block from leaking if the allocation unexpectedly succeeds.
        EXPECT_THROW(
            {
                void* block = ::operator new(huge);
                ::operator delete(block);
            },
            std::bad_alloc);
        // One report from each operator: unlike the quiet requests above, the nothrow form still
        // logs before it returns null.
        EXPECT_EQ(capture.CountMatching(kLogTypeError, "MemoryLabel: NewDelete"), 2u);
    }
}

TEST(MemoryManagerOutOfMemory, ALabelWithoutANameIsReportedAsCustom)
{
    SKIP_IN_SANITIZER_BUILD();
    LogCapture capture;
    // The report is called directly, so nothing has to fail for it: it logs its text and returns
    // to the caller.
    GetMemoryManager().OutOfMemoryError(100, 16, static_cast<MemoryLabel>(200), 5, "file.cpp");
    EXPECT_TRUE(capture.ExactlyOneError("Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"));
}

// The free names Default, but the block belongs to the object heap, and the worker leaves it on a
// list for the main thread. Until that list is flushed the heap still counts the block as live.
// When the label's own heap owns the block, a worker's free takes effect at once, as
// EngineThreadsSharingTheDefaultHeapLeaveItsStatisticsExact shows.
TEST(MemoryManagerDeferredFrees, AWorkerFreeOfAForeignBlockWaitsForTheMainThreadsNextLongLivedAllocation)
{
    SKIP_IN_SANITIZER_BUILD();
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* gameObjects = manager.GetAllocator(kMemBaseObject);
    void* block = AllocateMemory(300, 16, kMemBaseObject);
    ASSERT_TRUE(gameObjects->Contains(block));
    // Freed on a worker under a label whose allocator does not own it: queued.
    std::thread worker([&] { FreeMemory(block, kMemDefault); });
    worker.join();
    EXPECT_EQ(manager.DeferredFreeCount(), 1u);
    EXPECT_TRUE(gameObjects->Contains(block));

    // Temporary allocations on the main thread do not flush the list.
    void* temp = AllocateMemory(32, 16, kMemTempAlloc);
    FreeMemory(temp, kMemTempAlloc);
    EXPECT_EQ(manager.DeferredFreeCount(), 1u);
    EXPECT_TRUE(gameObjects->Contains(block));

    // The next long-lived allocation on the main thread performs it.
    void* next = AllocateMemory(16, 16, kMemDefault);
    EXPECT_EQ(manager.DeferredFreeCount(), 0u);
    EXPECT_FALSE(gameObjects->Contains(block));
    FreeMemory(next, kMemDefault);
}

TEST(MemoryManagerDeferredFrees, AMainThreadTemporaryBlockFreedOnAWorkerReturnsToTheMainStack)
{
    SKIP_IN_SANITIZER_BUILD();
    StackAllocator* mainStack = MainThreadStack();
    void* block = AllocateMemory(500, 16, kMemTempAlloc);
    ASSERT_TRUE(mainStack->InFixedBlock(block));
    RunOnEngineThread([&] { FreeMemory(block, kMemTempAlloc); });
    // The block is still the top of the main stack after the worker has gone, because the free was
    // queued and not carried out on the foreign thread. The long-lived allocation below flushes
    // the queue, and the stack is then empty.
    EXPECT_EQ(mainStack->Top(), block);
    void* next = AllocateMemory(16, 16, kMemDefault);
    EXPECT_EQ(mainStack->Top(), nullptr);
    EXPECT_EQ(mainStack->UsedBytes(), 0u);
    FreeMemory(next, kMemDefault);
}

TEST(MemoryManagerThreadTemporaries, AWorkersTemporaryBlockFreedOnTheMainThreadGoesBackToTheWorker)
{
    SKIP_IN_SANITIZER_BUILD();
    Baton baton;
    void* block = nullptr;
    // Both results start at values the final checks reject, so the test cannot pass unless the
    // worker really reached the point where it reads its stack.
    size_t usedAfterDrain = 1;
    void* topAfterDrain = &baton;
    std::thread worker([&] {
        GetMemoryManager().ThreadInitialize();
        // Written before the turn is passed, so the main thread sees the pointer once its wait
        // returns. The worker must stay alive from here on, because the block lies inside its
        // stack.
        block = AllocateMemory(200, 16, kMemTempAlloc);
        baton.Pass(1);
        baton.WaitFor(2);
        // The worker's next temporary call releases what the main thread handed back.
        void* probe = AllocateMemory(8, 16, kMemTempAlloc);
        FreeMemory(probe, kMemTempAlloc);
        StackAllocator* stack = MainThreadStack();
        // Read before ThreadCleanup, which gives up the stack allocator these values come from.
        usedAfterDrain = stack->UsedBytes();
        topAfterDrain = stack->Top();
        GetMemoryManager().ThreadCleanup();
    });
    baton.WaitFor(1);
    {
        // Before the fix this interior pointer of the worker's stack reached the C library's free.
        LogCapture capture;
        FreeMemory(block, kMemTempAlloc);
        EXPECT_TRUE(capture.NothingLogged());
    }
    baton.Pass(2);
    worker.join();
    EXPECT_EQ(usedAfterDrain, 0u);
    EXPECT_EQ(topAfterDrain, nullptr);
}

// A request too large for the stack is served by a heap block that the worker's allocator tracks.
// A free from another thread is expected to log one error and leave the block as it was.
TEST(MemoryManagerThreadTemporaries, AWorkersOverflowBlockFreedOnTheMainThreadIsRefusedNotPassedToFree)
{
    SKIP_IN_SANITIZER_BUILD();
    Baton baton;
    void* block = nullptr;
    bool stillOwned = false;
    std::thread worker([&] {
        GetMemoryManager().ThreadInitialize();
        block = AllocateMemory(100000, 16, kMemTempAlloc); // larger than the stack: a heap block
        baton.Pass(1);
        baton.WaitFor(2);
        // Shows that the refused free changed nothing. The worker then frees its own block, which
        // it must do before its cleanup.
        stillOwned = MainThreadStack()->Contains(block);
        FreeMemory(block, kMemTempAlloc);
        GetMemoryManager().ThreadCleanup();
    });
    baton.WaitFor(1);
    {
        LogCapture capture;
        FreeMemory(block, kMemTempAlloc);
        EXPECT_TRUE(capture.ExactlyOneError("temporary block of another thread"));
    }
    baton.Pass(2);
    worker.join();
    EXPECT_TRUE(stillOwned);
}

TEST(MemoryManagerThreadTemporaries, ThreadsStartingAndEndingTogetherClaimDistinctTableEntries)
{
    SKIP_IN_SANITIZER_BUILD();
    MemoryManager& manager = GetMemoryManager();
    // Counts the occupied entries of the thread table; each comparison adds 0 or 1.
    auto countEntries = [&] {
        int count = 0;
        for (int i = 0; i < MemoryManager::kMaxThreadAllocators; ++i)
            count += manager.GetThreadAllocatorEntry(i) != nullptr;
        return count;
    };
    // The main thread and any other live engine thread already hold entries, so the test works
    // with differences from this count.
    const int before = countEntries();
    const int kThreads = 12;
    std::vector<BaseAllocator*> stacks(kThreads, nullptr);
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    int started = 0;
    bool release = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Twenty rounds of claiming and giving back an entry make the twelve threads compete
            // for the same free ones. If two could claim one entry, a stack would be missing from
            // the table at the count below.
            for (int round = 0; round < 20; ++round)
            {
                manager.ThreadInitialize();
                void* block = AllocateMemory(64, 16, kMemTempAlloc);
                FreeMemory(block, kMemTempAlloc);
                manager.ThreadCleanup();
            }
            manager.ThreadInitialize();
            // Each thread writes its own element, and does so before it raises started under the
            // mutex, so the main thread can read the whole vector once the count is complete.
            stacks[t] = static_cast<TLSAllocator*>(manager.GetTempAllocator())->GetThreadAllocator();
            std::unique_lock<std::mutex> lock(doneMutex);
            ++started;
            doneChanged.notify_all();
            doneChanged.wait(lock, [&] { return release; });
            // Released before the cleanup, so the threads give back their entries at the same time
            // instead of one after another.
            lock.unlock();
            manager.ThreadCleanup();
        });
    }
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        // All twelve threads are now parked in their wait, and they cannot leave it while this
        // lock is held, so the table does not change during the checks. The lock ends with this
        // block, before the joins; holding it longer would keep the threads from waking and the
        // joins from returning.
        doneChanged.wait(lock, [&] { return started == kThreads; });
        // Every live thread's stack allocator is recorded exactly once.
        EXPECT_EQ(countEntries(), before + kThreads);
        for (BaseAllocator* stack : stacks)
        {
            int found = 0;
            for (int i = 0; i < MemoryManager::kMaxThreadAllocators; ++i)
                found += manager.GetThreadAllocatorEntry(i) == stack;
            EXPECT_EQ(found, 1);
        }
        release = true;
        doneChanged.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(countEntries(), before);
}

TEST(MemoryManagerOperators, NewAndDeleteGoThroughTheNewDeleteAllocator)
{
    volatile size_t zeroSize = 0; // hidden from the compiler's size checks
    void* a = ::operator new(zeroSize);
    void* b = ::operator new(zeroSize);
    ASSERT_NE(a, nullptr);
    // The language requires a non-null, distinct pointer for each zero-sized allocation, so the
    // allocator may not hand out one shared address.
    EXPECT_NE(a, b);
    std::memset(a, 0, 4); // a size of 0 is taken as 4
    ::operator delete(a);
    ::operator delete(b);
    ::operator delete(nullptr);
    ::operator delete[](nullptr);

    // An alignment of 128 is beyond what plain operator new guarantees, so these expressions use
    // the aligned forms of the operators, for single objects and for arrays.
    struct alignas(128) Wide
    {
        char bytes[128];
    };
    std::unique_ptr<Wide> wide(new Wide());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 128, 0u);
    std::unique_ptr<Wide[]> wides(new Wide[3]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wides.get()) % 128, 0u);
#if !defined(MIREL_SANITIZER_BUILD)
    BaseAllocator* newDelete = GetMemoryManager().GetAllocator(kMemNewDelete);
    // A hundred characters do not fit into the string's internal buffer, so the string object and
    // its text are two separate blocks, and both must come from this heap.
    std::unique_ptr<std::string> text(new std::string(100, 'x'));
    EXPECT_TRUE(newDelete->Contains(text.get()));
    EXPECT_TRUE(newDelete->Contains(text->data()));
    EXPECT_TRUE(newDelete->Contains(wide.get()));
    int* numbers = new int[10];
    EXPECT_TRUE(newDelete->Contains(numbers));
    delete[] numbers;
    // The address is just looked up here, never read, so asking about a block that has been freed
    // is valid.
    EXPECT_FALSE(newDelete->Contains(numbers));
#endif
}

TEST(MemoryManagerOperators, LabelledNewDeleteAndTheStandardAllocatorUseTheirLabels)
{
    struct Counter
    {
        explicit Counter(int* destroyed) : m_Destroyed(destroyed) {}
        ~Counter() { ++*m_Destroyed; }
        int* m_Destroyed;
    };
    int destroyed = 0;
    // The macro takes the type and the label, and the constructor arguments follow in a second
    // pair of parentheses. The matching MIREL_DELETE runs the destructor, which the counter
    // confirms, and is given the same label.
    Counter* counter = MIREL_NEW(Counter, kMemBaseObject)(&destroyed);
    ASSERT_NE(counter, nullptr);
#if !defined(MIREL_SANITIZER_BUILD)
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemBaseObject)->Contains(counter));
#endif
    MIREL_DELETE(counter, kMemBaseObject);
    EXPECT_EQ(destroyed, 1);

    std::vector<int, stl_allocator<int, kMemGfxDevice>> numbers;
    // A thousand insertions make the vector outgrow its storage several times, so the label is
    // used for the frees of old buffers as well as for new ones.
    for (int i = 0; i < 1000; ++i)
        numbers.push_back(i);
    EXPECT_EQ(numbers[999], 999);
#if !defined(MIREL_SANITIZER_BUILD)
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemGfxDevice)->Contains(numbers.data()));
#endif

    // The zero-filled form, and its refusal of a byte count beyond 32 bits.
    unsigned char* zeroed = static_cast<unsigned char*>(AllocateZeroed(100, 4, 16, kMemDefault));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(zeroed[i], 0);
    FreeMemory(zeroed, kMemDefault);
    LogCapture capture;
    // 0x10000 * 0x10000 is exactly 2 to the power of 32, which would wrap to 0 in 32-bit
    // arithmetic and yield a tiny block. It must be refused with one log entry.
    EXPECT_EQ(AllocateZeroed(0x10000, 0x10000, 16, kMemDefault), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
}

TEST(MemoryManagerStatistics, TotalUsedBytesCountsLiveBlocks)
{
    MemoryManager& manager = GetMemoryManager();
    size_t before = manager.TotalUsedBytes();
    void* block = AllocateMemory(100000, 16, kMemGfxDevice);
    // A lower bound, because the total may also include overhead for the block. The free has to
    // bring the total back below the same mark.
    EXPECT_GE(manager.TotalUsedBytes(), before + 100000);
    FreeMemory(block, kMemGfxDevice);
    EXPECT_LT(manager.TotalUsedBytes(), before + 100000);
}

TEST(MemoryManagerStatistics, EngineThreadsSharingTheDefaultHeapLeaveItsStatisticsExact)
{
    SKIP_IN_SANITIZER_BUILD();
    // Six engine threads allocate under Default at once, all hold their blocks at one moment, then
    // each frees the blocks of its neighbour (a free on another thread, which the heap that owns the
    // block performs at once) while the main thread frees a share of every thread's blocks.
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* heap = manager.GetAllocator(kMemDefault);
    const size_t usedBefore = heap->UsedBytes();
    const int countBefore = heap->AllocationCount();
    const int kThreads = 6;
    const int kBlocks = 48;
    const size_t kBlockBytes = 16384;
    std::vector<std::vector<void*>> blocks(kThreads);
    // Each thread counts in its own element, which needs no lock; the main thread reads them after
    // the joins.
    std::vector<int> faults(kThreads, 0);
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool mainDone = false;
    size_t usedWhileHeld = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            manager.ThreadInitialize();
            std::vector<void*> mine;
            for (int b = 0; b < kBlocks; ++b)
            {
                void* block = AllocateMemory(kBlockBytes, 16, kMemDefault);
                if (block == nullptr || !heap->Contains(block))
                    ++faults[t];
                else
                    std::memset(block, t + 1, kBlockBytes);
                mine.push_back(block);
            }
            std::unique_lock<std::mutex> lock(mutex);
            blocks[t] = mine;
            ++holding;
            changed.notify_all();
            // The threads hold their blocks here until all six have published their lists and the
            // main thread has freed its share.
            changed.wait(lock, [&] { return mainDone; });
            // A copy, so the lock can be released before the frees and all six threads free blocks
            // at the same moment.
            std::vector<void*> neighbours = blocks[(t + 1) % kThreads];
            lock.unlock();
            int owner = (t + 1) % kThreads;
            for (size_t b = 1; b < neighbours.size(); b += 2) // the main thread took the even ones
            {
                const unsigned char* bytes = static_cast<const unsigned char*>(neighbours[b]);
                // The first and last bytes are checked, which catches a neighbouring block that
                // overlaps either end.
                if (!heap->Contains(bytes) || bytes[0] != owner + 1 || bytes[kBlockBytes - 1] != owner + 1)
                    ++faults[t];
                FreeMemory(neighbours[b], kMemDefault);
                if (heap->Contains(bytes))
                    ++faults[t];
            }
            manager.ThreadCleanup();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding == kThreads; });
        usedWhileHeld = heap->UsedBytes();
        // Frees blocks 0, 2, 4 and so on, 24 of the 48 of each thread, and leaves the odd ones to
        // the workers. The split keeps any block from being freed twice.
        for (std::vector<void*>& list : blocks)
            for (size_t b = 0; b < list.size(); b += 2)
                FreeMemory(list[b], kMemDefault);
        mainDone = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
    // 6 * 48 * 16384 is 4,718,592 bytes, all live at the moment usedWhileHeld was read.
    const size_t held = size_t(kThreads) * kBlocks * kBlockBytes;
    EXPECT_GE(usedWhileHeld, usedBefore + held); // the threads' own start-up blocks come on top
    EXPECT_GE(heap->PeakUsedBytes(), usedWhileHeld);
    // Byte and block counts must return exactly to where they began; an update lost between
    // threads would leave a permanent difference.
    EXPECT_EQ(heap->UsedBytes(), usedBefore);
    EXPECT_EQ(heap->AllocationCount(), countBefore);
    EXPECT_EQ(manager.DeferredFreeCount(), 0u);
}

TEST(ExternalMemoryRegistry, RegistersOnceAndForgetsOnUntrack)
{
    // Just a number used as a key: no memory exists at this address, and the registry is asked
    // only for the size stored with it.
    const uintptr_t key = 0xABC000;
    {
        LogCapture capture;
        TrackExternalMemory(key, 4096, 0);
        // The second registration is refused with an error and does not replace the first, so the
        // size stays 4096.
        TrackExternalMemory(key, 8192, 0);
        EXPECT_TRUE(capture.ExactlyOneError("allocation already registered?"));
    }
    EXPECT_EQ(GetTrackedExternalMemorySize(key), 4096u);
    // Zero and a key that was never registered are ignored, and must not remove the neighbouring
    // entry.
    UntrackExternalMemory(0);
    UntrackExternalMemory(key + 1);
    EXPECT_EQ(GetTrackedExternalMemorySize(key), 4096u);
    UntrackExternalMemory(key);
    EXPECT_EQ(GetTrackedExternalMemorySize(key), 0u);
    TrackExternalMemory(key, 16, 0);
    EXPECT_EQ(GetTrackedExternalMemorySize(key), 16u);
    UntrackExternalMemory(key);
}

TEST(MemoryManagerLifecycle, AManagerServesEveryLabelFromTheFallbackHeapBeforeInitialisationAndAfterRelease)
{
    SKIP_IN_SANITIZER_BUILD();
    // A second manager, separate from the global one, so its whole life from construction to
    // release can be followed without disturbing other tests.
    std::unique_ptr<MemoryManager> manager(new MemoryManager());
    BaseAllocator* fallback = manager->GetFallbackAllocator();
    EXPECT_STREQ(fallback->Name(), "ALLOC_FALLBACK");
    const MemoryLabel labels[] = {kMemDefault, kMemNewDelete, kMemBaseObject, kMemTempAlloc};
    for (MemoryLabel label : labels)
        EXPECT_EQ(manager->GetAllocator(label), fallback) << GetMemoryLabelName(label);
    void* early = manager->Allocate(100, 16, kMemDefault);
    ASSERT_TRUE(fallback->Contains(early));

    manager->ThreadInitialize();
    ASSERT_TRUE(manager->IsInitialized());
    EXPECT_STREQ(manager->GetAllocator(kMemDefault)->Name(), "ALLOC_DEFAULT");
    // StaticString belongs to the fallback heap for good, not just until initialisation.
    EXPECT_EQ(manager->GetAllocator(kMemStaticString), fallback);
    void* temp = manager->Allocate(100, 16, kMemTempAlloc);
    EXPECT_TRUE(manager->GetTempAllocator()->Contains(temp));
    manager->Deallocate(temp, kMemTempAlloc);
    manager->Deallocate(early, kMemDefault); // found in the fallback heap
    EXPECT_FALSE(fallback->Contains(early));

    // Left live on purpose across the release, for the last Deallocate call.
    void* kept = manager->Allocate(100, 16, kMemDefault);
    manager->ReleaseDeferredFreeList();
    // The manager is released by the time this returns: its allocator list is empty, and the
    // temporary label leads to the fallback heap again like all the others.
    manager->ThreadCleanup();
    EXPECT_TRUE(manager->IsReleased());
    EXPECT_EQ(manager->GetAllocatorCount(), 0);
    for (MemoryLabel label : labels)
        EXPECT_EQ(manager->GetAllocator(label), fallback) << GetMemoryLabelName(label);
    void* late = manager->Allocate(100, 16, kMemDefault);
    EXPECT_TRUE(fallback->Contains(late));
    manager->Deallocate(late, kMemDefault);
    // A block of a released allocator is ignored, not handed to the C library.
    manager->Deallocate(kept, kMemDefault);
    // The early and late blocks have both gone back, and the ignored free of the kept block must
    // not have reduced the count either.
    EXPECT_EQ(fallback->UsedBytes(), 0u);
}
