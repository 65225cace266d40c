/*
 * Checks a pool that hands out fixed-size blocks, the standard-container allocator built on it,
 * and the registry that tracks such pools. Blocks are cut from larger chunks called bubbles, and
 * freed ones are reused, so many checks simply compare returned addresses and bubble counts. The
 * tests of the pool itself build one on the stack and depend on nothing else. Allocator and
 * registry tests share process-wide state, so they measure against a count read beforehand or one
 * that a clean-up has just reset to zero.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
TEST(MemoryPool, BlockSizeIsRaisedToHoldTheFreeListLink)
{
    struct Case
    {
        int requested, expected;
    };
    // Requests below 8, even negative ones, become 8, while 12 stays 12: the size has a minimum
    // but is not rounded to a multiple of 8. Blocks per bubble is a whole division, so 236 gives
    // 4096 / 236 = 17.
    const Case cases[] = {{-5, 8}, {0, 8}, {2, 8}, {4, 8}, {8, 8}, {12, 12}, {24, 24}, {236, 236}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        MemoryPool pool(true, "test", c.requested, 4096);
        EXPECT_EQ(pool.GetBlockSize(), c.expected);
        EXPECT_EQ(pool.GetBlocksPerBubble(), 4096 / c.expected);
        char* a = static_cast<char*>(pool.AllocateBlock());
        char* b = static_cast<char*>(pool.AllocateBlock());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b - a, c.expected); // a fresh bubble hands out blocks in address order
    }
}

TEST(MemoryPool, FirstBubbleServesWholeBlocksOnlyThenASecondBubbleIsTaken)
{
    MemoryPool pool(true, "mempoolalloc", 24, 32768);
    // Construction takes no bubble; the first allocation does.
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    std::set<char*> seen;
    char* first = nullptr;
    // 32768 / 24 = 1365 whole blocks, which cover 32760 bytes and leave 8 over.
    for (int i = 0; i < 1365; ++i)
    {
        char* block = static_cast<char*>(pool.AllocateBlock());
        ASSERT_NE(block, nullptr);
        if (!first)
            first = block;
        // Every block lies wholly inside the first bubble; the last 8 bytes are never handed out.
        ASSERT_GE(block, first);
        ASSERT_LE(block + 24, first + 32768 - 8);
        std::memset(block, 0xAB, 24);
        seen.insert(block);
    }
    EXPECT_EQ(seen.size(), 1365u);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    char* next = static_cast<char*>(pool.AllocateBlock());
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    // A repeated address here would mean that a block still in use had been handed out twice.
    EXPECT_EQ(seen.count(next), 0u);
}

TEST(MemoryPool, OversizedRequestIsLoggedAndLeavesTheFreeListAlone)
{
    MemoryPool pool(true, "test", 24, 4096);
    void* a = pool.AllocateBlock();
    // Puts one known block on the free list, so that the later request for 24 bytes can show the
    // refused one did not consume it.
    pool.Deallocate(a);
    LogCapture log;
    EXPECT_EQ(pool.Allocate(25), nullptr);
    EXPECT_TRUE(log.ExactlyOneError("requested larger amount than block size! requested: 25, blocksize: 24"));
    EXPECT_EQ(pool.Allocate(24), a);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, FreedBlocksAreReusedLastFreedFirst)
{
    MemoryPool pool(true, "test", 16, 4096);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    // Null must be accepted and must not enter the free list.
    pool.Deallocate(nullptr);
    pool.Deallocate(a);
    pool.Deallocate(b);
    EXPECT_EQ(pool.AllocateBlock(), b);
    EXPECT_EQ(pool.AllocateBlock(), a);
}

TEST(MemoryPool, DeallocateAllReleasesBubblesAndTheNextAllocationTakesANewOne)
{
    MemoryPool pool(true, "test", 32, 256);
    // A bubble holds 256 / 32 = 8 blocks, so ten allocations fill one and take two from a second.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, WithoutAutomaticAllocationAnEmptyPoolAnswersNullQuietly)
{
    MemoryPool pool(true, "test", 32, 256);
    // The pool has no bubble yet, so with growth switched off even the first request has nothing
    // to draw on.
    pool.SetAllocateMemoryAutomatically(false);
    LogCapture log;
    EXPECT_EQ(pool.AllocateBlock(), nullptr);
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    pool.SetAllocateMemoryAutomatically(true);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, BubbleSmallerThanABlockIsRaisedToOneBlock)
{
    // The capture has to exist before the pool, because the error is logged during construction.
    LogCapture log;
    MemoryPool pool(true, "tiny", 64, 16);
    EXPECT_TRUE(log.ExactlyOneError("bubble size 16 of pool 'tiny' is smaller than its block size 64"));
    EXPECT_EQ(pool.GetBlocksPerBubble(), 1);
    char* a = static_cast<char*>(pool.AllocateBlock());
    char* b = static_cast<char*>(pool.AllocateBlock());
    ASSERT_TRUE(a && b);
    // Both blocks are written over their full 64 bytes, so a bubble left at 16 bytes would be
    // overrun. The last byte of the first block must survive the write to the second.
    std::memset(a, 1, 64);
    std::memset(b, 2, 64);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_EQ(a[63], 1);
}

TEST(MemoryPool, BlocksThatAreNotPointerMultiplesKeepIntactLinks)
{
    // 12-byte blocks put every other link at an address that is not 8-byte aligned.
    MemoryPool pool(true, "EventManager", 12, 4096);
    std::vector<char*> blocks;
    // 4096 / 12 = 341, so this uses up exactly one bubble and the free list is empty afterwards.
    for (int i = 0; i < 341; ++i)
        blocks.push_back(static_cast<char*>(pool.AllocateBlock()));
    ASSERT_EQ(pool.GetBubbleCount(), 1u);
    // The fill value keeps only the low byte, so block 340 holds 84; the comparison below narrows
    // the index in the same way.
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i], int(i), 12);
    // Frees the 171 even-numbered blocks, leaving each odd one between two freed neighbours whose
    // memory now holds links.
    for (size_t i = 0; i < blocks.size(); i += 2)
        pool.Deallocate(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2)
        for (int j = 0; j < 12; ++j)
            ASSERT_EQ(blocks[i][j], char(i)); // freeing neighbours did not touch live blocks
    std::set<char*> again;
    for (size_t i = 0; i < blocks.size(); i += 2)
        again.insert(static_cast<char*>(pool.AllocateBlock()));
    // 171 distinct addresses with no second bubble mean that every link was read back whole; a
    // damaged one would lose or repeat a block.
    EXPECT_EQ(again.size(), (blocks.size() + 1) / 2);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPoolAllocator, NodeContainersTakeSingleNodesFromOnePoolPerType)
{
    // A type local to this test has no pool yet, which is what makes the expected rise of exactly
    // one in the registry count valid.
    struct Node48
    {
        char bytes[48];
    };
    using Allocator = memory_pool_allocator<Node48>;
    const size_t registeredBefore = GetRegisteredMemoryPoolCount();
    MemoryPool* pool = Allocator::GetPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(Allocator::GetPool(), pool);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), registeredBefore + 1);
    EXPECT_STREQ(pool->GetName(), "mempoolalloc");
    EXPECT_EQ(pool->GetBlockSize(), 48);
    EXPECT_EQ(pool->GetBubbleSize(), 32768);
    EXPECT_EQ(pool->GetMemoryLabel(), kMemPoolAlloc);

    Allocator allocator;
    Node48* a = allocator.allocate(1);
    allocator.deallocate(a, 1);
    EXPECT_EQ(allocator.allocate(1), a); // came from (and went back to) the pool
    allocator.deallocate(a, 1);
    Node48* many = allocator.allocate(3); // straight from the memory manager
    std::memset(many, 0, 3 * sizeof(Node48));
    // The count must match the one given to allocate, since it tells the allocator that this
    // memory did not come from the pool.
    allocator.deallocate(many, 3);
}

TEST(MemoryPoolAllocator, WorksBehindStandardContainers)
{
    // The containers rebind the allocator to their own node types, so the pools serve nodes rather
    // than the bare elements named here.
    std::map<int, int, std::less<int>, memory_pool_allocator<std::pair<const int, int>>> map;
    std::list<int, memory_pool_allocator<int>> list;
    for (int i = 0; i < 5000; ++i)
    {
        // 7 and 5000 share no factor, so each key from 0 to 4999 is made once, in scattered order.
        // For example, i = 715 gives 5005 % 5000 = 5.
        map[i * 7 % 5000] = i;
        list.push_back(i);
    }
    for (int i = 0; i < 5000; i += 2)
        map.erase(i);
    EXPECT_EQ(map.size(), 2500u);
    for (auto& [key, value] : map)
        ASSERT_EQ(key, value * 7 % 5000);
    list.remove_if([](int v) { return v % 3 == 0; });
    // 0 to 4999 contains 1667 multiples of 3, and 5000 - 1667 = 3333.
    EXPECT_EQ(list.size(), 3333u);
    // A vector asks for its 100 elements in one request, which exercises the array path instead of
    // single nodes.
    std::vector<int, memory_pool_allocator<int>> vector(100, 5);
    EXPECT_EQ(vector[99], 5);
}

TEST(MemoryPoolAllocator, ConcurrentFirstUseCreatesOnePool)
{
    struct RacedNode
    {
        char bytes[40];
    };
    const size_t registeredBefore = GetRegisteredMemoryPoolCount();
    MemoryPool* seen[8] = {};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own slot, so the array needs no lock.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = memory_pool_allocator<RacedNode>::GetPool(); });
    // Joining first makes the threads' writes visible to the comparison below.
    for (std::thread& t : threads)
        t.join();
    for (MemoryPool* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), registeredBefore + 1);
}

TEST(MemoryPoolRegistry, CleanupDestroysRegisteredPoolsAndForgetsElementPools)
{
    struct CleanedNode
    {
        char bytes[32];
    };
    using Allocator = memory_pool_allocator<CleanedNode>;
    Allocator allocator;
    CleanedNode* node = allocator.allocate(1);
    ASSERT_NE(node, nullptr);
    // The registry takes over this pool, so the test never deletes it and must not use the pointer
    // after the clean-up.
    MemoryPool* own = MIREL_NEW(MemoryPool, kMemPoolAlloc)(true, "Remapper pool", 24, 16384, kMemPoolAlloc);
    RegisterMemoryPool(own);
    // Only a lower bound, as earlier tests in the same process may have left pools registered.
    EXPECT_GE(GetRegisteredMemoryPoolCount(), 2u);

    CleanupMemoryPoolRegistry();
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 0u);
    // A node freed after the clean-up (a static container destroyed late) is ignored: its memory
    // went with the pool.
    allocator.deallocate(node, 1);
    // The next use makes a fresh pool.
    CleanedNode* again = allocator.allocate(1);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 1u);
    allocator.deallocate(again, 1);
    InitializeMemoryPoolRegistry(); // idempotent while the registry exists
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 1u);
}
} // namespace

#include "Tests/TestSupport/LabelAllocations.h"

namespace
{
TEST(MemoryPoolLabels, BubblesAndTheirArrayUseThePoolsLabel)
{
    MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS();
    LabelAllocations::InitializeAllocators();
    // If both labels shared one allocator, the counts below could not show which label the pool
    // had used.
    ASSERT_NE(GetMemoryManager().GetAllocator(kMemBaseObject), GetMemoryManager().GetAllocator(kMemDefault));
    // Blocks may already be live under this label, so later counts are relative to this one.
    const int objects = LabelAllocations::LiveBlocks(kMemBaseObject);
    {
        MemoryPool pool(true, "labelled", 64, 1024, kMemBaseObject);
        // 1024 / 64 = 16 blocks per bubble, and 40 blocks split as 16 + 16 + 8.
        for (int i = 0; i < 40; ++i) // three bubbles of 16 blocks
            ASSERT_NE(pool.AllocateBlock(), nullptr);
        ASSERT_EQ(pool.GetBubbleCount(), 3u);
        EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects + 3 + 1); // bubbles + bubble array
        pool.DeallocateAll();
        EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects);
        // Leaves a bubble in place so that the destructor, run at the closing brace, has something
        // to release before the final count.
        ASSERT_NE(pool.AllocateBlock(), nullptr);
    }
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects);
}
} // namespace
