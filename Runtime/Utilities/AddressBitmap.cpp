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

inline size_t LevelIndex(uintptr_t address, int level)
{
    return (address >> kLevelShift[level]) & ((uintptr_t(1) << kLevelBits[level]) - 1);
}
} // namespace

struct AddressBitmap::Node
{
    uint32_t count; // live blocks below this node
    void* children[kMaxChildren];
};

struct AddressBitmap::Leaf
{
    uint32_t count;
    uint32_t words[16];
};
static_assert(sizeof(uint32_t) * 8 * 16 == (1 << AddressBitmap::kLeafBits), "a leaf holds one bit per granule");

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

bool AddressBitmap::Set(const void* p, size_t* nodeBytes)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0)
        return false;

    // Take every missing node first, so that a failure leaves the tree unchanged.
    void** slot = reinterpret_cast<void**>(&m_Root);
    void* path[kLevelCount + 1];
    int firstNew = -1;
    for (int level = 0; level <= kLevelCount; ++level)
    {
        if (*slot == nullptr)
        {
            firstNew = level;
            break;
        }
        path[level] = *slot;
        if (level < kLevelCount)
            slot = &static_cast<Node*>(path[level])->children[LevelIndex(address, level)];
    }
    if (firstNew >= 0)
    {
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
            path[level] = fresh[level];
            if (level < kLevelCount)
                slot = &static_cast<Node*>(path[level])->children[LevelIndex(address, level)];
        }
    }

    for (int level = 0; level < kLevelCount; ++level)
        ++static_cast<Node*>(path[level])->count;
    Leaf* leaf = static_cast<Leaf*>(path[kLevelCount]);
    ++leaf->count;
    size_t granule = (address >> kGranuleBits) & ((1u << kLeafBits) - 1);
    leaf->words[granule >> 5] |= 1u << (granule & 31);
    return true;
}

void AddressBitmap::Clear(const void* p, size_t* nodeBytes)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0 || m_Root == nullptr)
        return;
    void** slots[kLevelCount + 1];
    void* path[kLevelCount + 1];
    slots[0] = reinterpret_cast<void**>(&m_Root);
    for (int level = 0; level <= kLevelCount; ++level)
    {
        path[level] = *slots[level];
        if (path[level] == nullptr)
            return;
        if (level < kLevelCount)
            slots[level + 1] = &static_cast<Node*>(path[level])->children[LevelIndex(address, level)];
    }
    Leaf* leaf = static_cast<Leaf*>(path[kLevelCount]);
    size_t granule = (address >> kGranuleBits) & ((1u << kLeafBits) - 1);
    uint32_t bit = 1u << (granule & 31);
    if ((leaf->words[granule >> 5] & bit) == 0)
        return;
    leaf->words[granule >> 5] &= ~bit;

    // Walk back up, freeing every node whose count drops to 0 and clearing its parent's entry.
    for (int level = kLevelCount; level >= 0; --level)
    {
        uint32_t& count = level == kLevelCount ? static_cast<Leaf*>(path[level])->count
                                               : static_cast<Node*>(path[level])->count;
        --count;
        if (count == 0)
        {
            *nodeBytes += level < kLevelCount ? NodeBytes(level) : LeafBytes();
            LowLevelAllocator::Free(path[level]);
            *slots[level] = nullptr;
        }
    }
}

bool AddressBitmap::Test(const void* p) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0 || (address & ((1u << kGranuleBits) - 1)) != 0)
        return false;
    const void* node = m_Root;
    for (int level = 0; level < kLevelCount && node != nullptr; ++level)
        node = static_cast<const Node*>(node)->children[LevelIndex(address, level)];
    if (node == nullptr)
        return false;
    const Leaf* leaf = static_cast<const Leaf*>(node);
    size_t granule = (address >> kGranuleBits) & ((1u << kLeafBits) - 1);
    return (leaf->words[granule >> 5] >> (granule & 31)) & 1u;
}
