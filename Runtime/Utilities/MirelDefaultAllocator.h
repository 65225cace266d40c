// General-purpose heap ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"): raw
// blocks from the raw layer with a block header, and an address bitmap that answers ownership.
#pragma once

#include "Runtime/Utilities/AddressBitmap.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/BlockHeader.h"
#include "Runtime/Utilities/Mutex.h"

#include <algorithm>
#include <cstring>

// LLAlloc is the raw layer (LowLevelAllocator in the engine; tests substitute one that can fail).
template <class LLAlloc>
class MirelDefaultAllocator : public BaseAllocator
{
public:
    explicit MirelDefaultAllocator(const char* name);
    // Blocks still live are not freed.
    ~MirelDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t BlockSize(const void* block) const override;
    void* ExtraHeaderOf(void* block) override { return block; }

private:
    bool RegisterBlock(void* block, size_t size, size_t alignment);
    void UnregisterBlock(void* block, size_t size, size_t alignment);

    AddressBitmap m_Bitmap;
    Mutex m_Mutex; // guards the bitmap and the statistics
};

// Implementation (a template over the raw layer).

template <class LLAlloc>
inline MirelDefaultAllocator<LLAlloc>::MirelDefaultAllocator(const char* name) : BaseAllocator(name)
{
}

template <class LLAlloc>
inline MirelDefaultAllocator<LLAlloc>::~MirelDefaultAllocator()
{
}

template <class LLAlloc>
inline bool MirelDefaultAllocator<LLAlloc>::RegisterBlock(void* block, size_t size, size_t alignment)
{
    Mutex::AutoLock lock(m_Mutex);
    size_t nodeBytes = 0;
    if (!m_Bitmap.Set(block, &nodeBytes))
        return false;
    m_OverheadBytes += nodeBytes;
    CountIn(size, BlockHeader::Overhead(alignment));
    m_ReservedBytes += BlockHeader::RawSize(size, alignment);
    return true;
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::UnregisterBlock(void* block, size_t size, size_t alignment)
{
    Mutex::AutoLock lock(m_Mutex);
    size_t nodeBytes = 0;
    m_Bitmap.Clear(block, &nodeBytes);
    m_OverheadBytes -= nodeBytes;
    CountOut(size, BlockHeader::Overhead(alignment));
    m_ReservedBytes -= BlockHeader::RawSize(size, alignment);
}

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    size_t rawSize = BlockHeader::RawSize(size, static_cast<size_t>(alignment));
    if (rawSize == 0)
        return nullptr;
    void* raw = LLAlloc::Malloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* block = BlockHeader::Write(raw, size, static_cast<size_t>(alignment), m_Identifier);
    if (!RegisterBlock(block, size, static_cast<size_t>(alignment)))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    return block;
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    size_t size = BlockHeader::GetSize(block);
    size_t alignment = BlockHeader::GetAlignment(block);
    void* raw = BlockHeader::GetRaw(block);
    UnregisterBlock(block, size, alignment);
    LLAlloc::Free(raw);
}

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t newAlignment = static_cast<size_t>(alignment);
    size_t rawSize = BlockHeader::RawSize(size, newAlignment);
    if (rawSize == 0)
        return nullptr;
    size_t oldSize = BlockHeader::GetSize(block);
    size_t oldAlignment = BlockHeader::GetAlignment(block);
    size_t oldPad = BlockHeader::GetPad(block);
    void* oldRaw = BlockHeader::GetRaw(block);

    // The bit is cleared before the raw realloc, since the block may move; a failure puts it back.
    // The kept bytes must survive the raw realloc at their old offset, which can lie further in than
    // the new pad when the alignment shrinks.
    size_t keptEnd = oldPad + BlockHeader::kHeaderBytes + std::min(oldSize, size);
    UnregisterBlock(block, oldSize, oldAlignment);
    void* raw = LLAlloc::Realloc(oldRaw, std::max(rawSize, keptEnd));
    if (raw == nullptr)
    {
        RegisterBlock(block, oldSize, oldAlignment);
        return nullptr;
    }
    size_t newPad = BlockHeader::PadFor(raw, newAlignment);
    if (newPad != oldPad)
    {
        unsigned char* base = static_cast<unsigned char*>(raw);
        std::memmove(base + newPad + BlockHeader::kHeaderBytes, base + oldPad + BlockHeader::kHeaderBytes,
                     std::min(oldSize, size));
    }
    void* moved = BlockHeader::Write(raw, size, newAlignment, m_Identifier);
    if (!RegisterBlock(moved, size, newAlignment))
    {
        // No bitmap node for the new address: the block cannot be owned, so it is given up.
        LLAlloc::Free(raw);
        return nullptr;
    }
    return moved;
}

template <class LLAlloc>
inline bool MirelDefaultAllocator<LLAlloc>::Contains(const void* pointer)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Bitmap.Test(pointer);
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::BlockSize(const void* block) const
{
    return BlockHeader::GetSize(block);
}

