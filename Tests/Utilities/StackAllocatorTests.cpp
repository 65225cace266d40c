// The per-thread stack allocator of temporary memory and the thread-local allocator in front of it.
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/StackAllocator.h"
#include "Runtime/Utilities/TLSAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace
{
uintptr_t Address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

uintptr_t RoundUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

class StackAllocatorTest : public ::testing::Test
{
protected:
    StackAllocator m_Stack{65536, "ALLOC_TEMP_THREAD"};
};
} // namespace

TEST(StackAllocatorLayout, HeaderAreaHoldsTheHeaderAndKeepsTheAlignment)
{
    struct Case
    {
        size_t alignment;
        size_t area;
    };
    const Case cases[] = {{16, 32}, {32, 32}, {64, 64}, {128, 128}, {4096, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(StackAllocator::HeaderArea(c.alignment), c.area);
        EXPECT_GE(StackAllocator::HeaderArea(c.alignment), StackAllocator::kHeaderBytes);
    }
}

TEST_F(StackAllocatorTest, PlacesBlocksBottomUpAfterTheirHeaders)
{
    char* first = static_cast<char*>(m_Stack.Allocate(100, 16));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, m_Stack.GetBlock() + 32);
    char* second = static_cast<char*>(m_Stack.Allocate(10, 16));
    // The second block's room starts at the next multiple of 16 after the first payload's end.
    EXPECT_EQ(Address(second), RoundUp(Address(first) + 100, 16) + 32);
    char* third = static_cast<char*>(m_Stack.Allocate(8, 64));
    EXPECT_EQ(Address(third) % 64, 0u);
    EXPECT_EQ(m_Stack.BlockSize(third), 8u);
    EXPECT_EQ(m_Stack.UsedBytes(), 118u);
    EXPECT_EQ(m_Stack.AllocationCount(), 3);
    EXPECT_EQ(m_Stack.ReservedBytes(), 65536u);
    m_Stack.Deallocate(third);
    m_Stack.Deallocate(second);
    m_Stack.Deallocate(first);
    EXPECT_EQ(m_Stack.Top(), nullptr);
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
}

TEST_F(StackAllocatorTest, ReleasesInReverseOrderAndCascadesOverOutOfOrderFrees)
{
    void* a = m_Stack.Allocate(100, 16);
    void* b = m_Stack.Allocate(200, 16);
    void* c = m_Stack.Allocate(300, 16);
    // Freeing a block under the top only marks it; its bytes stop counting at once.
    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.Top(), c);
    EXPECT_EQ(m_Stack.UsedBytes(), 500u);
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.Top(), c);
    EXPECT_EQ(m_Stack.AllocationCount(), 1);
    // Freeing the top releases it and every marked block below it.
    m_Stack.Deallocate(c);
    EXPECT_EQ(m_Stack.Top(), nullptr);
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
    EXPECT_EQ(m_Stack.AllocationCount(), 0);
    // The room is free again.
    EXPECT_EQ(m_Stack.Allocate(16, 16), m_Stack.GetBlock() + 32);
}

TEST_F(StackAllocatorTest, OverflowsToTheHeapAndReturnsToTheFixedBlock)
{
    void* small = m_Stack.Allocate(1000, 16);
    char* big = static_cast<char*>(m_Stack.Allocate(70000, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_Stack.InFixedBlock(big));
    std::memset(big, 0x5A, 70000);
    // Blocks above an overflow block are overflow blocks too.
    void* above = m_Stack.Allocate(16, 16);
    ASSERT_NE(above, nullptr);
    EXPECT_FALSE(m_Stack.InFixedBlock(above));
    EXPECT_TRUE(m_Stack.Contains(big));
    EXPECT_TRUE(m_Stack.Contains(above));
    EXPECT_FALSE(m_Stack.Contains(big + 16));
    EXPECT_EQ(m_Stack.UsedBytes(), 71016u);
    m_Stack.Deallocate(big);
    m_Stack.Deallocate(above);
    EXPECT_EQ(m_Stack.Top(), small);
    m_Stack.Deallocate(small);
    EXPECT_EQ(m_Stack.Top(), nullptr);
    EXPECT_EQ(m_Stack.Allocate(16, 16), m_Stack.GetBlock() + 32);
}

TEST_F(StackAllocatorTest, ContainsAnswersFalseOnAnEmptyStack)
{
    EXPECT_FALSE(m_Stack.Contains(m_Stack.GetBlock() + 100));
    void* block = m_Stack.Allocate(10, 16);
    EXPECT_TRUE(m_Stack.Contains(block));
    m_Stack.Deallocate(block);
    EXPECT_FALSE(m_Stack.Contains(block));
}

TEST_F(StackAllocatorTest, ReallocateGrowsTheTopInPlaceAndMovesOthers)
{
    char* bottom = static_cast<char*>(m_Stack.Allocate(64, 16));
    std::memset(bottom, 1, 64);
    char* top = static_cast<char*>(m_Stack.Allocate(64, 16));
    std::memset(top, 2, 64);
    EXPECT_EQ(m_Stack.Reallocate(top, 4096, 16), top);
    EXPECT_EQ(m_Stack.BlockSize(top), 4096u);
    EXPECT_EQ(m_Stack.UsedBytes(), 64u + 4096u);

    // A block under the top that grows is moved; its old place is released with the cascade.
    char* moved = static_cast<char*>(m_Stack.Reallocate(bottom, 200, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, bottom);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 1);
    EXPECT_EQ(m_Stack.Top(), moved);
    EXPECT_EQ(m_Stack.UsedBytes(), 200u + 4096u);
    // Shrinking a block under the top stays in place.
    EXPECT_EQ(m_Stack.Reallocate(top, 32, 16), top);
    m_Stack.Deallocate(moved);
    m_Stack.Deallocate(top);
    EXPECT_EQ(m_Stack.Top(), nullptr);
}

TEST_F(StackAllocatorTest, ReallocatingAnOverflowBlockKeepsTheStackLinked)
{
    void* filler = m_Stack.Allocate(60000, 16);
    char* lower = static_cast<char*>(m_Stack.Allocate(8000, 16));
    ASSERT_FALSE(m_Stack.InFixedBlock(lower));
    std::memset(lower, 7, 8000);
    char* upper = static_cast<char*>(m_Stack.Allocate(100, 16));
    char* grown = static_cast<char*>(m_Stack.Reallocate(lower, 300000, 16));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ(grown[i], 7);
    EXPECT_TRUE(m_Stack.Contains(grown));
    EXPECT_EQ(m_Stack.UsedBytes(), 60000u + 300000u + 100u);
    // Out-of-order frees through the relinked block empty the stack.
    m_Stack.Deallocate(grown);
    m_Stack.Deallocate(filler);
    m_Stack.Deallocate(upper);
    EXPECT_EQ(m_Stack.Top(), nullptr);
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
}

TEST_F(StackAllocatorTest, BlocksHandedBackByAnotherThreadAreReleasedByTheOwner)
{
    void* bottom = m_Stack.Allocate(100, 16);
    void* top = m_Stack.Allocate(100, 16);
    bool queued = false;
    std::thread other([&] { queued = m_Stack.FreeFromOtherThread(top); });
    other.join();
    ASSERT_TRUE(queued);
    // Still on the stack until the owner runs again.
    EXPECT_EQ(m_Stack.Top(), top);
    m_Stack.Deallocate(bottom);
    EXPECT_EQ(m_Stack.Top(), nullptr);
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
}

TEST(TLSAllocator, ForwardsToTheAllocatorBoundOnTheCallingThreadOnly)
{
    TLSAllocator temp("test temp");
    StackAllocator stack(4096, "bound stack");
    StackAllocator other(4096, "other stack");
    EXPECT_FALSE(temp.IsReadyOnThisThread());
    EXPECT_EQ(temp.UsedBytes(), 0u);
    temp.BindThreadAllocator(&stack);
    temp.BindThreadAllocator(&other); // an occupied entry does not change
    ASSERT_TRUE(temp.IsReadyOnThisThread());
    EXPECT_EQ(temp.GetThreadAllocator(), &stack);

    void* block = temp.Allocate(48, 16);
    EXPECT_TRUE(stack.Contains(block));
    EXPECT_TRUE(temp.Contains(block));
    EXPECT_EQ(temp.UsedBytes(), 48u);
    EXPECT_EQ(temp.BlockSize(block), 48u);

    bool readyElsewhere = true;
    bool containsElsewhere = true;
    std::thread thread([&] {
        readyElsewhere = temp.IsReadyOnThisThread();
        containsElsewhere = temp.Contains(block);
    });
    thread.join();
    EXPECT_FALSE(readyElsewhere);
    EXPECT_FALSE(containsElsewhere);

    temp.Deallocate(block);
    EXPECT_EQ(stack.UsedBytes(), 0u);
    EXPECT_EQ(temp.UnbindThreadAllocator(), &stack);
    EXPECT_FALSE(temp.IsReadyOnThisThread());
}

TEST_F(StackAllocatorTest, SmallAlignmentsStillKeepEveryHeaderAligned)
{
    // Blocks of odd sizes asked with alignments below the header's own: each header must stay
    // aligned (the sanitizer build traps a misaligned one) and the stack must unwind to empty.
    const int alignments[] = {1, 2, 4};
    void* blocks[9];
    int count = 0;
    for (int alignment : alignments)
    {
        for (size_t size : {3u, 5u, 7u})
        {
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << " size " << size);
            void* block = m_Stack.Allocate(size, alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u);
            std::memset(block, 0xAB, size);
            blocks[count++] = block;
        }
    }
    for (int i = count - 1; i >= 0; --i)
        m_Stack.Deallocate(blocks[i]);
    EXPECT_EQ(m_Stack.Top(), nullptr);
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
}
