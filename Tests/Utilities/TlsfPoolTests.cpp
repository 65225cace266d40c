/*
 * Exercises a TLSF pool allocator through its public calls: creating a pool in caller memory,
 * allocating, freeing, reallocating, walking and checking it. What a call did to the layout is
 * read back by walking the pool into a vector of block records and comparing sizes, order and used
 * flags. TlsfCheckPool returning 0 is the verdict that the pool's own structures still agree. The
 * fixture keeps the backing memory and the pool handle together, since the pool lives inside that
 * memory. The last test drives the allocator with random operations against a model of what each
 * live block should contain.
 */
#include "Runtime/Utilities/TlsfPool.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// A copy of what the walk reported for one block. It does not follow later changes, so a test
// takes a new walk after it allocates or frees.
struct BlockInfo
{
    void* payload;
    size_t size;
    bool used;
};

// Walk callback; user carries the address of the vector being filled, so the cast must match what
// Blocks passes in.
void CollectBlock(void* payload, size_t size, int used, void* user)
{
    static_cast<std::vector<BlockInfo>*>(user)->push_back({payload, size, used != 0});
}

// Blocks come back in walk order, which the tests rely on as address order when they index
// blocks[0], blocks[1] and so on.
std::vector<BlockInfo> Blocks(TlsfPool pool)
{
    std::vector<BlockInfo> blocks;
    TlsfWalkPool(pool, CollectBlock, &blocks);
    return blocks;
}

// The block with this payload in the pool's current walk; payload null when there is none.
BlockInfo FindBlock(TlsfPool pool, const void* payload)
{
    for (const BlockInfo& b : Blocks(pool))
        if (b.payload == payload)
            return b;
    // The used flag is false here too, so a caller expecting a free block must check the payload
    // first, or a missing block would pass for a free one.
    return {nullptr, 0, false};
}

class TlsfPoolTest : public ::testing::Test
{
protected:
    // Can be called again inside a test to start over. The old pool is simply overwritten, so
    // pointers obtained from it must not be used afterwards.
    void Make(size_t bytes)
    {
        // 64-bit words give the 8-byte alignment that creation demands, and the extra word covers
        // sizes that are not a multiple of 8.
        m_Memory.assign(bytes / 8 + 1, 0);
        m_Pool = TlsfCreate(m_Memory.data(), bytes);
        ASSERT_NE(m_Pool, nullptr);
        ASSERT_EQ(TlsfCheckPool(m_Pool), 0);
    }
    void SetUp() override { Make(64 * 1024); }

    // Holds the control structure as well as the blocks, so it must not be resized while m_Pool is
    // in use.
    std::vector<uint64_t> m_Memory;
    TlsfPool m_Pool = nullptr;
};

TEST(TlsfPoolCreate, RefusesSizesOutsideTheBoundsWithTheMessage)
{
    // Much smaller than the largest size passed below, so the refusal has to come before anything
    // is written near the claimed end.
    std::vector<uint64_t> memory(kTlsfPoolBytesMin / 8 + 2);
    const std::string expected = "tlsf_create: Pool size must be between " + std::to_string(kTlsfPoolBytesMin) +
                                 " and " + std::to_string(kTlsfPoolBytesMax) + " bytes.\n";
    for (size_t bytes : {size_t(0), kTlsfPoolBytesMin - 1, kTlsfPoolBytesMax + 1})
    {
        SCOPED_TRACE(bytes);
        // Reading the captured text ends the capture, so it is restarted for each size and each
        // message is compared alone.
        testing::internal::CaptureStdout();
        EXPECT_EQ(TlsfCreate(memory.data(), bytes), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
}

TEST(TlsfPoolCreate, BoundsAreRecomputedFor64BitPointers)
{
    // Control structure 6,016 bytes, plus the first block's and the sentinel's size words.
    EXPECT_EQ(kTlsfPoolOverhead, 6032u);
    // The overhead plus one minimum block: 6,032 + 24.
    EXPECT_EQ(kTlsfPoolBytesMin, 6056u);
    // The largest block must stay below 2^30 and be a multiple of 8, hence 2^30 - 8 on top of the
    // overhead.
    EXPECT_EQ(kTlsfPoolBytesMax, 6032u + (1u << 30) - 8u);
}

TEST(TlsfPoolCreate, SmallestPoolHoldsOneMinimumBlock)
{
    std::vector<uint64_t> memory(kTlsfPoolBytesMin / 8 + 1);
    TlsfPool pool = TlsfCreate(memory.data(), kTlsfPoolBytesMin);
    ASSERT_NE(pool, nullptr);
    std::vector<BlockInfo> blocks = Blocks(pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, kTlsfBlockSizeMin);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(TlsfCheckPool(pool), 0);

    // One byte is rounded up to the minimum block of 24 bytes, which is the whole pool, so nothing
    // is left for the second request.
    void* p = TlsfAllocate(pool, 1);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(TlsfAllocate(pool, 1), nullptr);
    TlsfFree(pool, p);
    EXPECT_EQ(TlsfCheckPool(pool), 0);
}

TEST(TlsfPoolCreate, UsableSizeIsRoundedDownToTheAlignment)
{
    std::vector<uint64_t> memory(1000);
    // Of the 107 bytes left after the overhead, only 13 whole units of 8 can be used, which is
    // 104.
    TlsfPool pool = TlsfCreate(memory.data(), kTlsfPoolOverhead + 100 + 7);
    ASSERT_NE(pool, nullptr);
    std::vector<BlockInfo> blocks = Blocks(pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 104u);
}

TEST(TlsfPoolCreate, RefusesMisalignedMemory)
{
    std::vector<uint64_t> memory(2000);
    testing::internal::CaptureStdout();
    // The size 8,000 is within the bounds and the buffer is large enough, so the 4-byte offset is
    // the only reason to refuse.
    EXPECT_EQ(TlsfCreate(reinterpret_cast<char*>(memory.data()) + 4, 8000), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("tlsf_create:"), std::string::npos);
}

TEST(TlsfPoolCreate, LargestPoolGivesOneBlockBelowTheLargestClass)
{
    // Only the control structure and the sentinel at the far end are touched.
    void* memory = mmap(nullptr, kTlsfPoolBytesMax, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, not with null.
    ASSERT_NE(memory, MAP_FAILED);
    TlsfPool pool = TlsfCreate(memory, kTlsfPoolBytesMax);
    ASSERT_NE(pool, nullptr);
    std::vector<BlockInfo> blocks = Blocks(pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, kTlsfBlockSizeMax - 8);
    EXPECT_EQ(TlsfCheckPool(pool), 0);
    // A request whose class search rounds past the last class answers null instead of reading
    // beyond the bitmaps.
    EXPECT_EQ(TlsfAllocate(pool, kTlsfBlockSizeMax - 16), nullptr);
    // The refused request was 8 bytes smaller than the free block and still failed, because the
    // search rounds up. This one is far enough below the limit to be cut from the same block.
    void* p = TlsfAllocate(pool, 1 << 20);
    EXPECT_NE(p, nullptr);
    TlsfFree(pool, p);
    EXPECT_EQ(TlsfCheckPool(pool), 0);
    // Unmapped last, because the pool's control structure lies in this mapping.
    munmap(memory, kTlsfPoolBytesMax);
}

TEST_F(TlsfPoolTest, RequestsAreRoundedToBlockSizes)
{
    struct Case
    {
        size_t request;
        size_t blockSize; // 0: no block
    };
    // Sizes up to 24 get the minimum block, larger ones go up to the next multiple of 8: 25
    // becomes 32, 1,000 stays, 1,001 becomes 1,008. Rounding SIZE_MAX up in plain size_t
    // arithmetic would wrap to 0, so it must be refused and not treated as a tiny request.
    const Case cases[] = {
        {0, 0}, {1, 24}, {8, 24}, {24, 24}, {25, 32}, {33, 40}, {255, 256}, {1000, 1000}, {1001, 1008},
        {size_t(1) << 30, 0}, {SIZE_MAX, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        void* p = TlsfAllocate(m_Pool, c.request);
        if (c.blockSize == 0)
        {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kTlsfAlignSize, 0u);
        BlockInfo b = FindBlock(m_Pool, p);
        ASSERT_EQ(b.payload, p);
        EXPECT_EQ(b.size, c.blockSize);
        EXPECT_TRUE(b.used);
        // Merges the block back into the rest, so the next case again starts from a single free
        // block.
        TlsfFree(m_Pool, p);
        EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    }
}

TEST_F(TlsfPoolTest, SearchSkipsListsWhoseBlocksMayBeTooSmall)
{
    // A free 2,008-byte block sits in the class [1,984, 2,016); a 2,000-byte request searches
    // from the class above (2,000 + 31 = 2,031), so it takes the 4,000-byte block instead.
    void* small = TlsfAllocate(m_Pool, 2008);
    // The small used blocks keep the freed ones from merging with each other or with the rest of
    // the pool, so both keep their exact sizes.
    void* guard1 = TlsfAllocate(m_Pool, 8);
    void* large = TlsfAllocate(m_Pool, 4000);
    void* guard2 = TlsfAllocate(m_Pool, 8);
    ASSERT_TRUE(small && guard1 && large && guard2);
    TlsfFree(m_Pool, small);
    TlsfFree(m_Pool, large);
    ASSERT_EQ(TlsfCheckPool(m_Pool), 0);

    // 1,984 + 31 stays in the small block's class, so that request takes it.
    void* q = TlsfAllocate(m_Pool, 1984);
    EXPECT_EQ(q, small);
    // Puts the 2,008-byte block back on its list, so that the next request really has a fitting
    // block to pass over.
    TlsfFree(m_Pool, q);

    // Three free blocks could hold 2,000 bytes: 2,008, 4,000 and the 53,416 left at the end of the
    // pool. The search must skip the first and still prefer the second to the third.
    void* p = TlsfAllocate(m_Pool, 2000);
    EXPECT_EQ(p, large);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
}

TEST_F(TlsfPoolTest, FreeingNeighboursCoalescesInAnyOrder)
{
    // Blocks a, b, c between guards; each order of freeing them must end in one free block of
    // the three sizes plus two size words, at a's address.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& order : orders)
    {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        Make(64 * 1024);
        // This block and the one after the three stay in use, so the merge cannot run past either
        // end.
        void* before = TlsfAllocate(m_Pool, 64);
        void* blocks[3] = {TlsfAllocate(m_Pool, 100), TlsfAllocate(m_Pool, 200), TlsfAllocate(m_Pool, 300)};
        void* after = TlsfAllocate(m_Pool, 64);
        ASSERT_TRUE(before && blocks[0] && blocks[1] && blocks[2] && after);
        for (int i : order)
        {
            TlsfFree(m_Pool, blocks[i]);
            ASSERT_EQ(TlsfCheckPool(m_Pool), 0);
        }
        BlockInfo merged = FindBlock(m_Pool, blocks[0]);
        ASSERT_EQ(merged.payload, blocks[0]);
        EXPECT_FALSE(merged.used);
        // 104 + 200 + 304 is 608, and the two size words between the blocks become payload: 624.
        EXPECT_EQ(merged.size, 104u + 200u + 304u + 2 * kTlsfBlockOverhead);
    }
}

TEST_F(TlsfPoolTest, FreeingEverythingRestoresTheSingleBlock)
{
    const size_t initial = Blocks(m_Pool)[0].size;
    std::vector<void*> live;
    for (int i = 0; i < 50; ++i)
        live.push_back(TlsfAllocate(m_Pool, 17 + i * 13));
    // Freeing every second block first leaves free blocks separated by used ones, so none of these
    // can merge yet.
    for (size_t i = 0; i < live.size(); i += 2)
        TlsfFree(m_Pool, live[i]);
    // Each of these now has a free block on both sides, the last one having the rest of the pool
    // after it, so each free must merge in both directions.
    for (size_t i = 1; i < live.size(); i += 2)
        TlsfFree(m_Pool, live[i]);
    std::vector<BlockInfo> blocks = Blocks(m_Pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, initial);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
}

TEST_F(TlsfPoolTest, ExhaustedPoolAnswersNull)
{
    std::vector<void*> live;
    while (void* p = TlsfAllocate(m_Pool, 1000))
        live.push_back(p);
    // 59,504 usable bytes hold at most 59 blocks of 1,000 plus a size word, so 50 leaves some
    // slack.
    EXPECT_GT(live.size(), 50u);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    // The last block borders the pool's unused tail and merges with it. A lone 1,000-byte block
    // could be passed over by the rounded-up search for 1,000 bytes.
    TlsfFree(m_Pool, live.back());
    EXPECT_NE(TlsfAllocate(m_Pool, 1000), nullptr);
}

TEST_F(TlsfPoolTest, FreeOfNullDoesNothingAndDoubleFreeIsRefused)
{
    TlsfFree(m_Pool, nullptr);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);

    void* a = TlsfAllocate(m_Pool, 64);
    // While b is in use, the freed a stays a separate block, so the second free finds a's own
    // header already marked free.
    void* b = TlsfAllocate(m_Pool, 64);
    TlsfFree(m_Pool, a);
    testing::internal::CaptureStdout();
    TlsfFree(m_Pool, a);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("already free"), std::string::npos);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    TlsfFree(m_Pool, b);
    // One remaining block shows that the refused free did not stop a from merging normally.
    EXPECT_EQ(Blocks(m_Pool).size(), 1u);
}

TEST_F(TlsfPoolTest, ReallocateGrowsIntoAFreeNextBlockInPlace)
{
    char* p = static_cast<char*>(TlsfAllocate(m_Pool, 100));
    void* next = TlsfAllocate(m_Pool, 400);
    // Keeps next from merging with the rest of the pool, so the room behind p is exactly 400 bytes
    // plus a size word.
    void* guard = TlsfAllocate(m_Pool, 8);
    ASSERT_TRUE(p && next && guard);
    for (int i = 0; i < 100; ++i)
        p[i] = char(i);
    TlsfFree(m_Pool, next);

    // Exactly filling the neighbour (104 + 400 + 8) keeps the address and leaves no remainder.
    char* grown = static_cast<char*>(TlsfReallocate(m_Pool, p, 512));
    EXPECT_EQ(grown, p);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], char(i));
    BlockInfo b = FindBlock(m_Pool, p);
    ASSERT_EQ(b.payload, p);
    EXPECT_EQ(b.size, 512u);
    // The neighbour's header is now inside p's payload, so the walk must no longer report a block
    // there.
    EXPECT_EQ(FindBlock(m_Pool, next).payload, nullptr);
}

TEST_F(TlsfPoolTest, ReallocateGrowsPartlyIntoTheNeighbourAndReturnsTheRest)
{
    void* p = TlsfAllocate(m_Pool, 100);
    void* next = TlsfAllocate(m_Pool, 400);
    void* guard = TlsfAllocate(m_Pool, 8);
    ASSERT_TRUE(p && next && guard);
    TlsfFree(m_Pool, next);
    EXPECT_EQ(TlsfReallocate(m_Pool, p, 200), p);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    std::vector<BlockInfo> blocks = Blocks(m_Pool);
    // In order: p, the returned rest, the guard and the free end of the pool.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].size, 200u);
    EXPECT_FALSE(blocks[1].used);
    // The joined space is 104 + 8 + 400 = 512; taking 200 and a new size word leaves 304.
    EXPECT_EQ(blocks[1].size, 104u + 400u - 200u);
}

TEST_F(TlsfPoolTest, ReallocateMovesWhenTheNeighbourIsUsed)
{
    char* p = static_cast<char*>(TlsfAllocate(m_Pool, 64));
    void* next = TlsfAllocate(m_Pool, 64);
    ASSERT_TRUE(p && next);
    std::memset(p, 0x5A, 64);
    char* moved = static_cast<char*>(TlsfReallocate(m_Pool, p, 1000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 0x5A);
    BlockInfo old = FindBlock(m_Pool, p);
    // The old block is first in the pool and followed by a used one, so it merges with nothing and
    // is still listed under its own address.
    ASSERT_EQ(old.payload, p);
    EXPECT_FALSE(old.used);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
}

TEST_F(TlsfPoolTest, ReallocateShrinkSplitsTheTailAndMergesItWithAFreeNextBlock)
{
    void* p = TlsfAllocate(m_Pool, 1000);
    void* next = TlsfAllocate(m_Pool, 200);
    void* guard = TlsfAllocate(m_Pool, 8);
    TlsfFree(m_Pool, next);
    EXPECT_EQ(TlsfReallocate(m_Pool, p, 100), p);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    std::vector<BlockInfo> blocks = Blocks(m_Pool);
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size, 104u);
    EXPECT_FALSE(blocks[1].used);
    // The cut-off tail is 1000 - 104 - 8 = 888 bytes; joining the free 200 and its size word gives
    // 1,096.
    EXPECT_EQ(blocks[1].size, 1000u - 104u - 8u + 200u + 8u);
    EXPECT_EQ(blocks[2].payload, guard);
}

TEST_F(TlsfPoolTest, ReallocateFailureLeavesTheOldBlockIntact)
{
    char* p = static_cast<char*>(TlsfAllocate(m_Pool, 64));
    void* guard = TlsfAllocate(m_Pool, 8);
    ASSERT_TRUE(p && guard);
    std::memset(p, 0x33, 64);
    // Larger than the pool, and larger than any block can be.
    for (size_t size : {size_t(100000), size_t(1) << 30, SIZE_MAX})
    {
        SCOPED_TRACE(size);
        // On null the caller still owns p, so the old block may not be freed or altered before the
        // new space is certain.
        EXPECT_EQ(TlsfReallocate(m_Pool, p, size), nullptr);
        EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
        BlockInfo b = FindBlock(m_Pool, p);
        ASSERT_EQ(b.payload, p);
        EXPECT_TRUE(b.used);
        EXPECT_EQ(b.size, 64u);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(p[i], 0x33);
    }
}

TEST_F(TlsfPoolTest, ReallocateOfNullAllocatesAndToZeroFrees)
{
    void* p = TlsfReallocate(m_Pool, nullptr, 40);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(FindBlock(m_Pool, p).used);
    // Null here means freed, not failed; the single block left in the walk tells the two apart.
    EXPECT_EQ(TlsfReallocate(m_Pool, p, 0), nullptr);
    EXPECT_EQ(Blocks(m_Pool).size(), 1u);
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
}

TEST_F(TlsfPoolTest, DefaultWalkerPrintsEachBlock)
{
    void* p = TlsfAllocate(m_Pool, 24);
    testing::internal::CaptureStdout();
    TlsfWalkPool(m_Pool, nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    char expected[128];
    // The size is printed in hexadecimal, so 24 appears as 18. The second address is the block
    // header, 16 bytes before the payload.
    std::snprintf(expected, sizeof(expected), "\t%p used size: 18 (%p)\n", p, static_cast<void*>(static_cast<char*>(p) - 16));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
    EXPECT_NE(out.find(" free size: "), std::string::npos);
}

TEST_F(TlsfPoolTest, CheckPoolCountsCorruption)
{
    void* a = TlsfAllocate(m_Pool, 64);
    void* b = TlsfAllocate(m_Pool, 64);
    ASSERT_TRUE(a && b);
    TlsfFree(m_Pool, a);
    ASSERT_EQ(TlsfCheckPool(m_Pool), 0);

    // A used block marked free without being linked into a list.
    uint64_t* sizeWord = reinterpret_cast<uint64_t*>(static_cast<char*>(b) - 8);
    const uint64_t saved = *sizeWord;
    *sizeWord |= 1;
    EXPECT_LT(TlsfCheckPool(m_Pool), 0);
    *sizeWord = saved;
    // Confirms the repair, so the next corruption is judged by itself.
    ASSERT_EQ(TlsfCheckPool(m_Pool), 0);

    // The first-level bitmap (after the 32-byte null block) cleared behind the lists' back.
    uint32_t* flBitmap = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(m_Memory.data()) + 32);
    const uint32_t savedBitmap = *flBitmap;
    *flBitmap = 0;
    EXPECT_LT(TlsfCheckPool(m_Pool), 0);
    *flBitmap = savedBitmap;
    EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
}

TEST_F(TlsfPoolTest, RandomSequencesKeepThePoolConsistent)
{
    // The model of one allocation: size is what was requested, not the rounded block size, and the
    // whole of it holds fill.
    struct Live
    {
        unsigned char* payload;
        size_t size;
        unsigned char fill;
    };
    // A byte that differs means that another operation wrote into this block.
    auto verify = [](const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (l.payload[i] != l.fill)
                return false;
        return true;
    };

    for (uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        Make(256 * 1024);
        const size_t initial = Blocks(m_Pool)[0].size;
        // Fixed seeds make a failing sequence repeatable.
        std::mt19937 rng(seed);
        std::vector<Live> live;
        int failures = 0;
        for (int step = 0; step < 4000; ++step)
        {
            // 0 to 4 allocate, 5 to 7 free, 8 and 9 reallocate; with nothing live it allocates
            // whatever the number. Sizes start at 1, because reallocating to 0 would free the
            // block.
            const unsigned action = rng() % 10;
            // Mostly small sizes, some large ones that cross many classes.
            size_t size = (rng() % 4 == 0) ? 1 + rng() % 20000 : 1 + rng() % 300;
            unsigned char fill = static_cast<unsigned char>(rng());
            if (action < 5 || live.empty())
            {
                void* p = TlsfAllocate(m_Pool, size);
                if (p)
                {
                    std::memset(p, fill, size);
                    live.push_back({static_cast<unsigned char*>(p), size, fill});
                }
            }
            else if (action < 8)
            {
                size_t i = rng() % live.size();
                ASSERT_TRUE(verify(live[i])) << "step " << step;
                TlsfFree(m_Pool, live[i].payload);
                live[i] = live.back();
                live.pop_back();
            }
            else
            {
                size_t i = rng() % live.size();
                Live& l = live[i];
                ASSERT_TRUE(verify(l)) << "step " << step;
                void* p = TlsfReallocate(m_Pool, l.payload, size);
                if (p)
                {
                    // Only the shorter of the two lengths must survive: going from 300 to 120
                    // bytes checks 120, and so does going from 120 to 300.
                    Live kept{static_cast<unsigned char*>(p), std::min(size, l.size), l.fill};
                    ASSERT_TRUE(verify(kept)) << "step " << step;
                    std::memset(p, fill, size);
                    l = {static_cast<unsigned char*>(p), size, fill};
                }
                else
                {
                    ASSERT_TRUE(verify(l)) << "step " << step;
                }
            }
            // Counts each inconsistent step but reports only the first, since later ones may just
            // follow from it.
            if (TlsfCheckPool(m_Pool) != 0 && ++failures == 1)
                ADD_FAILURE() << "inconsistent after step " << step;
        }
        EXPECT_EQ(failures, 0);
        // Blocks tile the pool exactly: sizes plus one size word each add up to the whole.
        size_t total = 0;
        for (const BlockInfo& b : Blocks(m_Pool))
            total += b.size + kTlsfBlockOverhead;
        EXPECT_EQ(total, initial + kTlsfBlockOverhead);
        for (const Live& l : live)
        {
            ASSERT_TRUE(verify(l));
            TlsfFree(m_Pool, l.payload);
        }
        std::vector<BlockInfo> blocks = Blocks(m_Pool);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].size, initial);
        EXPECT_EQ(TlsfCheckPool(m_Pool), 0);
    }
}
} // namespace
