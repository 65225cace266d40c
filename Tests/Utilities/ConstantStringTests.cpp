/*
 * Checks a string handle that either points at a shared common text, without counting references,
 * or shares a counted heap copy that remembers its memory label. The tests follow a handle through
 * assignment, copying and release, and watch the count, the label and the text pointer at each
 * stage. Common texts come from a global table that has to be built before handles use it. The
 * last test counts live blocks per label to show where owned copies are allocated and freed.
 */
#include "Runtime/Utilities/ConstantString.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
// The lowest bit of the returned address must be clear, so a caller gets a plain pointer to the
// characters even if the handle keeps a mark in that bit.
bool IsTaggedOwned(const ConstantString& s)
{
    return (reinterpret_cast<uintptr_t>(s.c_str()) & 1) == 0 && s.owns_string();
}

TEST(ConstantString, DefaultHandleIsTheCommonEmptyText)
{
    ConstantString a;
    ConstantString b;
    EXPECT_TRUE(a.empty());
    EXPECT_STREQ(a.c_str(), "");
    EXPECT_FALSE(a.owns_string());
    EXPECT_EQ(a.c_str(), b.c_str()); // one shared text
}

TEST(ConstantString, CommonTextsAreSharedAndOwnNothing)
{
    for (const char* text : {"", "TextMesh"})
    {
        SCOPED_TRACE(text);
        ConstantString a, b;
        a.assign(text, kMemBaseObject);
        b.assign(text, kMemRenderer);
        EXPECT_FALSE(a.owns_string());
        // The two handles were given different labels, so equal pointers also show that the label
        // plays no part for a common text.
        EXPECT_EQ(a.c_str(), b.c_str());
        EXPECT_EQ(a.GetReferenceCount(), 0u);
        EXPECT_EQ(a, text);
    }
    // The comparison is exact: a near match is an owned copy.
    ConstantString c;
    c.assign("textmesh", kMemBaseObject);
    EXPECT_TRUE(c.owns_string());
}

TEST(ConstantString, OtherTextsAreOwnedCopiesCarryingCountAndLabel)
{
    // A local array has its own address, which lets the pointer comparison below tell a copy from
    // a borrowed buffer.
    const char name[] = "Player";
    ConstantString a;
    a.assign(name, kMemBaseObject);
    EXPECT_TRUE(IsTaggedOwned(a));
    EXPECT_NE(a.c_str(), name);
    EXPECT_STREQ(a.c_str(), "Player");
    EXPECT_EQ(a.GetReferenceCount(), 1u);
    EXPECT_EQ(a.GetOwnedMemoryLabel(), int(kMemBaseObject));

    ConstantString temp;
    temp.assign("Scratch", kMemPS3DelayedReleaseTemp); // the largest label number still fits
    EXPECT_EQ(temp.GetOwnedMemoryLabel(), int(kMemPS3DelayedReleaseTemp));
}

TEST(ConstantString, CopiesShareOneOwnedCopy)
{
    ConstantString a;
    a.assign("Main Camera", kMemBaseObject);
    {
        ConstantString b(a);
        ConstantString c;
        c = b;
        EXPECT_EQ(b.c_str(), a.c_str());
        EXPECT_EQ(c.c_str(), a.c_str());
        EXPECT_EQ(a.GetReferenceCount(), 3u);
        ConstantString& same = c;
        c = same; // self-assignment keeps the reference
        // Adding a reference without dropping the old one would give 4 here, and dropping without
        // adding would give 2.
        EXPECT_EQ(a.GetReferenceCount(), 3u);
    }
    // Leaving the block destroyed b and c, taking the count from 3 back to 1.
    EXPECT_EQ(a.GetReferenceCount(), 1u);
    EXPECT_STREQ(a.c_str(), "Main Camera");
}

TEST(ConstantString, AssigningReleasesTheOldCopyFirst)
{
    ConstantString a;
    a.assign("Truck", kMemBaseObject);
    ConstantString b(a);
    EXPECT_EQ(b.GetReferenceCount(), 2u);
    a.assign("Passenger", kMemBaseObject);
    // Only b still holds "Truck", so its count falls from 2 to 1 and the text must outlive the
    // reassignment of a.
    EXPECT_EQ(b.GetReferenceCount(), 1u);
    EXPECT_STREQ(a.c_str(), "Passenger");
    EXPECT_STREQ(b.c_str(), "Truck");
    a.assign("TextMesh", kMemBaseObject);
    EXPECT_FALSE(a.owns_string());
}

TEST(ConstantString, ReleaseLeavesTheHandleEmptyUntilTheNextAssignment)
{
    ConstantString a;
    a.assign("Wheel", kMemBaseObject);
    a.release();
    // A released handle gives a null pointer, unlike a default one, which gives "". Code that
    // reads c_str after release has to allow for that.
    EXPECT_EQ(a.c_str(), nullptr);
    EXPECT_TRUE(a.empty());
    a.release(); // harmless twice
    a.assign("Wheel", kMemBaseObject);
    EXPECT_STREQ(a.c_str(), "Wheel");
}

TEST(ConstantString, MoreThan65535ReferencesNeitherWrapNorTouchTheLabel)
{
    // A 16-bit count would wrap to 0 here and free the copy while handles still use it.
    ConstantString a;
    a.assign("Ground piece", kMemBaseObject);
    std::vector<ConstantString> copies(70000, a);
    EXPECT_EQ(a.GetReferenceCount(), 70001u);
    EXPECT_EQ(a.GetOwnedMemoryLabel(), int(kMemBaseObject));
    // Drops 69997 handles at once; the three left plus a itself make 4.
    copies.resize(3);
    EXPECT_EQ(a.GetReferenceCount(), 4u);
    EXPECT_EQ(a.GetOwnedMemoryLabel(), int(kMemBaseObject));
    EXPECT_STREQ(copies[2].c_str(), "Ground piece");
}

TEST(ConstantString, ReferencesReleasedOnManyThreadsCountCorrectly)
{
    ConstantString a;
    a.assign("Shared name", kMemBaseObject);
    std::vector<std::thread> threads;
    // Each pass adds two references and drops both at the end of its scope. Four threads make
    // 80000 such pairs on one count, so a lost update would leave something other than 1.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&a] {
            for (int i = 0; i < 10000; ++i)
            {
                ConstantString copy(a);
                ConstantString other;
                other = copy;
            }
        });
    // The threads use a by reference, so they must finish before its count is read and before it
    // is destroyed.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(a.GetReferenceCount(), 1u);
}

TEST(ConstantString, NullTextIsLoggedAndGivesTheEmptyText)
{
    ConstantString a;
    // Must be in place before the assignment, or the error would be logged uncaptured.
    LogCapture log;
    a.assign(nullptr, kMemBaseObject);
    EXPECT_TRUE(log.ExactlyOneError("ConstantString::assign: null text"));
    EXPECT_STREQ(a.c_str(), "");
    EXPECT_FALSE(a.owns_string());
}

TEST(ConstantString, TableCanBeRebuiltAfterItsCleanup)
{
    CleanupConstantStringTable();
    CleanupConstantStringTable(); // a second clean-up finds nothing to free
    // Other tests here assign common texts without building the table themselves, so it must not
    // be left torn down.
    InitializeConstantStringTable();
    ConstantString a;
    a.assign("TextMesh", kMemBaseObject);
    EXPECT_FALSE(a.owns_string());
    EXPECT_STREQ(a.c_str(), "TextMesh");
}
} // namespace

#include "Tests/TestSupport/LabelAllocations.h"

namespace
{
TEST(ConstantStringLabels, OwnedCopyIsAllocatedAndFreedUnderItsOwnersLabel)
{
    MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS();
    LabelAllocations::InitializeAllocators();
    InitializeConstantStringTable(); // as start-up does, so the table's own blocks are not counted
    // BaseObject and Default are served by different heaps once the allocators exist.
    ASSERT_NE(GetMemoryManager().GetAllocator(kMemBaseObject), GetMemoryManager().GetAllocator(kMemDefault));
    // Blocks from elsewhere may already be live under these labels, so the checks compare against
    // these starting numbers.
    const int objects = LabelAllocations::LiveBlocks(kMemBaseObject);
    const int defaults = LabelAllocations::LiveBlocks(kMemDefault);

    ConstantString a;
    a.assign("Player", kMemBaseObject);
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects + 1);
    ConstantString b(a);
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects + 1); // shared, not copied
    a.release();
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects + 1);
    // The last holder lets go here, and the block count drops back even though a, which made the
    // copy, was released earlier.
    b.release();
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects);
    // An unchanged Default count shows that neither the allocation nor the free went to the wrong
    // heap.
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemDefault), defaults);

    // Common texts allocate nothing.
    a.assign("TextMesh", kMemBaseObject);
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects);
}
} // namespace
