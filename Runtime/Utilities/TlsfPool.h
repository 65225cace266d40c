#pragma once
// Two-level segregated fit pool over one piece of memory owned by the caller: constant-time
// allocation and free with immediate coalescing. The fallback heap puts one pool in each of its
// pool blocks. No locking, and no memory of its own: everything lives in the caller's memory.

#include <cstddef>
#include <cstdint>

// A pool is the address of its control structure, which sits at the start of the caller's memory.
typedef void* TlsfPool;

// Called for every block in address order: payload address, payload size, used flag, user data.
typedef void (*TlsfWalker)(void* payload, size_t size, int used, void* user);

// Layout constants for 64-bit pointers. Block sizes are multiples of kTlsfAlignSize; a used block
// costs kTlsfBlockOverhead bytes besides its payload (its size word; the word before it belongs
// to the previous block's payload while that block is used).
constexpr size_t kTlsfAlignSize = 8;
constexpr size_t kTlsfBlockOverhead = sizeof(size_t);
constexpr size_t kTlsfBlockSizeMin = 24;
constexpr size_t kTlsfBlockSizeMax = size_t(1) << 30;
// Control structure plus the first block's size word and the closing sentinel's size word.
constexpr size_t kTlsfPoolOverhead = 6032;
// Smallest pool: room for one block of the minimum size. Largest: its single free block must stay
// below kTlsfBlockSizeMax, the first size class that has no free list.
constexpr size_t kTlsfPoolBytesMin = kTlsfPoolOverhead + kTlsfBlockSizeMin;
constexpr size_t kTlsfPoolBytesMax = kTlsfPoolOverhead + kTlsfBlockSizeMax - kTlsfAlignSize;

// Builds the control structure and one free block in `memory` (8-byte aligned). Answers null,
// with a printed message, for a size outside [kTlsfPoolBytesMin, kTlsfPoolBytesMax].
TlsfPool TlsfCreate(void* memory, size_t bytes);
// Does nothing: the memory belongs to the caller.
void TlsfDestroy(TlsfPool pool);

// Answers null for 0 bytes, for kTlsfBlockSizeMax and more, and when no free block fits.
void* TlsfAllocate(TlsfPool pool, size_t size);
// Null does nothing.
void TlsfFree(TlsfPool pool, void* payload);
// Size 0 frees and answers null; no payload allocates. Grows in place into a free next block when
// it can; otherwise moves. On failure answers null and leaves the old block as it was.
void* TlsfReallocate(TlsfPool pool, void* payload, size_t size);

// Without a walker, prints each block ("\t%p %s size: %x (%p)\n").
void TlsfWalkPool(TlsfPool pool, TlsfWalker walker, void* user);
// 0 when the pool's lists, bitmaps and blocks agree; else minus the number of failed checks.
int TlsfCheckPool(TlsfPool pool);
