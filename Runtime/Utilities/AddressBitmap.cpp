/*
 * Keeps a set of block start addresses as single bits in a tree that grows and shrinks with its
 * contents. Set, Clear and Test split the pointer into a leaf, looked up by FindLeaf, and one bit
 * within it. Set builds the missing part of the path; Clear passes a leaf that has lost its last
 * bit to ReleaseLeaf, which prunes upwards. The live counts drive that pruning, so they must match
 * the linked children and set bits exactly. FindLeaf may update the remembered leaf even when
 * called from Test, so lookups need the owner's lock too.
 */
#include "Runtime/Utilities/AddressBitmap.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

namespace
{
// Index bits per interior level, root first; with the leaf's 9 bits and the granule's 4 they cover
// the 48-bit address.
constexpr int kLevelBits[AddressBitmap::kLevelCount] = {9, 9, 9, 8};
constexpr int kLevelShift[AddressBitmap::kLevelCount] = {39, 30, 21, 13};
static_assert(kLevelShift[3] == AddressBitmap::kGranuleBits + AddressBitmap::kLeafBits, "levels are contiguous");
static_assert(kLevelShift[0] + kLevelBits[0] == AddressBitmap::kAddressBits, "root covers the top bits");
constexpr int kMaxChildren = 1 << 9;

// For address 0x12345678, levels 0 and 1 give 0, level 2 gives 145 and level 3 gives 162.
inline size_t LevelIndex(uintptr_t address, int level)
{
    return (address >> kLevelShift[level]) & ((uintptr_t(1) << kLevelBits[level]) - 1);
}
} // namespace

// The array is declared at the widest level's size, but a level 3 node is allocated with only 256
// entries, so sizes must come from NodeBytes and not from sizeof(Node).
struct AddressBitmap::Node
{
    uint32_t count; // live children
    void* children[kMaxChildren];
};

struct AddressBitmap::Leaf
{
    uint32_t count; // live blocks
    uint32_t words[16];
};
static_assert(sizeof(uint32_t) * 8 * 16 == (1 << AddressBitmap::kLeafBits), "a leaf holds one bit per granule");

namespace
{
constexpr int kLeafShift = AddressBitmap::kGranuleBits + AddressBitmap::kLeafBits;

// Address 0x12345678 gives granule 359, which the callers split into word 11 and bit 7.
inline size_t GranuleIndex(uintptr_t address)
{
    return (address >> AddressBitmap::kGranuleBits) & ((1u << AddressBitmap::kLeafBits) - 1);
}
} // namespace

size_t AddressBitmap::NodeBytes(int level)
{
    return offsetof(Node, children) + sizeof(void*) * (size_t(1) << kLevelBits[level]);
}

size_t AddressBitmap::LeafBytes()
{
    return sizeof(Leaf);
}

AddressBitmap::~AddressBitmap()
{
    if (m_Root != nullptr)
        FreeNode(m_Root, 0);
    m_Root = nullptr;
    m_CachedLeaf = nullptr;
}

void AddressBitmap::FreeNode(void* node, int level)
{
    if (level < kLevelCount)
    {
        Node* interior = static_cast<Node*>(node);
        size_t children = size_t(1) << kLevelBits[level];
        for (size_t i = 0; i < children; ++i)
            if (interior->children[i] != nullptr)
                FreeNode(interior->children[i], level + 1);
    }
    LowLevelAllocator::Free(node);
}

AddressBitmap::Leaf* AddressBitmap::FindLeaf(uintptr_t address) const
{
    // Addresses in one 8 KB span share a prefix and therefore a leaf. The null test is needed
    // because the initial prefix 0 also matches real low addresses.
    if (m_CachedLeaf != nullptr && (address >> kLeafShift) == m_CachedPrefix)
        return m_CachedLeaf;
    const void* node = m_Root;
#pragma GCC unroll 4
    for (int level = 0; level < kLevelCount; ++level)
    {
        if (node == nullptr)
            return nullptr;
        node = static_cast<const Node*>(node)->children[LevelIndex(address, level)];
    }
    // A failed lookup leaves the earlier entry in place, which still names a linked leaf.
    if (node != nullptr)
    {
        m_CachedPrefix = address >> kLeafShift;
        m_CachedLeaf = static_cast<Leaf*>(const_cast<void*>(node));
    }
    return static_cast<Leaf*>(const_cast<void*>(node));
}

bool AddressBitmap::Set(const void* p, size_t* nodeBytes)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0)
        return false;

    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr)
    {
        // Find where the path stops, then take every missing node before linking any, so that a
        // failure leaves the tree unchanged.
        void** slot = reinterpret_cast<void**>(&m_Root);
        Node* parent = nullptr;
        int firstNew = 0;
        // Ends with slot at the empty link and firstNew as the level to create there: 0 for an
        // empty tree, 4 when only the leaf is missing.
        while (firstNew < kLevelCount && *slot != nullptr)
        {
            parent = static_cast<Node*>(*slot);
            slot = &parent->children[LevelIndex(address, firstNew)];
            ++firstNew;
        }
        void* fresh[kLevelCount + 1] = {};
        for (int level = firstNew; level <= kLevelCount; ++level)
        {
            size_t bytes = level < kLevelCount ? NodeBytes(level) : LeafBytes();
            fresh[level] = LowLevelAllocator::Calloc(1, bytes);
            if (fresh[level] == nullptr)
            {
                for (int undo = firstNew; undo < level; ++undo)
                    LowLevelAllocator::Free(fresh[undo]);
                return false;
            }
            *nodeBytes += bytes;
        }
        for (int level = firstNew; level <= kLevelCount; ++level)
        {
            *slot = fresh[level];
            // A new root has no parent to count it. Fresh nodes start at count 0 from Calloc and
            // gain one for the child linked in the next round.
            if (parent != nullptr)
                ++parent->count;
            if (level < kLevelCount)
            {
                parent = static_cast<Node*>(fresh[level]);
                slot = &parent->children[LevelIndex(address, level)];
            }
        }
        leaf = static_cast<Leaf*>(fresh[kLevelCount]);
        m_CachedPrefix = address >> kLeafShift;
        m_CachedLeaf = leaf;
    }

    size_t granule = GranuleIndex(address);
    uint32_t bit = 1u << (granule & 31);
    // Setting a bit twice must not raise the count, or the leaf would never get back to zero and
    // be freed.
    if ((leaf->words[granule >> 5] & bit) == 0)
    {
        leaf->words[granule >> 5] |= bit;
        ++leaf->count;
    }
    return true;
}

void AddressBitmap::ReleaseLeaf(uintptr_t address, size_t* nodeBytes)
{
    void** slots[kLevelCount + 1];
    void* path[kLevelCount + 1];
    slots[0] = reinterpret_cast<void**>(&m_Root);
    for (int level = 0; level <= kLevelCount; ++level)
    {
        path[level] = *slots[level];
        // Nodes hold no parent pointers, so the links are recorded on the way down for the walk
        // back up. The whole path must exist.
        if (level < kLevelCount)
            slots[level + 1] = &static_cast<Node*>(path[level])->children[LevelIndex(address, level)];
    }
    // Without this, the next FindLeaf in the same 8 KB span would return freed memory.
    if (m_CachedLeaf == path[kLevelCount])
        m_CachedLeaf = nullptr;
    // Free the leaf, then every interior node that has no child left, clearing each parent's entry.
    for (int level = kLevelCount; level >= 0; --level)
    {
        *nodeBytes += level < kLevelCount ? NodeBytes(level) : LeafBytes();
        LowLevelAllocator::Free(path[level]);
        *slots[level] = nullptr;
        if (level == 0)
            break;
        Node* parent = static_cast<Node*>(path[level - 1]);
        // A parent with children left stays, and so do its ancestors, whose own child counts have
        // not changed.
        if (--parent->count != 0)
            break;
    }
}

void AddressBitmap::Clear(const void* p, size_t* nodeBytes)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0)
        return;
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr)
        return;
    size_t granule = GranuleIndex(address);
    uint32_t bit = 1u << (granule & 31);
    // A bit that is already clear must not lower the count, which would release the leaf while
    // other blocks still use it.
    if ((leaf->words[granule >> 5] & bit) == 0)
        return;
    leaf->words[granule >> 5] &= ~bit;
    if (--leaf->count == 0)
        ReleaseLeaf(address, nodeBytes);
}

bool AddressBitmap::Test(const void* p) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // An address inside a granule would read the bit of the granule's start: 0x1008 shares a
    // granule with 0x1000, so it is refused here.
    if ((address >> kAddressBits) != 0 || (address & ((1u << kGranuleBits) - 1)) != 0)
        return false;
    const Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr)
        return false;
    size_t granule = GranuleIndex(address);
    return (leaf->words[granule >> 5] >> (granule & 31)) & 1u;
}
