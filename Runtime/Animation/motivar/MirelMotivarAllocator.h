// MirelMotivarAllocator: the Motivar allocator over the engine's labelled memory manager; each
// Animator embeds one under its own memory label. It keeps no list of blocks: the owner's destroy
// functions give every block back.
#pragma once

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Utilities/MemoryLabels.h"

class MirelMotivarAllocator : public motivar::memory::Allocator
{
public:
    explicit MirelMotivarAllocator(MemoryLabel label) : m_Label(label) {}

    // Never null: running out of memory ends in the memory manager's report.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};
