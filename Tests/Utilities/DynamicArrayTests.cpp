/*
 * Exercises a growable array whose storage belongs to a memory label, covering growth, insertion,
 * erasure, assignment, moves and alignment. Most element tests use a counting type, and the
 * fixture resets its counter before a test and expects zero afterwards, so a leaked or doubly
 * destroyed element is noticed even when the values look right. Several tests pass the array
 * references or iterators into its own storage, where the order of copying, moving and freeing
 * matters. The closing tests count blocks per label and replay random operations against
 * std::vector as the model.
 */
#include "Runtime/Utilities/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts live instances so that every construction is matched by exactly one destruction.
struct Tracked
{
    // Shared by all instances, which is why the fixture sets it to zero before each of its tests.
    static int s_Live;
    int value;
    Tracked(int v = -1) : value(v) { ++s_Live; }
    Tracked(const Tracked& o) : value(o.value) { ++s_Live; }
    // The source is marked -2, which differs from the default -1 and from the values the tests
    // store, so reading a moved-from element shows up in a comparison. The source still counts as
    // live until its own destructor runs.
    Tracked(Tracked&& o) noexcept : value(o.value)
    {
        o.value = -2;
        ++s_Live;
    }
    Tracked& operator=(const Tracked&) = default;
    // Assignment creates and destroys nothing, so the counter stays put. Moving an element onto
    // itself ends with -2, which means a needless self-move inside the array also becomes visible.
    Tracked& operator=(Tracked&& o) noexcept
    {
        value = o.value;
        o.value = -2;
        return *this;
    }
    ~Tracked() { --s_Live; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::s_Live = 0;

template <class T>
std::vector<int> Values(const dynamic_array<T>& a)
{
    std::vector<int> out;
    for (const T& t : a)
        out.push_back(t.value);
    return out;
}

// Plain integers have no value member, so this overload is chosen over the template for them.
std::vector<int> Values(const dynamic_array<int>& a) { return std::vector<int>(a.begin(), a.end()); }

class DynamicArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { Tracked::s_Live = 0; }
    // Runs after the test body has returned and its local arrays are gone, so anything still
    // counted was not destroyed.
    void TearDown() override { EXPECT_EQ(Tracked::s_Live, 0) << "constructions and destructions do not match"; }
};

TEST_F(DynamicArrayTest, StartsEmptyWithTheDynamicArrayLabel)
{
    dynamic_array<int> a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
    dynamic_array<int> b(kMemString);
    EXPECT_EQ(b.get_memory_label(), kMemString);
    struct Holder
    {
        int count;
        dynamic_array<int> values;
    };
    // This and the next line initialise the array from an empty list, which compiles only while
    // its default constructor is not explicit. The label must still be the default one.
    Holder holder = {};
    dynamic_array<int> c = {};
    EXPECT_TRUE(holder.values.empty());
    EXPECT_EQ(c.get_memory_label(), kMemDynamicArray);
}

TEST_F(DynamicArrayTest, PushBackGrowsByDoublingAndKeepsValues)
{
    dynamic_array<int> a(kMemPoolAlloc);
    std::vector<size_t> capacities;
    for (int i = 0; i < 100; ++i)
    {
        a.push_back(i * 3);
        // Notes a capacity only when it changes, so the list below is the exact series of growth
        // steps.
        if (capacities.empty() || capacities.back() != a.capacity())
            capacities.push_back(a.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 8, 16, 32, 64, 128}));
    ASSERT_EQ(a.size(), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a[i], i * 3);
    EXPECT_EQ(a.front(), 0);
    EXPECT_EQ(a.back(), 297);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 16, 0u);
}

TEST_F(DynamicArrayTest, PushBackOfItsOwnElementDuringGrowthCopiesTheRightValue)
{
    dynamic_array<std::string> a;
    a.push_back(std::string(40, 'x')); // long enough to live on the heap
    // The array is full, so the next push has to move to new storage while its argument still
    // refers to the old block. The value must be copied before that block is released.
    ASSERT_EQ(a.size(), a.capacity());
    for (int i = 0; i < 10; ++i)
        a.push_back(a[0]);
    for (const std::string& s : a)
        EXPECT_EQ(s, std::string(40, 'x'));

    dynamic_array<Tracked> t;
    t.emplace_back(7);
    // One element fills the first block, so this call grows too. Moving the old elements before
    // building the new one would store -2 instead of 7.
    t.emplace_back(t.back());
    t.emplace_back(t.front());
    EXPECT_EQ(Values(t), (std::vector<int>{7, 7, 7}));
}

TEST_F(DynamicArrayTest, ResizeValueInitialisesAndDestroysTheTail)
{
    dynamic_array<int> a;
    a.push_back(5);
    a.resize(4);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 0, 0, 0}));
    // The fill value applies only to the two added elements; the zeros already present stay.
    a.resize(6, 9);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 0, 0, 0, 9, 9}));
    a.resize(2);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 0}));

    // (count, value) is not mistaken for an iterator pair.
    dynamic_array<int> filled(3, 7);
    EXPECT_EQ(Values(filled), (std::vector<int>{7, 7, 7}));
    // Here the second argument is the label, not a fill value, so the two elements are zero.
    dynamic_array<int> labelled(2, kMemString);
    EXPECT_EQ(Values(labelled), (std::vector<int>{0, 0}));
    EXPECT_EQ(labelled.get_memory_label(), kMemString);

    dynamic_array<Tracked> t(3);
    EXPECT_EQ(Tracked::s_Live, 3);
    t.resize(1);
    EXPECT_EQ(Tracked::s_Live, 1);
    // Resizing with a value that lives in the array itself while the storage moves.
    t[0].value = 4;
    // Growth moves t[0] away, so the value has to be taken first; otherwise the 19 new elements
    // would read -2 or freed memory.
    t.resize(20, t[0]);
    EXPECT_EQ(Values(t), std::vector<int>(20, 4));
}

TEST_F(DynamicArrayTest, ReserveClearAndShrinkKeepOrReleaseStorage)
{
    dynamic_array<Tracked> a;
    a.reserve(10);
    EXPECT_EQ(a.capacity(), 10u);
    // Reserving obtains raw storage without constructing elements.
    EXPECT_EQ(Tracked::s_Live, 0);
    for (int i = 0; i < 5; ++i)
        a.emplace_back(i);
    const Tracked* storage = a.data();
    a.reserve(3);
    // A request below the current capacity does nothing, so pointers into the array stay valid.
    EXPECT_EQ(a.data(), storage);
    a.clear();
    // Clearing destroys the elements but keeps the block for reuse.
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(Tracked::s_Live, 0);
    a.emplace_back(1);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 1u);
    EXPECT_EQ(Values(a), (std::vector<int>{1}));
}

TEST_F(DynamicArrayTest, EraseTable)
{
    struct Case
    {
        size_t first, last;
        std::vector<int> expected;
    };
    // Ranges are half-open: {1, 3} removes elements 1 and 2 and leaves 0, 3, 4. {4, 5} takes just
    // the tail, {0, 5} empties the array, and {2, 2} must change nothing.
    const Case cases[] = {
        {0, 1, {1, 2, 3, 4}}, {4, 5, {0, 1, 2, 3}}, {1, 3, {0, 3, 4}}, {0, 5, {}}, {2, 2, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        dynamic_array<Tracked> a;
        for (int i = 0; i < 5; ++i)
            a.emplace_back(i);
        Tracked* result = a.erase(a.begin() + c.first, a.begin() + c.last);
        // The result points at the element that followed the erased range, or at the end when the
        // tail was removed. Comparing with begin() is done after the call.
        EXPECT_EQ(result, a.begin() + c.first);
        EXPECT_EQ(Values(a), c.expected);
        // The expected values are plain integers, so the elements left in the array are the only
        // ones counted.
        EXPECT_EQ(Tracked::s_Live, int(c.expected.size()));
    }
}

TEST_F(DynamicArrayTest, InsertTable)
{
    struct Case
    {
        size_t position;
        std::vector<int> inserted;
        std::vector<int> expected;
    };
    // The rows cover the front, the middle, the end and an empty range. The last one puts five
    // elements before a tail of three, so new elements land both on slots that held elements and
    // on raw storage.
    const Case cases[] = {
        {0, {9}, {9, 0, 1, 2}}, {3, {9}, {0, 1, 2, 9}}, {1, {7, 8}, {0, 7, 8, 1, 2}},
        {2, {}, {0, 1, 2}}, {0, {5, 6, 7, 8, 9}, {5, 6, 7, 8, 9, 0, 1, 2}},
    };
    // Reserving 16 leaves room for the longest result, 8 elements, so that pass shifts the tail in
    // place instead of moving to a new block.
    for (bool roomy : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "position " << c.position << (roomy ? " with room" : " growing"));
            dynamic_array<Tracked> a;
            if (roomy)
                a.reserve(16);
            for (int i = 0; i < 3; ++i)
                a.emplace_back(i);
            std::vector<Tracked> source(c.inserted.begin(), c.inserted.end());
            // The returned pointer must refer to the storage after the call, because the old
            // begin() may be gone.
            Tracked* at = a.insert(a.begin() + c.position, source.begin(), source.end());
            EXPECT_EQ(at, a.begin() + c.position);
            EXPECT_EQ(Values(a), c.expected);
            // Rows with one element also go through the single-value overload, here with a
            // temporary that may be moved from.
            if (c.inserted.size() == 1)
            {
                dynamic_array<Tracked> b;
                if (roomy)
                    b.reserve(16);
                for (int i = 0; i < 3; ++i)
                    b.emplace_back(i);
                b.insert(b.begin() + c.position, Tracked(c.inserted[0]));
                EXPECT_EQ(Values(b), c.expected);
            }
        }
    }
}

TEST_F(DynamicArrayTest, InsertOfItsOwnElementsIsSafe)
{
    for (bool roomy : {false, true})
    {
        SCOPED_TRACE(roomy ? "with room" : "growing");
        dynamic_array<std::string> a;
        if (roomy)
            a.reserve(32);
        for (const char* s : {"alpha-long-enough-for-the-heap", "beta-long-enough-for-the-heap", "gamma"})
            a.push_back(s);
        // The source range lies in the very elements that are shifted. Opening the gap first and
        // then reading the old positions would copy the wrong strings or moved-from ones.
        a.insert(a.begin(), a.begin() + 1, a.end());
        EXPECT_EQ(a, (dynamic_array<std::string>{"beta-long-enough-for-the-heap", "gamma",
                                                  "alpha-long-enough-for-the-heap", "beta-long-enough-for-the-heap",
                                                  "gamma"}));
        // The array becomes beta, gamma, gamma, gamma, alpha, beta, gamma: slots 1 and 2 are new,
        // and slot 3 is the gamma that stood at 1.
        a.insert(a.begin() + 1, 2, a.back());
        EXPECT_EQ(a[1], "gamma");
        EXPECT_EQ(a[2], "gamma");
        EXPECT_EQ(a[3], "gamma");
        a.insert(a.end(), a.front());
        EXPECT_EQ(a.back(), "beta-long-enough-for-the-heap");
        EXPECT_EQ(a.size(), 8u);
    }
}

TEST_F(DynamicArrayTest, AssignReplacesContentsIncludingFromItself)
{
    dynamic_array<Tracked> a;
    for (int i = 0; i < 4; ++i)
        a.emplace_back(i);
    // Source slots 1 and 2 overlap target slots 0 and 1, so the elements have to be copied front
    // to back or by way of a temporary.
    a.assign(a.begin() + 1, a.begin() + 3); // shrinking, from itself
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
    EXPECT_EQ(Tracked::s_Live, 2);
    std::vector<Tracked> more{Tracked(5), Tracked(6), Tracked(7), Tracked(8), Tracked(9)};
    a.assign(more.begin(), more.end()); // growing past the capacity
    EXPECT_EQ(Values(a), (std::vector<int>{5, 6, 7, 8, 9}));
    // The value is the last of five elements and is destroyed when the array shrinks to three.
    // Clearing first and filling afterwards would read a dead element.
    a.assign(3, a[4]);
    EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 9}));
    a = {Tracked(1)};
    EXPECT_EQ(Values(a), (std::vector<int>{1}));
}

TEST_F(DynamicArrayTest, CopyMoveAndSwapCarryTheStorageLabel)
{
    dynamic_array<Tracked> a(kMemBaseObject);
    a.emplace_back(1);
    a.emplace_back(2);

    dynamic_array<Tracked> copy(a);
    EXPECT_EQ(copy.get_memory_label(), kMemBaseObject);
    EXPECT_NE(copy.data(), a.data());
    EXPECT_EQ(Values(copy), Values(a));

    dynamic_array<Tracked> assigned(kMemString);
    assigned = a;
    // Copy construction takes the label of the source, but copy assignment keeps the label the
    // target already has.
    EXPECT_EQ(assigned.get_memory_label(), kMemString); // copied into its own storage
    EXPECT_EQ(Values(assigned), Values(a));

    const Tracked* storage = a.data();
    dynamic_array<Tracked> moved(std::move(a));
    // The same pointer shows that the block changed hands and no element was moved one by one.
    EXPECT_EQ(moved.data(), storage);
    EXPECT_EQ(moved.get_memory_label(), kMemBaseObject);
    EXPECT_TRUE(a.empty());
    // The source must give up its block completely, or both arrays would free it.
    EXPECT_EQ(a.capacity(), 0u);

    dynamic_array<Tracked> other(kMemTypeTree);
    other.emplace_back(3);
    moved.swap(other);
    // Labels travel with the blocks in a swap, since a block has to be freed under the label it
    // was allocated with.
    EXPECT_EQ(moved.get_memory_label(), kMemTypeTree);
    EXPECT_EQ(other.get_memory_label(), kMemBaseObject);
    EXPECT_EQ(Values(moved), (std::vector<int>{3}));
    EXPECT_EQ(Values(other), (std::vector<int>{1, 2}));

    assigned = std::move(other);
    // Unlike copy assignment, move assignment takes over the block and so its label as well.
    EXPECT_EQ(assigned.get_memory_label(), kMemBaseObject);
    EXPECT_EQ(Values(assigned), (std::vector<int>{1, 2}));
}

TEST_F(DynamicArrayTest, HoldsMoveOnlyTypes)
{
    // unique_ptr cannot be copied, so this test compiles only while growth, erase, insert and
    // emplace get by with moves.
    dynamic_array<std::unique_ptr<int>> a;
    for (int i = 0; i < 10; ++i)
        a.push_back(std::make_unique<int>(i));
    a.erase(a.begin() + 2);
    a.insert(a.begin(), std::make_unique<int>(42));
    // The raw pointer is passed on to the explicit constructor of unique_ptr, which builds the
    // element from it.
    a.emplace(a.begin() + 1, new int(43));
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(*a[0], 42);
    EXPECT_EQ(*a[1], 43);
    EXPECT_EQ(*a[2], 0);
    // Erasing index 2 leaves 0, 1, 3, 4 and so on; the two insertions at the front push the 3 from
    // index 2 to index 4.
    EXPECT_EQ(*a[4], 3);
    a.pop_back();
    EXPECT_EQ(*a.back(), 8);
}

TEST_F(DynamicArrayTest, OverAlignedElementsGetAlignedStorage)
{
    struct alignas(64) Wide
    {
        float v[16];
    };
    dynamic_array<Wide> a;
    for (int i = 0; i < 5; ++i)
    {
        a.push_back(Wide{});
        // Checked after each push because growth brings new blocks, and one block could be aligned
        // by chance.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u);
    }
}
} // namespace

#include "Tests/TestSupport/LabelAllocations.h"

namespace
{
TEST(DynamicArrayLabels, StorageIsAllocatedAndFreedUnderTheArraysLabel)
{
    MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS();
    LabelAllocations::InitializeAllocators();
    // If both labels shared a heap, a block freed under the wrong label could go unnoticed.
    ASSERT_NE(GetMemoryManager().GetAllocator(kMemBaseObject), GetMemoryManager().GetAllocator(kMemDefault));
    const int objects = LabelAllocations::LiveBlocks(kMemBaseObject);
    {
        dynamic_array<int> a(kMemBaseObject);
        for (int i = 0; i < 100; ++i)
            a.push_back(i); // growth frees each old block under the same label
        // A hundred pushes pass through several blocks, but just the current one may still be
        // live.
        EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects + 1);
        dynamic_array<int> b(std::move(a));
        EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects + 1);
        dynamic_array<int> c(kMemDefault);
        c.push_back(1);
        c.swap(b); // c now frees the BaseObject block, b the Default one
    }
    EXPECT_EQ(LabelAllocations::LiveBlocks(kMemBaseObject), objects);
}
} // namespace

#include <random>

namespace
{
TEST(DynamicArrayModel, RandomOperationsMatchStdVector)
{
    // Heap-backed strings make a misplaced move, a double destruction or a stale read visible.
    auto text = [](unsigned n) { return "element-" + std::to_string(n) + std::string(n % 40, '*'); };
    // Fixed seeds give the same sequence on each run, so a reported seed and step can be replayed.
    for (uint32_t seed : {7u, 8u, 9u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        dynamic_array<std::string> mine;
        std::vector<std::string> model;
        for (int step = 0; step < 3000; ++step)
        {
            const size_t size = model.size();
            // Runs from 0 to size inclusive, so insertion at the end is drawn as well.
            const size_t at = size ? rng() % (size + 1) : 0;
            switch (rng() % 9)
            {
            case 0:
            case 1:
            {
                std::string s = text(rng());
                mine.push_back(s);
                model.push_back(s);
                break;
            }
            case 2:
                if (size)
                {
                    const size_t from = rng() % size;
                    // The argument refers into the array itself, which covers the case where this
                    // push also moves the storage.
                    mine.push_back(mine[from]);
                    model.push_back(model[from]);
                }
                break;
            case 3:
            {
                std::string s = text(rng());
                mine.insert(mine.begin() + at, s);
                model.insert(model.begin() + at, s);
                break;
            }
            case 4:
                if (size)
                {
                    const size_t first = rng() % size;
                    // May equal first, giving an empty range, or size, reaching the end: with size
                    // 10 and first 7 it is 7 to 10.
                    const size_t last = first + rng() % (size - first + 1);
                    const size_t where = rng() % (size + 1);
                    // std::vector does not allow inserting a range of its own elements, so the
                    // model works from a copy while the array under test gets its own iterators.
                    std::vector<std::string> copy(model.begin() + first, model.begin() + last);
                    mine.insert(mine.begin() + where, mine.begin() + first, mine.begin() + last);
                    model.insert(model.begin() + where, copy.begin(), copy.end());
                }
                break;
            case 5:
                if (size)
                {
                    const size_t first = rng() % size;
                    // The cap of 5 on the modulus limits an erase to four elements, so arrays are
                    // not emptied too quickly.
                    const size_t last = first + rng() % std::min<size_t>(size - first + 1, 5);
                    mine.erase(mine.begin() + first, mine.begin() + last);
                    model.erase(model.begin() + first, model.begin() + last);
                }
                break;
            case 6:
            {
                // Brings the length back to 0 to 63, which checks the growth caused by
                // self-insertion, as that can double the array in one step.
                const size_t n = rng() % 64;
                mine.resize(n);
                model.resize(n);
                break;
            }
            case 7:
                // Only about one draw in four goes ahead. As first is below size, at least one
                // element remains afterwards.
                if (size && rng() % 4 == 0)
                {
                    const size_t first = rng() % size;
                    std::vector<std::string> copy(model.begin() + first, model.end());
                    mine.assign(mine.begin() + first, mine.end());
                    model.assign(copy.begin(), copy.end());
                }
                break;
            case 8:
                if (size)
                {
                    mine.pop_back();
                    model.pop_back();
                }
                break;
            }
            // A fatal check stops at the first difference; later steps take their indices from the
            // model and could run past a shorter array.
            ASSERT_EQ(mine.size(), model.size()) << "step " << step;
            ASSERT_GE(mine.capacity(), mine.size());
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(mine[i], model[i]) << "step " << step << " index " << i;
        }
    }
}
} // namespace
