// Header and guard word that the default and heap allocators put around each block they hand out.
// Layout before the block address p, for 64-bit sizes:
//   p - 16 .. p - 13  pad length (32-bit), present only when the pad is not 0
//   p - 12 .. p - 5   requested size * 2, plus 1 when a pad is present (64-bit, unaligned)
//   p - 4  .. p - 3   identifier of the allocator that made the block (low 16 bits)
//   p - 2  .. p - 1   0xDFA0 + log2(alignment)
//   p + s  .. p + s + 3  guard word 0xFDFDFDFD
// The raw block is s + a + 15 bytes (largest pad a - 1, header 12, guard 4); p = raw + pad + 12.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct BlockHeader
{
    static constexpr size_t kHeaderBytes = 12;
    static constexpr size_t kGuardBytes = 4;
    static constexpr uint32_t kGuardWord = 0xFDFDFDFDu;
    static constexpr uint16_t kTag = 0xDFA0;

    static_assert(sizeof(uint64_t) + 2 * sizeof(uint16_t) == kHeaderBytes, "header is the size word and two tags");

    // Raw bytes needed for a block of size s with alignment a; 0 when that overflows.
    static size_t RawSize(size_t size, size_t alignment)
    {
        size_t extra = alignment + kHeaderBytes + kGuardBytes - 1;
        return size > SIZE_MAX - extra ? 0 : size + extra;
    }
    // Bytes counted as overhead per block.
    static constexpr size_t Overhead(size_t alignment) { return alignment + kHeaderBytes + kGuardBytes - 1; }

    // The pad that puts the block address of raw block r on a multiple of a.
    static size_t PadFor(const void* raw, size_t alignment)
    {
        uintptr_t r = reinterpret_cast<uintptr_t>(raw);
        return (0 - r - kHeaderBytes) & (alignment - 1);
    }

    // floor(log2(value)); 0 for 0.
    static int Log2(size_t value) { return value == 0 ? 0 : 63 - __builtin_clzll(static_cast<unsigned long long>(value)); }
    static_assert(sizeof(size_t) == sizeof(unsigned long long), "64-bit sizes");

    // The identifier and tag as the 32-bit word at p - 4 holds them.
    static uint32_t IdentifierAndTag(int32_t identifier, size_t alignment)
    {
        return (identifier & 0xFFFFu) | (static_cast<uint32_t>(kTag + Log2(alignment)) << 16);
    }

    // Writes the header and guard into raw memory, answering the block address. idAndTag is
    // IdentifierAndTag(identifier, alignment). With a pad (always, on a raw layer whose addresses are
    // multiples of 16) the header is one 16-byte store and the guard a second.
    static void* Write(void* raw, size_t size, size_t alignment, uint32_t idAndTag)
    {
        size_t pad = PadFor(raw, alignment);
        unsigned char* block = static_cast<unsigned char*>(raw) + pad + kHeaderBytes;
        // The raw layers' addresses are 4-byte aligned, so a pad is 0 or at least 4 bytes, room for its word.
        if (__builtin_expect(pad != 0, 1))
        {
            uint64_t sizeWord = static_cast<uint64_t>(size) * 2 + 1;
            uint64_t words[2] = {static_cast<uint32_t>(pad) | (sizeWord << 32),
                                 (sizeWord >> 32) | (static_cast<uint64_t>(idAndTag) << 32)};
            std::memcpy(block - 16, words, 16);
        }
        else
        {
            uint64_t sizeWord = static_cast<uint64_t>(size) * 2;
            std::memcpy(block - 12, &sizeWord, 8);
            std::memcpy(block - 4, &idAndTag, 4);
        }
        uint32_t guard = kGuardWord;
        std::memcpy(block + size, &guard, 4);
        return block;
    }
    static void* Write(void* raw, size_t size, size_t alignment, int32_t identifier)
    {
        return Write(raw, size, alignment, IdentifierAndTag(identifier, alignment));
    }
    static uint32_t GetIdentifierAndTag(const void* block)
    {
        uint32_t word;
        std::memcpy(&word, static_cast<const unsigned char*>(block) - 4, 4);
        return word;
    }

    static uint64_t SizeWord(const void* block)
    {
        uint64_t sizeWord;
        std::memcpy(&sizeWord, static_cast<const unsigned char*>(block) - 12, 8);
        return sizeWord;
    }
    static size_t GetSize(const void* block) { return static_cast<size_t>(SizeWord(block) >> 1); }
    static size_t GetPad(const void* block)
    {
        if ((SizeWord(block) & 1) == 0)
            return 0;
        uint32_t padWord;
        std::memcpy(&padWord, static_cast<const unsigned char*>(block) - 16, 4);
        return padWord;
    }
    static uint16_t GetIdentifier(const void* block)
    {
        uint16_t id;
        std::memcpy(&id, static_cast<const unsigned char*>(block) - 4, 2);
        return id;
    }
    static uint16_t GetTag(const void* block)
    {
        uint16_t tag;
        std::memcpy(&tag, static_cast<const unsigned char*>(block) - 2, 2);
        return tag;
    }
    // A cleared tag marks a freed block.
    static void ClearTag(void* block) { SetTag(block, 0); }
    static void SetTag(void* block, uint16_t tag) { std::memcpy(static_cast<unsigned char*>(block) - 2, &tag, 2); }
    static size_t GetAlignment(const void* block) { return size_t(1) << (GetTag(block) & 0xF); }
    static uint32_t GetGuard(const void* block)
    {
        uint32_t guard;
        std::memcpy(&guard, static_cast<const unsigned char*>(block) + GetSize(block), 4);
        return guard;
    }
    static void* GetRaw(void* block) { return static_cast<unsigned char*>(block) - kHeaderBytes - GetPad(block); }
};
