// Test allocator for the Motivar runtime: counts live blocks, so destroy functions can be shown to
// give everything back, and fails the test on any allocation after Freeze(), so evaluation can be
// shown to allocate nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Runtime/Animation/motivar/Allocator.h"

class MotivarTestAllocator : public motivar::memory::Allocator
{
public:
    ~MotivarTestAllocator() { EXPECT_TRUE(m_Live.empty()) << m_Live.size() << " runtime blocks were never given back"; }

    void* Allocate(size_t size, size_t alignment) override
    {
        if (m_Frozen)
            ADD_FAILURE() << "allocation of " << size << " bytes after creation";
        void* block = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) & ~size_t(15));
        m_Live.insert(block);
        ++m_Allocations;
        return block;
    }
    void Deallocate(void* pointer) override
    {
        if (!pointer)
            return;
        EXPECT_EQ(m_Live.erase(pointer), 1u) << "a block given back twice or never made here";
        std::free(pointer);
    }

    void Freeze(bool frozen = true) { m_Frozen = frozen; }
    size_t LiveBlocks() const { return m_Live.size(); }
    int Allocations() const { return m_Allocations; }

private:
    std::set<void*> m_Live;
    bool m_Frozen = false;
    int m_Allocations = 0;
};
