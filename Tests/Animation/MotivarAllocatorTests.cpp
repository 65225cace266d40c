/*
 * Checks the memory layer under the motivar records: how the allocators align, grow, refuse and
 * release, how arrays are constructed, and how OffsetPtr behaves when moved, stretched over huge
 * distances or read by several threads. Three allocators take part: one backed by the engine, one
 * that chains blocks of its own, and one that hands out a caller's buffer. CountingAllocator wraps
 * the first to record calls. Engine-backed blocks go back one by one through Deallocate, while the
 * chained allocator drops its blocks together in Release, which ends the life of the pointers it
 * gave out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Animation/motivar/ChainedAllocator.h"
#include "Runtime/Animation/motivar/InPlaceAllocator.h"
#include "Runtime/Animation/motivar/MirelMotivarAllocator.h"
#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/xform.h"

namespace
{
// Counts the calls of the construction functions.
class CountingAllocator : public motivar::memory::Allocator
{
public:
    // Counts the request and passes it on, so callers get real memory; a count of zero therefore
    // means that no memory was asked for at all.
    void* Allocate(size_t size, size_t alignment) override
    {
        ++allocations;
        return m_Inner.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override { m_Inner.Deallocate(pointer); }
    // Keeps just the number of calls and the last label; sizes and source position are ignored.
    void Trace(size_t, size_t, size_t, const char* label, const char*, int) override
    {
        ++traces;
        lastLabel = label;
    }
    int allocations = 0;
    int traces = 0;
    std::string lastLabel;

private:
    MirelMotivarAllocator m_Inner{kMemAnimation};
};

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
} // namespace

TEST(MotivarAllocators, AlignPtrRoundsUpToThePowerOfTwo)
{
    // A null buffer of size zero is enough, because AlignPtr only computes an address and nothing
    // is read through it.
    motivar::memory::InPlaceAllocator allocator(nullptr, 0);
    // With alignment 16, 17 goes up to 32 while 32 stays; zero stays zero, and alignment 1 changes
    // nothing.
    const struct { uintptr_t in; size_t alignment; uintptr_t out; } cases[] = {{17, 16, 32}, {32, 16, 32}, {1, 4, 4}, {0, 16, 0}, {33, 1, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(Address(allocator.AlignPtr(reinterpret_cast<void*>(c.in), c.alignment)), c.out) << c.in;
}

TEST(MotivarAllocators, EngineBackedBlocksKeepTheirRawAddressBeforeThem)
{
    MirelMotivarAllocator allocator(kMemAnimation);
    for (size_t alignment : {size_t(4), size_t(16), size_t(64)})
    {
        void* block = allocator.Allocate(10, alignment);
        ASSERT_NE(block, nullptr);
        // The raw address sits in a pointer-sized slot right before the block, so alignments below
        // a pointer's are raised: a request for 4 is checked against 8 where pointers have 8
        // bytes.
        EXPECT_EQ(Address(block) % std::max<size_t>(alignment, alignof(void*)), 0u);
        void* raw = nullptr;
        // Copied bytewise out of the slot that ends where the block begins; Deallocate needs this
        // value to return the memory.
        std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
        EXPECT_LT(Address(raw), Address(block));
        // Fills the ten bytes asked for before the block is released, so the write must leave the
        // slot in front of it intact.
        std::memset(block, 0xAB, 10);
        allocator.Deallocate(block);
    }
    allocator.Deallocate(nullptr);
}

// Follows the allocator from small requests sharing one block, through an oversized one that
// forces a second, to a release and a fresh start.
TEST(MotivarAllocators, ChainedAllocatorGrowsByBlocksAndReleasesThemAll)
{
    motivar::memory::ChainedAllocator allocator(4096);
    char* a = static_cast<char*>(allocator.Allocate(4, 4));
    char* b = static_cast<char*>(allocator.Allocate(4, 4));
    char* c = static_cast<char*>(allocator.Allocate(16, 16));
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetBlockCapacity(0), 4096u);
    EXPECT_EQ(b - a, 4);
    EXPECT_EQ(Address(c) % 16, 0u);
    EXPECT_GT(c, b);
    // After b's 4 bytes at most 15 bytes of padding lead to the next multiple of 16, so c lies no
    // more than 19 bytes behind b.
    EXPECT_LT(c - b, 16 + 4);

    // A request of 5000 doesn't fit a block of 4096, so the new block takes the larger size
    // instead of the default.
    void* big = allocator.Allocate(5000, 16);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetBlockCapacity(1), 5000u);
    std::memset(big, 0, 5000);

    // An alignment of 32 is refused with null, however small the size; 16 was granted above.
    EXPECT_EQ(allocator.Allocate(8, 32), nullptr);
    // From here a, b, c and big point at freed memory. The allocator itself remains usable and
    // makes a block again at the next request.
    allocator.Release();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_NE(allocator.Allocate(8, 8), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
}

TEST(MotivarAllocators, ChainedAllocatorRefusesImpossibleSizesInsteadOfStopping)
{
    motivar::memory::ChainedAllocator allocator(4096);
    // Adding 16 to this size would wrap round to 7, and a check on the wrapped sum would grant a
    // tiny block. The refusal must come as null, with no further block made.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // Half the address range doesn't wrap, but no block of that size can be had, so Reserve
    // reports false.
    EXPECT_FALSE(motivar::memory::ChainedAllocator(16).Reserve(SIZE_MAX / 2));
}

TEST(MotivarAllocators, InPlaceAllocatorGrantsOnlyItsBuffer)
{
    // Aligned to 16 so that the first request needs no padding and can take all 64 bytes.
    alignas(16) char buffer[64];
    motivar::memory::InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(allocator.Allocate(64, 16), buffer);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);

    motivar::memory::InPlaceAllocator split(buffer, sizeof(buffer));
    EXPECT_EQ(split.Allocate(40, 16), buffer);
    // After 40 bytes an alignment of 16 moves the start to 48, and 48 + 24 = 72 exceeds 64. With
    // alignment 8 the start stays at 40 and the block ends exactly at 64, which also shows that
    // the refused request used up nothing.
    EXPECT_EQ(split.Allocate(24, 16), nullptr);
    EXPECT_EQ(split.Allocate(24, 8), buffer + 40);
}

TEST(MotivarAllocators, ConstructionFunctionsInitialiseAndSkipEmptyArrays)
{
    CountingAllocator allocator;
    // A count of zero gives null before either Trace or Allocate is reached, which the two zero
    // counts below confirm.
    EXPECT_EQ(allocator.ConstructArray<float>(0), nullptr);
    EXPECT_EQ(motivar::memory::ConstructXformArray(allocator, 0), nullptr);
    EXPECT_EQ(allocator.ConstructDefaultArray<OffsetPtr<int>>(0), nullptr);
    EXPECT_EQ(allocator.traces, 0);
    EXPECT_EQ(allocator.allocations, 0);

    motivar::xform* transforms = motivar::memory::ConstructXformArray(allocator, 3);
    ASSERT_NE(transforms, nullptr);
    EXPECT_EQ(allocator.traces, 1);
    EXPECT_EQ(allocator.lastLabel, "unknow");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(transforms[i], motivar::xform());
    // The identity has a rotation w and scales of 1, so memory that was merely zeroed would fail
    // here.
    EXPECT_EQ(transforms[2].q.w, 1.0f);
    EXPECT_EQ(transforms[2].s.x, 1.0f);

    OffsetPtr<int>* pointers = allocator.ConstructDefaultArray<OffsetPtr<int>>(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pointers[i].IsNull());
    allocator.Deallocate(transforms);
    allocator.Deallocate(pointers);
}

TEST(MotivarOffsetPtr, SurvivesACopyOfItsBlock)
{
    struct Record
    {
        OffsetPtr<float> pointer;
        char gap[32];
        float target;
    };
    alignas(16) char block[sizeof(Record)];
    Record* record = new (block) Record();
    record->target = 2.5f;
    record->pointer = &record->target;
    // The offset counts from the pointer's own address: 8 bytes of pointer plus 32 of gap make 40.
    EXPECT_EQ(record->pointer.GetOffset(), 40);
    EXPECT_EQ(record->pointer.Get(), &record->target);

    alignas(16) char copy[sizeof(Record)];
    std::memcpy(copy, block, sizeof(block));
    // The original is wiped so that a copy still pointing into it would read 0 instead of 2.5.
    std::memset(block, 0, sizeof(block));
    Record* moved = reinterpret_cast<Record*>(copy);
    EXPECT_EQ(moved->pointer.Get(), &moved->target);
    EXPECT_EQ(*moved->pointer, 2.5f);
    OffsetPtr<float> none;
    EXPECT_EQ(none.Get(), nullptr);
}

TEST(MotivarOffsetPtr, LinksTargetsFarBeyondFourGigabytesEitherWay)
{
    // Records built one by one come from separate allocations, which a sanitizer or a large
    // mapping puts terabytes apart. The target is only compared, never read.
    OffsetPtr<int> pointer;
    const uintptr_t here = reinterpret_cast<uintptr_t>(&pointer);
    // In turn: 20 GiB ahead, 3 TiB behind, one step past the signed 32-bit range on either side,
    // and a near target. An offset kept in 32 bits would fail the first four.
    const int64_t distances[] = {int64_t(5) << 32, -(int64_t(3) << 40), int64_t(INT32_MAX) + 1, -int64_t(INT32_MAX) - 2, 4};
    for (int64_t distance : distances)
    {
        // The sum is done on unsigned integers, where a negative distance wraps round to a
        // subtraction; pointer arithmetic outside an object would be undefined.
        int* far = reinterpret_cast<int*>(here + uintptr_t(distance));
        pointer = far;
        EXPECT_EQ(pointer.GetOffset(), distance);
        EXPECT_EQ(pointer.Get(), far);
        EXPECT_FALSE(pointer.IsNull());
    }
    pointer = static_cast<int*>(nullptr);
    EXPECT_TRUE(pointer.IsNull());
}

TEST(MotivarOffsetPtr, ReadsFromManyThreadsWriteNothing)
{
    // One shared constant read by eight jobs at once; a thread sanitizer run sees any write.
    struct Shared
    {
        OffsetPtr<int> values;
        uint32_t count;
        int storage[64];
    };
    Shared shared;
    shared.count = 64;
    for (int i = 0; i < 64; ++i)
        shared.storage[i] = i;
    shared.values = shared.storage;
    uint8_t bytesBefore[sizeof(Shared)];
    std::memcpy(bytesBefore, &shared, sizeof(shared));

    std::vector<std::thread> threads;
    // Each thread adds to its own element, so the shared record is the one thing they have in
    // common.
    std::vector<long> sums(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared, &sums, t] {
            for (int round = 0; round < 2000; ++round)
                for (uint32_t i = 0; i < shared.count; ++i)
                    sums[size_t(t)] += shared.values[i];
        });
    // The sums and the record's bytes may be looked at only after all threads are joined.
    for (std::thread& thread : threads)
        thread.join();
    for (long sum : sums)
        EXPECT_EQ(sum, 2000L * (63 * 64 / 2));
    // Comparing all bytes, the offset included, catches a pointer that caches its resolved address
    // on first use.
    EXPECT_EQ(std::memcmp(bytesBefore, &shared, sizeof(shared)), 0);
}
