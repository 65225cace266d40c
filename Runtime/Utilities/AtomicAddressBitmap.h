// The ownership bitmap of the new/delete allocator, which every thread's operator new passes: one
// bit per 16-byte granule of the 48-bit address space, with the levels of AddressBitmap, but set,
// cleared and tested without a lock. Nodes are created with compare-exchange and kept for the
// allocator's lifetime (about 1% of the address range the C library has handed out), since a node
// freed under a concurrent reader would be a use after free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class AtomicAddressBitmap
{
public:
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
