// Block header, raw layer, the default and new/delete heaps and the TLSF fallback heap.
#include "Runtime/Utilities/BlockHeader.h"
#include "Runtime/Utilities/DynamicHeapAllocator.h"
#include "Runtime/Utilities/IphoneNewLabelAllocator.h"
#include "Runtime/Utilities/LowLevelAllocator.h"
#include "Runtime/Utilities/MirelDefaultAllocator.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
// A raw layer that refuses requests above a limit, or every reallocation, to reach the failure paths.
struct LimitedRawLayer
{
    // Both switches are static because the heaps take the raw layer as a type, not an object. They
    // therefore act on all heaps built on this layer at once, and SIZE_MAX means no limit.
    inline static size_t s_Limit = SIZE_MAX;
    inline static bool s_FailRealloc = false;

    // The limit is compared with what the heap asks of the raw layer, which includes the heap's
    // own header and padding, not with the size the test passed to Allocate.
    static void* Malloc(size_t size) { return size > s_Limit ? nullptr : LowLevelAllocator::Malloc(size); }
    static void* Realloc(void* block, size_t size)
    {
        // A refusal returns before the real layer is called, so the old block stays valid and
        // unchanged, as with a failed realloc.
        return s_FailRealloc || size > s_Limit ? nullptr : LowLevelAllocator::Realloc(block, size);
    }
    static void Free(void* block) { LowLevelAllocator::Free(block); }
    static void* Calloc(size_t count, size_t elementSize)
    {
        return count * elementSize > s_Limit ? nullptr : LowLevelAllocator::Calloc(count, elementSize);
    }
    static size_t GetSize(const void* block) { return LowLevelAllocator::GetSize(block); }
    static bool InRange(const void* address) { return LowLevelAllocator::InRange(address); }
    static bool Owns(const void* address) { return LowLevelAllocator::Owns(address); }
    static bool OwnsAtAlignedAddress(const void* address) { return LowLevelAllocator::OwnsAtAlignedAddress(address); }
    static const unsigned char* Opaque(const void* address) { return LowLevelAllocator::Opaque(address); }
};

// Applies the limits for one scope, so a test that returns early through an ASSERT cannot leave
// them on for the next one. The destructor goes back to no limits, not to the previous values, so
// two of these must not be nested.
struct RawLayerLimit
{
    explicit RawLayerLimit(size_t limit, bool failRealloc = false)
    {
        LimitedRawLayer::s_Limit = limit;
        LimitedRawLayer::s_FailRealloc = failRealloc;
    }
    ~RawLayerLimit()
    {
        LimitedRawLayer::s_Limit = SIZE_MAX;
        LimitedRawLayer::s_FailRealloc = false;
    }
};

// Writes seed + 7·i modulo 256, so seed 3 gives 3, 10, 17. As 7 is odd the pattern repeats only
// after 256 bytes, which makes bytes displaced by a changed pad show up as a mismatch.
void Fill(void* block, size_t size, unsigned seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

// Must use the same formula as Fill. A size of 0 gives true, which the reallocation test relies on
// for its first step.
bool HasPattern(const void* block, size_t size, unsigned seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

typedef MirelDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackHeap;
} // namespace

TEST(BlockHeader, DefaultAllocatorLaysOutHeaderGuardAndRawSizeForEveryAlignment)
{
    DefaultHeap heap("test heap");
    // Size 0 is included because it must still give a real, aligned block with a header and guard.
    const size_t sizes[] = {0, 1, 100, 1000, 65536};
    const int alignments[] = {16, 32, 64, 256, 4096};
    for (int alignment : alignments)
    {
        for (size_t size : sizes)
        {
            SCOPED_TRACE(testing::Message() << "size " << size << " alignment " << alignment);
            void* block = heap.Allocate(size, alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
            // The raw layer's addresses are 16-byte aligned, so the 12-byte header always needs a pad.
            EXPECT_EQ(BlockHeader::SizeWord(block), uint64_t(size) * 2 + 1);
            // The size is stored doubled with the low bit set, so a 100-byte block holds 201 and
            // GetSize has to drop that bit to get 100 back.
            EXPECT_EQ(BlockHeader::GetSize(block), size);
            size_t pad = BlockHeader::GetPad(block);
            uintptr_t raw = reinterpret_cast<uintptr_t>(BlockHeader::GetRaw(block));
            EXPECT_EQ(raw % 16, 0u);
            EXPECT_EQ(raw + pad + 12, reinterpret_cast<uintptr_t>(block));
            // This is the smallest pad that puts the end of the 12-byte header on the alignment.
            // For a raw address that is a multiple of 64 and alignment 64 it is 52, since 52 + 12
            // = 64.
            EXPECT_EQ(pad, (0 - raw - 12) & uintptr_t(alignment - 1));
            // The raw address is a multiple of 16 and so is the block, so the pad is 4, 20, 36 and
            // so on. For alignment 16 only 4 is left.
            EXPECT_GE(pad, 4u);
            if (alignment == 16)
            {
                EXPECT_EQ(pad, 4u);
            }
            // The tag carries the alignment as a power of two: 16 gives 0xDFA4 and 4096 gives
            // 0xDFAC.
            EXPECT_EQ(BlockHeader::GetTag(block), 0xDFA0 + BlockHeader::Log2(alignment));
            // The header keeps just the low 16 bits of the heap's identifier, so the comparison
            // has to mask it.
            EXPECT_EQ(BlockHeader::GetIdentifier(block), heap.GetIdentifier() & 0xFFFF);
            EXPECT_EQ(BlockHeader::GetGuard(block), 0xFDFDFDFDu);
            // The extra alignment + 15 bytes are the 12-byte header, a 4-byte guard and room for a
            // pad of up to alignment - 1. For 100 bytes at alignment 16 that makes 131.
            EXPECT_EQ(LowLevelAllocator::GetSize(BlockHeader::GetRaw(block)), size + alignment + 15);
            EXPECT_EQ(heap.BlockSize(block), size);
            EXPECT_EQ(heap.UsedBytes(), size);
            EXPECT_EQ(heap.ReservedBytes(), size + alignment + 15);
            heap.Deallocate(block);
            EXPECT_EQ(heap.UsedBytes(), 0u);
            EXPECT_EQ(heap.ReservedBytes(), 0u);
            EXPECT_EQ(heap.AllocationCount(), 0);
        }
    }
    EXPECT_EQ(heap.OverheadBytes(), 0u);
    // One block is live at a time, so the peak is the largest single size and not a sum. Freeing
    // lowers the used bytes but not the peak.
    EXPECT_EQ(heap.PeakUsedBytes(), 65536u);
}

TEST(BlockHeader, RawSizeRefusesSizesThatOverflow)
{
    // Alignment 16 adds 31 bytes. SIZE_MAX - 31 just fits and gives SIZE_MAX, one byte more would
    // wrap, and 0 is the answer that marks such a request as refused.
    EXPECT_EQ(BlockHeader::RawSize(100, 16), 131u);
    EXPECT_EQ(BlockHeader::RawSize(SIZE_MAX - 30, 16), 0u);
    EXPECT_EQ(BlockHeader::RawSize(SIZE_MAX - 31, 16), SIZE_MAX);
}

TEST(MirelDefaultAllocator, ContainsOnlyTheStartOfLiveBlocks)
{
    DefaultHeap heap("test heap");
    char* block = static_cast<char*>(heap.Allocate(256, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(heap.Contains(block));
    // This address is 16-byte aligned like a real block, so Contains cannot decide by alignment
    // alone.
    EXPECT_FALSE(heap.Contains(block + 16));
    EXPECT_FALSE(heap.Contains(block + 1));
    heap.Deallocate(block);
    // The stale pointer serves purely as an address here: Contains must be able to answer for
    // memory that has been freed.
    EXPECT_FALSE(heap.Contains(block));
    heap.Deallocate(nullptr);
}

TEST(MirelDefaultAllocator, ReallocateKeepsBytesWhenThePadChanges)
{
    DefaultHeap heap("test heap");
    struct Step
    {
        size_t size;
        int alignment;
    };
    // The steps grow and shrink the block while the alignment goes up and down. A raw reallocation
    // keeps bytes by their distance from the raw start, so when the pad changes, say from 4 to 52,
    // the heap has to shift the contents to the new block start.
    const Step steps[] = {{100, 16}, {3000, 64}, {50, 16}, {5000, 4096}, {70, 32}, {0, 16}};
    void* block = nullptr;
    size_t kept = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "size " << step.size << " alignment " << step.alignment);
        // The first round passes null, which must behave as a plain allocation.
        void* moved = heap.Reallocate(block, step.size, step.alignment);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % step.alignment, 0u);
        // Only the smaller of the old and new sizes can have survived. Going from 3000 to 50
        // bytes, just 50 are checked.
        EXPECT_TRUE(HasPattern(moved, std::min(kept, step.size), 3));
        EXPECT_EQ(BlockHeader::GetGuard(moved), 0xFDFDFDFDu);
        EXPECT_TRUE(heap.Contains(moved));
        EXPECT_EQ(heap.UsedBytes(), step.size);
        // Refills the whole block, so that the next step also checks the bytes gained in this one.
        Fill(moved, step.size, 3);
        kept = step.size;
        block = moved;
    }
    heap.Deallocate(block);
    EXPECT_EQ(heap.AllocationCount(), 0);
}

TEST(MirelDefaultAllocator, FailedReallocationLeavesTheOldBlockRegisteredAndUnchanged)
{
    MirelDefaultAllocator<LimitedRawLayer> heap("limited heap");
    void* block = heap.Allocate(500, 16);
    ASSERT_NE(block, nullptr);
    Fill(block, 500, 9);
    {
        // Only reallocation is refused. The inner scope ends the refusal before the block is
        // examined and freed.
        RawLayerLimit limit(SIZE_MAX, true);
        EXPECT_EQ(heap.Reallocate(block, 5000, 16), nullptr);
    }
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_TRUE(HasPattern(block, 500, 9));
    EXPECT_EQ(heap.UsedBytes(), 500u);
    EXPECT_EQ(heap.AllocationCount(), 1);
    // Adding the 31 bytes of overhead would wrap around to 22. The heap must refuse instead of
    // handing out a tiny block for a huge request.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    heap.Deallocate(block);
    EXPECT_EQ(heap.UsedBytes(), 0u);
}

namespace
{
// A reusable barrier for a fixed number of threads.
class Rendezvous
{
public:
    // The count must equal the number of threads that call Wait. With fewer callers they block
    // forever.
    explicit Rendezvous(int threads) : m_Threads(threads) {}
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // A waiter remembers the generation it arrived in and leaves once that has changed.
        // Waiting on m_Arrived instead would fail, as a quick thread can enter the next round and
        // raise it again before a slow one wakes up.
        int generation = m_Generation;
        if (++m_Arrived == m_Threads)
        {
            // The last thread to arrive resets the count and opens the next generation under the
            // lock, so the barrier can be used again at once.
            m_Arrived = 0;
            ++m_Generation;
            m_Changed.notify_all();
        }
        else
        {
            m_Changed.wait(lock, [&] { return m_Generation != generation; });
        }
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Threads;
    int m_Arrived = 0;
    int m_Generation = 0;
};
} // namespace

TEST(MirelDefaultAllocator, ThreadsAllocatingAndFreeingEachOthersBlocksKeepExactStatistics)
{
    // Eight threads allocate without a lock; every round they hold their blocks at the same moment,
    // then free half of their own and hand the other half to the next thread, which checks and frees
    // them. Lost counter updates would leave the statistics off at the end; a peak that missed the
    // moment all blocks were live would fall below what was held then.
    DefaultHeap heap("concurrent heap");
    const int kThreads = 8;
    const int kBlocks = 64;
    const int kRounds = 20;
    const size_t kSizes[] = {24, 100, 480, 1000, 3000};
    const int kAlignments[] = {16, 16, 32, 64, 16};
    // Repeats the size choice of the threads below, so the index (t + b) % 5 must stay the same in
    // both places.
    size_t heldPerRound = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int b = 0; b < kBlocks; ++b)
            heldPerRound += kSizes[(t + b) % 5];

    std::mutex mutex;
    Rendezvous rendezvous(kThreads);
    auto waitForAll = [&] { rendezvous.Wait(); };
    std::vector<std::vector<void*>> handed(kThreads);
    // Worker threads count their faults in their own element, and the main thread reads the counts
    // after joining, so no lock is needed.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                std::vector<void*> mine;
                for (int b = 0; b < kBlocks; ++b)
                {
                    size_t size = kSizes[(t + b) % 5];
                    void* block = heap.Allocate(size, kAlignments[(t + b) % 5]);
                    // A failed allocation is counted but its null is still pushed, so that the
                    // position in the list keeps telling which size and seed belong to a block.
                    if (block == nullptr || !heap.Contains(block))
                        ++faults[t];
                    else
                        Fill(block, size, unsigned(t + b));
                    mine.push_back(block);
                }
                waitForAll(); // every thread holds all its blocks now
                // Even blocks are freed by their owner and odd ones passed on in order, so entry i
                // of this list is block 2·i + 1.
                std::vector<void*> toNext;
                for (int b = 0; b < kBlocks; ++b)
                {
                    if (b % 2 == 0)
                        heap.Deallocate(mine[b]);
                    else
                        toNext.push_back(mine[b]);
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // The wait before this line guarantees that all threads have emptied their
                    // slot from the round before, and the wait after it that the slot is filled
                    // before its reader swaps it out.
                    handed[(t + 1) % kThreads] = toNext;
                }
                waitForAll(); // every thread has handed its blocks on
                std::vector<void*> received;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    received.swap(handed[t]);
                }
                // The blocks come from the previous thread, and adding kThreads first keeps the
                // result from going negative: thread 0 receives from thread 7.
                int from = (t + kThreads - 1) % kThreads;
                for (size_t i = 0; i < received.size(); ++i)
                {
                    // Recovers the sender's block number from the position. Entry 0 is block 1 and
                    // entry 31 is block 63, which gives back the size and the fill seed.
                    int b = int(i) * 2 + 1;
                    size_t size = kSizes[(from + b) % 5];
                    if (!heap.Contains(received[i]) || heap.BlockSize(received[i]) != size ||
                        !HasPattern(received[i], size, unsigned(from + b)))
                        ++faults[t];
                    heap.Deallocate(received[i]);
                    // No thread allocates between the second and the third wait, so the address
                    // cannot have been handed out again and must no longer be recognised.
                    if (heap.Contains(received[i]))
                        ++faults[t];
                }
                waitForAll(); // nothing is live between rounds
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.OverheadBytes(), 0u);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
    EXPECT_EQ(heap.AllocationCount(), 0);
    // Every round all blocks were live at once, and never more than that: the peak is an upper
    // bound within its documented margin (two quota steps per counting thread).
    EXPECT_GE(heap.PeakUsedBytes(), heldPerRound);
    // With eight threads the margin comes to sixteen quota steps.
    EXPECT_LE(heap.PeakUsedBytes(), heldPerRound + 2 * DefaultHeap::kPeakQuotaBytes * kThreads);
}

TEST(IphoneNewLabelAllocator, OwnsExactlyItsLiveBlocksAndHonoursLargeAlignments)
{
    IphoneNewLabelAllocator heap("IOS new_delete");
    const int alignments[] = {16, 64, 4096};
    for (int alignment : alignments)
    {
        SCOPED_TRACE(alignment);
        char* block = static_cast<char*>(heap.Allocate(40, alignment));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        EXPECT_TRUE(heap.Contains(block));
        EXPECT_FALSE(heap.Contains(block + 16));
        // This allocator may report more than was asked for, hence a lower bound where the default
        // heap is checked for the exact size.
        EXPECT_GE(heap.BlockSize(block), 40u);
        Fill(block, 40, 1);
        // Growing from 40 to 100000 bytes makes a move likely but not certain, so what follows has
        // to hold in both cases.
        char* moved = static_cast<char*>(heap.Reallocate(block, 100000, alignment));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % alignment, 0u);
        EXPECT_TRUE(HasPattern(moved, 40, 1));
        EXPECT_TRUE(heap.Contains(moved));
        // If the block grew in place, the old address is the live block and must still be
        // recognised, so this check applies only after a move.
        if (moved != block)
        {
            EXPECT_FALSE(heap.Contains(block));
        }
        heap.Deallocate(moved);
        EXPECT_FALSE(heap.Contains(moved));
    }
    // A block of the C library that this allocator did not hand out is not its own.
    void* foreign = std::malloc(32);
    EXPECT_FALSE(heap.Contains(foreign));
    std::free(foreign);
    EXPECT_EQ(heap.UsedBytes(), 0u);
}


TEST(MirelDefaultAllocator, EightThreadsStatisticsAreTheSumOfWhatTheyHoldAndThePeakBoundsIt)
{
    // Eight threads allocate blocks of their own sizes and hold them; while they wait, the totals
    // must be exactly what they hold. Then every thread frees the blocks of the next one.
    DefaultHeap heap("eight threads");
    const int kThreads = 8;
    const int kBlocks = 200;
    std::vector<std::vector<void*>> blocks(kThreads);
    std::vector<size_t> heldBytes(kThreads, 0);
    std::vector<size_t> heldOverhead(kThreads, 0);
    // The extra place is for the main thread, which reads the totals between the two waits while
    // all the workers stand still.
    Rendezvous rendezvous(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int b = 0; b < kBlocks; ++b)
            {
                // The remainder applies to b * 31 alone. Thread 1 with block 100 gets 8 + 97 +
                // 3100 % 3000 = 205 bytes.
                size_t size = 8 + size_t(t) * 97 + size_t(b) * 31 % 3000;
                int alignment = b % 7 == 0 ? 64 : 16;
                void* block = heap.Allocate(size, alignment);
                if (block == nullptr)
                    continue;
                blocks[t].push_back(block);
                heldBytes[t] += size;
                // The overhead depends only on the alignment: 31 bytes for 16 and 79 for 64.
                // Mixing both keeps the expected total from being a plain multiple of the block
                // count.
                heldOverhead[t] += BlockHeader::Overhead(alignment);
            }
            rendezvous.Wait(); // all blocks held
            rendezvous.Wait(); // the totals were read
            // After the second wait the lists no longer change, and each is read by exactly one
            // thread. Freeing a neighbour's blocks makes the counts of single threads go out of
            // balance while their sum must still reach zero.
            for (void* block : blocks[(t + 1) % kThreads])
                heap.Deallocate(block);
        });
    }
    rendezvous.Wait();
    size_t held = 0;
    size_t overhead = 0;
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(blocks[t].size(), size_t(kBlocks)) << "thread " << t;
        held += heldBytes[t];
        overhead += heldOverhead[t];
    }
    // No thread allocates or frees at this point, so the totals must be exact, while the peak
    // below is allowed its margin.
    EXPECT_EQ(heap.UsedBytes(), held);
    EXPECT_EQ(heap.OverheadBytes(), overhead);
    EXPECT_EQ(heap.ReservedBytes(), held + overhead);
    EXPECT_EQ(heap.AllocationCount(), kThreads * kBlocks);
    const size_t margin = 2 * DefaultHeap::kPeakQuotaBytes * kThreads;
    EXPECT_GE(heap.PeakUsedBytes(), held);
    EXPECT_LE(heap.PeakUsedBytes(), held + margin);
    rendezvous.Wait();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.AllocationCount(), 0);
    // Freeing everything must neither lower the recorded peak nor push it past its margin.
    EXPECT_GE(heap.PeakUsedBytes(), held);
    EXPECT_LE(heap.PeakUsedBytes(), held + margin);
}

TEST(MirelDefaultAllocator, ThePeakStaysNearTheTruePeakWhenOneThreadAllocatesAndAnotherFrees)
{
    // A producer allocates, a consumer frees: the producer's own count only grows. A peak that
    // summed each thread's highest count would climb to everything ever allocated; the quota
    // bound keeps it within its margin of the few blocks live at a time.
    DefaultHeap heap("producer and consumer");
    // The run allocates 4000 × 4096 = 16,384,000 bytes in total, while the queue holds at most
    // 32,768 of them at a time.
    const int kBlocks = 4000;
    const size_t kBlockBytes = 4096;
    const int kInFlight = 8;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<void*> queue;
    bool done = false;
    std::thread consumer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            // Producer and consumer wait on the same condition variable for different reasons, so
            // both wake it with notify_all.
            changed.wait(lock, [&] { return !queue.empty() || done; });
            // After the wait, an empty queue can only mean that the producer is done. Testing the
            // queue and not the flag makes the consumer free what is left before it ends.
            if (queue.empty())
                return;
            void* block = queue.back();
            queue.pop_back();
            changed.notify_all();
            // The lock is released around the free, so that allocating and freeing really overlap
            // in the heap.
            lock.unlock();
            heap.Deallocate(block);
            lock.lock();
        }
    });
    std::thread producer([&] {
        for (int b = 0; b < kBlocks; ++b)
        {
            // The block is allocated before there is known to be room for it, so one more than the
            // full queue can be live.
            void* block = heap.Allocate(kBlockBytes, 16);
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return queue.size() < size_t(kInFlight); });
            queue.push_back(block);
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    });
    producer.join();
    consumer.join();
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.AllocationCount(), 0);
    // At most the queue, the block being freed and the block being queued were live at once.
    const size_t truePeakBound = (kInFlight + 2) * kBlockBytes;
    EXPECT_GE(heap.PeakUsedBytes(), kBlockBytes);
    // The bound is ten blocks, 40,960 bytes, plus two quota steps for each of the two threads.
    EXPECT_LE(heap.PeakUsedBytes(), truePeakBound + 2 * 2 * DefaultHeap::kPeakQuotaBytes);
    // This limit, a quarter of everything allocated or 4,096,000 bytes, does not depend on the
    // quota. It still catches a peak that grows with the total if the quota is made larger.
    EXPECT_LT(heap.PeakUsedBytes(), kBlocks * kBlockBytes / 4);
}

TEST(Ownership, EachAllocatorAnswersOnlyForTheStartsOfItsOwnLiveBlocks)
{
    // Both default heaps and the fallback heap draw on the same raw layer, so lying in its address
    // range does not tell whose block an address is.
    DefaultHeap first("first heap");
    DefaultHeap second("second heap");
    IphoneNewLabelAllocator newDelete("new_delete");
    FallbackHeap fallback(1048576, 0, true, "fallback");

    char* mine = static_cast<char*>(first.Allocate(256, 16));
    char* aligned = static_cast<char*>(first.Allocate(100, 256));
    char* theirs = static_cast<char*>(second.Allocate(256, 16));
    char* plain = static_cast<char*>(newDelete.Allocate(256, 16));
    char* pooled = static_cast<char*>(fallback.Allocate(256, 16));
    char* freed = static_cast<char*>(first.Allocate(256, 16));
    char* plainFreed = static_cast<char*>(newDelete.Allocate(64, 16));
    char* movedFrom = static_cast<char*>(first.Allocate(32, 16));
    char* plainMovedFrom = static_cast<char*>(newDelete.Allocate(32, 16));
    // A block moved by a reallocation leaves nothing behind that reads as a block, nor does a
    // freed one. Nothing small is allocated after these, so their places are not handed out again.
    char* movedTo = static_cast<char*>(first.Reallocate(movedFrom, 1 << 20, 16));
    char* plainMovedTo = static_cast<char*>(newDelete.Reallocate(plainMovedFrom, 1 << 20, 16));
    first.Deallocate(freed);
    newDelete.Deallocate(plainFreed);
    ASSERT_TRUE(mine && aligned && theirs && plain && pooled && movedTo && plainMovedTo);
    // The cases for the old places mean something only if the blocks really moved, as a block
    // grown in place would rightly still be recognised.
    ASSERT_NE(movedTo, movedFrom);
    ASSERT_NE(plainMovedTo, plainMovedFrom);
    void* foreign = std::malloc(256);
    // Aligned to 16 like a real block, so that these addresses cannot be turned down for their
    // alignment alone.
    alignas(16) char onStack[64] = {};
    alignas(16) static char inStaticData[64];

    struct Case
    {
        const char* what;
        const void* address;
        // The expected answers of the three allocators for this address. At most one is true in a
        // row, and a block of the fallback heap belongs to none of them.
        bool first, second, newDelete;
    };
    const Case cases[] = {
        {"block of the first heap", mine, true, false, false},
        {"256-byte aligned block of the first heap", aligned, true, false, false},
        {"inside a block, 16 bytes in", mine + 16, false, false, false},
        {"inside a block, 1 byte in", mine + 1, false, false, false},
        {"block of the second heap", theirs, false, true, false},
        {"block of the new/delete allocator", plain, false, false, true},
        {"inside a new/delete block", plain + 16, false, false, false},
        {"block of the fallback heap", pooled, false, false, false},
        {"freed block", freed, false, false, false},
        {"freed new/delete block", plainFreed, false, false, false},
        {"old place of a moved block", movedFrom, false, false, false},
        {"moved block", movedTo, true, false, false},
        {"old place of a moved new/delete block", plainMovedFrom, false, false, false},
        {"moved new/delete block", plainMovedTo, false, false, true},
        {"block of the C library", foreign, false, false, false},
        {"stack address", onStack, false, false, false},
        {"static data", inStaticData, false, false, false},
        {"null", nullptr, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first.Contains(c.address), c.first);
        EXPECT_EQ(second.Contains(c.address), c.second);
        EXPECT_EQ(newDelete.Contains(c.address), c.newDelete);
    }
    // The fallback heap gets its own checks, including one against a block of a default heap from
    // the same raw layer.
    EXPECT_TRUE(fallback.Contains(pooled));
    EXPECT_FALSE(fallback.Contains(mine));
    EXPECT_FALSE(fallback.Contains(foreign));

    std::free(foreign);
    first.Deallocate(mine);
    first.Deallocate(aligned);
    first.Deallocate(movedTo);
    second.Deallocate(theirs);
    newDelete.Deallocate(plain);
    newDelete.Deallocate(plainMovedTo);
    fallback.Deallocate(pooled);
    EXPECT_EQ(first.AllocationCount(), 0);
}

TEST(LowLevelAllocator, LeavesTheCLibrarysMallocAsTheProcesssMallocAndServesBlocksOfAnyThread)
{
    // mimalloc is linked after the C library, so the program's malloc is still the C library's
    // (or a sanitizer's, which comes first of all).
    Dl_info info;
    // Looks up the malloc that the program as a whole resolves to. dladdr then names the library
    // file it lives in, which must not be mimalloc's.
    void* processMalloc = dlsym(RTLD_DEFAULT, "malloc");
    ASSERT_NE(processMalloc, nullptr);
    ASSERT_NE(dladdr(processMalloc, &info), 0);
    EXPECT_EQ(std::strstr(info.dli_fname, "mimalloc"), nullptr) << info.dli_fname;

    // Blocks outlive the thread that made them, and another thread resizes and frees them.
    std::vector<void*> made;
    // The thread is joined at once, so it has ended before the main thread touches the list or any
    // block in it.
    std::thread([&] {
        for (size_t size : {1u, 100u, 5000u, 300000u})
        {
            void* block = LowLevelAllocator::Malloc(size);
            // A null is stored as well, so that the checks below report the failed size instead of
            // shifting the later entries.
            if (block != nullptr)
                Fill(block, size, unsigned(size));
            made.push_back(block);
        }
        void* aligned = LowLevelAllocator::MallocAligned(100, 4096);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
        made.push_back(aligned);
        void* zeroed = LowLevelAllocator::Calloc(10, 100);
        EXPECT_TRUE(zeroed != nullptr && std::all_of(static_cast<char*>(zeroed), static_cast<char*>(zeroed) + 1000,
                                                     [](char c) { return c == 0; }));
        made.push_back(zeroed);
    }).join();
    const size_t sizes[] = {1, 100, 5000, 300000};
    // Only the first four entries carry the pattern. The aligned and the zeroed block follow them
    // and are only checked for ownership and freed in the last loop.
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(sizes[i]);
        ASSERT_NE(made[i], nullptr);
        EXPECT_TRUE(LowLevelAllocator::Owns(made[i]));
        // GetSize must return the size as requested, while UsableSize may be larger because of
        // rounding in the allocator.
        EXPECT_EQ(LowLevelAllocator::GetSize(made[i]), sizes[i]);
        EXPECT_GE(LowLevelAllocator::UsableSize(made[i]), sizes[i]);
        EXPECT_TRUE(HasPattern(made[i], sizes[i], unsigned(sizes[i])));
        void* grown = LowLevelAllocator::Realloc(made[i], sizes[i] * 3);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(HasPattern(grown, sizes[i], unsigned(sizes[i])));
        // The old pointer is dead after the reallocation, so the list takes the new one for the
        // final loop to free.
        made[i] = grown;
    }
    for (void* block : made)
    {
        EXPECT_TRUE(LowLevelAllocator::Owns(block));
        LowLevelAllocator::Free(block);
    }
    // Requests beyond the reserved range fail instead of reaching the C library.
    EXPECT_EQ(LowLevelAllocator::Malloc(LowLevelAllocator::RangeBytes() + 1), nullptr);
}

TEST(DynamicHeapAllocator, RoundsPoolRequestsToAThirtySecondOfTheirHighestPowerOfTwo)
{
    struct Case
    {
        size_t size; // with alignment 16 the raw size is size + 31
        size_t expected;
    };
    // The raw size is rounded up to a step of its highest power of two divided by 32. For 969 it
    // is 1000, the power 512 and the step 16, giving 1008. For 4969 it is 5000 with step 128,
    // giving 5120. A raw size of 31 is too small for a step and stays, 1024 already fits, and a
    // sum that wraps gives 0.
    const Case cases[] = {{969, 1008}, {2, 33}, {1, 32}, {4969, 5120}, {0, 31}, {993, 1024}, {SIZE_MAX - 20, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FallbackHeap::PoolRequestSize(c.size, 16), c.expected);
    }
}

TEST(DynamicHeapAllocator, ReleasesAPoolWithItsLastBlock)
{
    FallbackHeap heap(1048576, 0, true, "ALLOC_FALLBACK");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(5000, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    // Both blocks share one pool. The reserved bytes count that whole pool, the used bytes only
    // the 100 + 5000 that were asked for.
    EXPECT_EQ(heap.PoolCount(), 1);
    EXPECT_EQ(heap.ReservedBytes(), 1048576u);
    EXPECT_EQ(heap.UsedBytes(), 5100u);
    EXPECT_TRUE(heap.Contains(a));
    EXPECT_TRUE(heap.VerifyHeap());
    int used[32];
    // Only the total over all size classes is checked, so the test does not depend on which class
    // a block falls into.
    heap.CountUsedBlocksBySize(used, 32);
    int usedTotal = 0;
    for (int count : used)
        usedTotal += count;
    EXPECT_EQ(usedTotal, 2);
    heap.Deallocate(a);
    // The second block is still in the pool, so the pool has to stay.
    EXPECT_EQ(heap.PoolCount(), 1);
    heap.Deallocate(b);
    EXPECT_EQ(heap.PoolCount(), 0);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    // The pool that held this address has been given back, so Contains must answer without
    // counting on the memory around it.
    EXPECT_FALSE(heap.Contains(a));
}

TEST(DynamicHeapAllocator, AQuarterOfThePoolOrMoreBecomesALargeBlockWhenTheFirstPoolCannotServeIt)
{
    FallbackHeap heap(1048576, 0, true, "ALLOC_FALLBACK");
    // Fill the first pool with blocks just below a quarter: three fit, the fourth needs a new pool.
    std::vector<void*> blocks;
    // Four blocks of 262143 bytes come to 1048572, which leaves 4 bytes of the pool. That is too
    // little for their headers, so the fourth block cannot fit.
    for (int i = 0; i < 3; ++i)
        blocks.push_back(heap.Allocate(262143, 16));
    EXPECT_EQ(heap.PoolCount(), 1);
    blocks.push_back(heap.Allocate(262143, 16));
    EXPECT_EQ(heap.PoolCount(), 2);
    EXPECT_EQ(heap.LargeBlockCount(), 0);

    // A quarter exactly that the first pool cannot serve goes to the raw layer.
    char* large = static_cast<char*>(heap.Allocate(262144 * 3, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.LargeBlockCount(), 1);
    EXPECT_EQ(heap.PoolCount(), 2);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains(large + 16));
    // The large block is counted at its requested size, without header or padding: 2 × 1048576 +
    // 786432.
    EXPECT_EQ(heap.ReservedBytes(), 2 * 1048576u + 262144 * 3);
    heap.Deallocate(large);
    EXPECT_EQ(heap.LargeBlockCount(), 0);
    for (void* block : blocks)
    {
        ASSERT_NE(block, nullptr);
        heap.Deallocate(block);
    }
    EXPECT_EQ(heap.PoolCount(), 0);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

TEST(DynamicHeapAllocator, HalvesThePoolSizeWhileTheRawLayerRefusesIt)
{
    // The heap is declared before the limit, so the limit is lifted before the heap is destroyed.
    DynamicHeapAllocator<LimitedRawLayer> heap(1048576, 0, true, "halving heap");
    // 1048576 and 524288 exceed this limit and 262144 does not, so two halvings are needed.
    RawLayerLimit limit(300000);
    void* small = heap.Allocate(100, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap.PoolCount(), 1);
    EXPECT_EQ(heap.ReservedBytes(), 262144u); // 1 MB and 512 KB refused
    // 140,000 bytes: the 256 KB pool is full enough, and halving stops above twice the request,
    // so the request becomes a large block.
    void* filler = heap.Allocate(120000, 16);
    ASSERT_NE(filler, nullptr);
    void* medium = heap.Allocate(140000, 16);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(heap.PoolCount(), 1);
    EXPECT_EQ(heap.LargeBlockCount(), 1);
    heap.Deallocate(medium);
    heap.Deallocate(filler);
    heap.Deallocate(small);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

TEST(DynamicHeapAllocator, ReallocateKeepsBytesInAPoolAndWhenMovingToALargeBlock)
{
    FallbackHeap heap(1048576, 0, true, "ALLOC_FALLBACK");
    void* block = heap.Allocate(64, 16);
    Fill(block, 64, 5);
    // Size and alignment change together, so the bytes have to follow the block to a new aligned
    // start inside the pool.
    void* grown = heap.Reallocate(block, 4000, 64);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    EXPECT_TRUE(HasPattern(grown, 64, 5));
    Fill(grown, 4000, 6);
    // 2000000 bytes exceed a whole pool, so the block has to move to the raw layer. The bytes were
    // refilled with another seed, which shows that the current contents are carried over.
    void* large = heap.Reallocate(grown, 2000000, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.LargeBlockCount(), 1);
    EXPECT_TRUE(HasPattern(large, 4000, 6));
    // Shrinking to 10 bytes takes the block back into a pool, and the large block must be released
    // on the way, or the count below would stay at 1.
    void* back = heap.Reallocate(large, 10, 16);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(HasPattern(back, 10, 6));
    EXPECT_EQ(heap.LargeBlockCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 10u);
    heap.Deallocate(back);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

TEST(DynamicHeapAllocator, FailedReallocationLeavesTheOldBlockUnchanged)
{
    DynamicHeapAllocator<LimitedRawLayer> heap(1048576, 0, true, "limited heap");
    void* block = heap.Allocate(1000, 16);
    ASSERT_NE(block, nullptr);
    Fill(block, 1000, 2);
    {
        // The request is larger than a pool and also larger than the limit, so neither a pool nor
        // a large block can serve it.
        RawLayerLimit limit(2000000);
        EXPECT_EQ(heap.Reallocate(block, 3000000, 16), nullptr);
    }
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_TRUE(HasPattern(block, 1000, 2));
    // The old block must be counted exactly once: neither dropped before the new one was obtained
    // nor added a second time.
    EXPECT_EQ(heap.UsedBytes(), 1000u);
    EXPECT_EQ(heap.AllocationCount(), 1);
    heap.Deallocate(block);
}

TEST(DynamicHeapAllocator, FreeingABlockItDoesNotKnowIsLoggedAndIgnored)
{
    FallbackHeap heap(1048576, 0, true, "ALLOC_FALLBACK");
    FallbackHeap other(1048576, 0, true, "other heap");
    // 400000 bytes are more than a quarter of the 1048576-byte pool size.
    void* foreign = other.Allocate(400000, 16); // a large block of the other heap
    void* own = heap.Allocate(100, 16);
    {
        // The capture covers only the call that is meant to log, so an error from the calls around
        // it is not mistaken for the expected one.
        LogCapture capture;
        heap.Deallocate(foreign);
        EXPECT_TRUE(capture.ExactlyOneError("Could not find reallocpointer in LargeAllocationlist"));
    }
    // The refused free must not touch the statistics of this heap, and the other heap must still
    // own the block and be able to free it.
    EXPECT_EQ(heap.UsedBytes(), 100u);
    EXPECT_TRUE(other.Contains(foreign));
    other.Deallocate(foreign);
    heap.Deallocate(own);
    EXPECT_EQ(other.ReservedBytes(), 0u);
}
