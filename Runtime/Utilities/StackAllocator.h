// Per-thread allocator for temporary memory: a fixed block handed out from the bottom up, each block
// released once everything above it is released. Requests that do not fit are served from the heap
// under label TempOverflow and stay linked into the stack. Used only by the thread it is bound to.
#pragma once

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/Mutex.h"

#include <atomic>

class StackAllocator : public BaseAllocator
{
public:
    // Header before every block address p, for 64-bit pointers (24 bytes):
    //   p - 24 .. p - 17  requested size * 2, plus 1 when freed but not yet released
    //   p - 16 .. p - 9   the block below it on the stack (null for the first)
    //   p - 8  .. p - 1   the start of the block's room (inside the fixed block, or its heap block)
    static constexpr size_t kHeaderBytes = 24;
    // Blocks another thread may hand back before the owner next runs (see FreeFromOtherThread).
    static constexpr int kMaxRemoteFrees = 64;

    StackAllocator(size_t blockSize, const char* name);
    // Releases every block still on the stack (overflow rooms go back to the heap), then the block.
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t BlockSize(const void* block) const override;

    // Header area before the payload: (a + 23) rounded down to a multiple of a (32 for a = 16).
    static size_t HeaderArea(size_t alignment) { return (alignment + kHeaderBytes - 1) & ~(alignment - 1); }

    // Whether p lies inside the fixed block. Reads only fields fixed at construction, so any thread
    // may ask.
    bool InFixedBlock(const void* pointer) const
    {
        const char* address = static_cast<const char*>(pointer);
        return address >= m_Block && address < m_Block + m_BlockSize;
    }
    // Hands a block of this stack back from another thread: it is queued and released by the owner
    // at its next allocation or free, since the owner's stack takes no lock. Answers false (and the
    // block stays live) when the queue is full.
    bool FreeFromOtherThread(void* block);

    void* Top() const { return m_Top; }
    const char* GetBlock() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    struct Header
    {
        size_t sizeWord;
        void* previous;
        void* room;
    };
    static_assert(sizeof(Header) == kHeaderBytes, "stack block header layout");
    static size_t EffectiveAlignment(int alignment);
    static Header* HeaderOf(const void* block)
    {
        return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(block)) - kHeaderBytes);
    }
    void DrainRemoteFrees();
    void Release(void* block);

    char* m_Block;
    size_t m_BlockSize;
    void* m_Top; // most recent live or pending block; null when empty

    std::atomic<int> m_RemoteCount;
    Mutex m_RemoteMutex; // guards m_RemoteFrees
    void* m_RemoteFrees[kMaxRemoteFrees];
};
