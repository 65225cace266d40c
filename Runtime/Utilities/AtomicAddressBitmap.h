// The ownership bitmap of the heaps that every thread allocates from (the default heaps and the
// new/delete allocator): one bit per 16-byte granule of the 48-bit address space, set for the start
// of every live block, so an allocator can answer "is this one of my blocks" without touching the
// block. A radix tree: root bits 39..47, then 30..38, 21..29, 13..20, and leaves of 16 words of 32
// bits for bits 4..12. Set, cleared and tested without a lock. Nodes are created with
// compare-exchange and kept for the allocator's lifetime (about 1% of the address range the C
// library has handed out), since a node freed under a concurrent reader would be a use after free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class AtomicAddressBitmap
{
public:
    static constexpr int kAddressBits = 48;
    static constexpr int kGranuleBits = 4;
    static constexpr int kLeafBits = 9; // bits 4..12: 512 granules, 8 KB of address space
    static constexpr int kLevelCount = 4; // interior levels above the leaves

    AtomicAddressBitmap() : m_Root(nullptr), m_NodeBytes(0) {}
    ~AtomicAddressBitmap();
    AtomicAddressBitmap(const AtomicAddressBitmap&) = delete;
    AtomicAddressBitmap& operator=(const AtomicAddressBitmap&) = delete;

    // Answers false when a node cannot be had or p lies outside the 48-bit range.
    bool Set(const void* p);
    void Clear(const void* p);
    bool Test(const void* p) const;
    // Bytes of the nodes taken so far.
    size_t NodeBytes() const { return m_NodeBytes.load(std::memory_order_relaxed); }

private:
    struct Node;
    struct Leaf;
    // The leaf of p, created (with its path) when create is set; null when absent or out of memory.
    Leaf* FindLeaf(uintptr_t address, bool create) const;
    void FreeNode(void* node, int level);

    mutable std::atomic<Node*> m_Root;
    mutable std::atomic<size_t> m_NodeBytes;
};
