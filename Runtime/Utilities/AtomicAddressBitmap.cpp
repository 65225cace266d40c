/*
 * Records block start addresses as bits in a shared tree that threads update and query without a
 * lock. Set, Clear and Test locate a leaf through FindLeaf, then act on one of its words with a
 * single atomic operation. Only Set asks for missing nodes to be created. Linked nodes stay until
 * the destructor runs, so a pointer read from the tree remains valid for the life of the map.
 */
#include "Runtime/Utilities/AtomicAddressBitmap.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

namespace
{
// Root bits 39..47, then 30..38, 21..29, 13..20; leaves hold bits 4..12.
constexpr int kLevelCount = AtomicAddressBitmap::kLevelCount;
constexpr int kLevelBits[kLevelCount] = {9, 9, 9, 8};
constexpr int kLevelShift[kLevelCount] = {39, 30, 21, 13};
static_assert(kLevelShift[3] == AtomicAddressBitmap::kGranuleBits + AtomicAddressBitmap::kLeafBits,
              "levels are contiguous");
static_assert(kLevelShift[0] + kLevelBits[0] == AtomicAddressBitmap::kAddressBits, "root covers the top bits");
constexpr int kMaxChildren = 1 << 9;

inline size_t LevelIndex(uintptr_t address, int level)
{
    return (address >> kLevelShift[level]) & ((uintptr_t(1) << kLevelBits[level]) - 1);
}

inline size_t GranuleIndex(uintptr_t address)
{
    return (address >> AtomicAddressBitmap::kGranuleBits) & ((1u << AtomicAddressBitmap::kLeafBits) - 1);
}
} // namespace

// Carries no child count, since nodes are not pruned. A level 3 node is allocated with only 256
// entries, so the rest of the array must not be touched.
struct AtomicAddressBitmap::Node
{
    std::atomic<void*> children[kMaxChildren];
};

struct AtomicAddressBitmap::Leaf
{
    std::atomic<uint32_t> words[16];
};
static_assert(std::atomic<void*>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "the bitmap relies on lock-free words");

// No other thread may still be using the map, as nothing here waits for readers or writers.
AtomicAddressBitmap::~AtomicAddressBitmap()
{
    if (Node* root = m_Root.load(std::memory_order_acquire))
        FreeNode(root, 0);
}

void AtomicAddressBitmap::FreeNode(void* node, int level)
{
    if (level < kLevelCount)
    {
        Node* interior = static_cast<Node*>(node);
        for (int i = 0; i < (1 << kLevelBits[level]); ++i)
            if (void* child = interior->children[i].load(std::memory_order_acquire))
                FreeNode(child, level + 1);
    }
    LowLevelAllocator::Free(node);
}

AtomicAddressBitmap::Leaf* AtomicAddressBitmap::FindLeaf(uintptr_t address, bool create) const
{
    static_assert(sizeof(Leaf) == 64, "a leaf is one cache line");
    // Zero-filled memory is a valid empty node: null children and clear words.
    std::atomic<void*>* slot = reinterpret_cast<std::atomic<void*>*>(&m_Root);
    static_assert(sizeof(std::atomic<void*>) == sizeof(std::atomic<Node*>), "root slot doubles as a child slot");
    for (int level = 0; level <= kLevelCount; ++level)
    {
        // Acquire pairs with the release in the exchange that linked the node, so its zeroed
        // contents are visible before it is followed.
        void* node = slot->load(std::memory_order_acquire);
        if (node == nullptr)
        {
            if (!create)
                return nullptr;
            size_t bytes = level < kLevelCount ? sizeof(std::atomic<void*>) * (size_t(1) << kLevelBits[level])
                                               : sizeof(Leaf);
            void* fresh = LowLevelAllocator::Calloc(1, bytes);
            // Nodes already linked higher up stay in the tree and serve a later call.
            if (fresh == nullptr)
                return nullptr;
            // On failure the exchange stores the winner's pointer in node, so the descent
            // continues through that node, and only the winner adds to m_NodeBytes.
            if (slot->compare_exchange_strong(node, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                node = fresh;
                m_NodeBytes.fetch_add(bytes, std::memory_order_relaxed);
            }
            else
            {
                LowLevelAllocator::Free(fresh); // another thread linked its node first
            }
        }
        if (level == kLevelCount)
            return static_cast<Leaf*>(node);
        slot = &static_cast<Node*>(node)->children[LevelIndex(address, level)];
    }
    return nullptr;
}

bool AtomicAddressBitmap::Set(const void* p)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> AtomicAddressBitmap::kAddressBits) != 0)
        return false;
    Leaf* leaf = FindLeaf(address, true);
    if (leaf == nullptr)
        return false;
    size_t granule = GranuleIndex(address);
    // The atomic OR preserves bits that other threads change in the same word. Its release pairs
    // with the acquire load in Test, so a thread that sees this bit also sees what was written
    // before Set.
    leaf->words[granule >> 5].fetch_or(1u << (granule & 31), std::memory_order_release);
    return true;
}

void AtomicAddressBitmap::Clear(const void* p)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> AtomicAddressBitmap::kAddressBits) != 0)
        return;
    Leaf* leaf = FindLeaf(address, false);
    if (leaf == nullptr)
        return;
    size_t granule = GranuleIndex(address);
    // The leaf stays linked even when its words are all zero, because another thread may hold a
    // pointer to it.
    leaf->words[granule >> 5].fetch_and(~(1u << (granule & 31)), std::memory_order_release);
}

bool AtomicAddressBitmap::Test(const void* p) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // Addresses off the 16-byte grid are refused, as they would otherwise read the bit of the
    // granule they fall in.
    if ((address >> AtomicAddressBitmap::kAddressBits) != 0 || (address & 15) != 0)
        return false;
    Leaf* leaf = FindLeaf(address, false);
    if (leaf == nullptr)
        return false;
    size_t granule = GranuleIndex(address);
    return (leaf->words[granule >> 5].load(std::memory_order_acquire) >> (granule & 31)) & 1u;
}
