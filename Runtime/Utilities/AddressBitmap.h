// One bit per 16-byte address granule, set for the start of every live block, so an allocator can
// answer "is this one of my blocks" without touching the block. A radix tree over 48-bit user-space
// addresses: root bits 39..47, then 30..38, 21..29, 13..20, and leaves of 16 words of 32 bits for
// bits 4..12. Nodes come zero-filled from the raw layer and are freed as soon as they empty: a
// leaf counts its live blocks, an interior node its live children. The leaf used last is
// remembered, since consecutive blocks mostly share one. Not thread-safe: the owner locks around it.
#pragma once

#include <cstddef>
#include <cstdint>

class AddressBitmap
{
public:
    static constexpr int kAddressBits = 48;
    static constexpr int kGranuleBits = 4;
    static constexpr int kLeafBits = 9; // bits 4..12: 512 granules, 8 KB of address space
    static constexpr int kLevelCount = 4;

    AddressBitmap() : m_Root(nullptr), m_CachedPrefix(0), m_CachedLeaf(nullptr) {}
    // Frees every node; the bits of blocks still live are lost.
    ~AddressBitmap();
    AddressBitmap(const AddressBitmap&) = delete;
    AddressBitmap& operator=(const AddressBitmap&) = delete;

    // Sets the bit of p. Answers false (and changes nothing) when a node cannot be had or p lies
    // outside the 48-bit range. *nodeBytes grows by the bytes of nodes taken.
    bool Set(const void* p, size_t* nodeBytes);
    // Clears the bit of p (which must be set); *nodeBytes grows by the bytes of nodes freed.
    void Clear(const void* p, size_t* nodeBytes);
    bool Test(const void* p) const;
    bool IsEmpty() const { return m_Root == nullptr; }

    // Bytes of one interior node of the given level and of a leaf.
    static size_t NodeBytes(int level);
    static size_t LeafBytes();

private:
    struct Node;
    struct Leaf;
    void FreeNode(void* node, int level);
    Leaf* FindLeaf(uintptr_t address) const;
    void ReleaseLeaf(uintptr_t address, size_t* nodeBytes);

    Node* m_Root; // null when no bit is set
    // The leaf of the last address looked up (address >> 13), null when none is remembered.
    mutable uintptr_t m_CachedPrefix;
    mutable Leaf* m_CachedLeaf;
};
