// Copies a tree of plain structures linked by offset pointers (the animation runtime's constant
// data) into one relocatable byte block: each structure at its alignment after what came before,
// each offset pointer rewritten for the new positions, values in a target's byte order and pointer
// width, and optionally a repeated pointee replaced by a pointer to its earlier copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Utilities/dynamic_array.h"

class BlobWrite
{
public:
    enum { kSwapEndianFlag = 0x200, kNoPointer = 0xFFFFF };

    // Where WriteOffsetPtr put a pointer and its target, for ReduceCopy.
    struct ReduceRecord
    {
        uint32_t pointerPosition = kNoPointer;
        uint32_t targetStart = kNoPointer;
        uint32_t sizeBeforeTarget = kNoPointer;
    };

    // The output is borrowed; targetPlatform -2 is the running platform.
    BlobWrite(dynamic_array<uint8_t>& output, int options, int targetPlatform);

    void SetReduceCopies(bool reduce) { m_ReduceCopies = reduce; }
    bool NeedsPush() const { return m_NeedsPush; }
    bool Uses64BitPointers() const { return m_Use64BitPointers; }
    bool IsCurrentPlatform() const { return m_TargetPlatform == -2; }
    int GetOptions() const { return m_Options; }
    // Bytes an offset pointer takes in the target's structures.
    size_t PointerFieldSize() const { return m_Use64BitPointers || IsCurrentPlatform() ? 8 : 4; }

    // Reserves a block for one structure at the alignment (a power of two) after the output.
    void Push(size_t size, const void* source, size_t alignment);
    // Ends the structure on top of the stack.
    void Pop() { m_Stack.pop_back(); }
    // Writes the pointer field at the top block's offset; with a target, the next structure
    // transferred becomes its target.
    void WriteOffsetPtr(bool hasTarget, ReduceRecord* record, size_t alignment);
    void WritePointerValue(size_t position, uint32_t low, uint32_t high);
    // With reduce copies on: when the bytes just written for the record's target repeat earlier
    // bytes at an aligned position, points the pointer there and drops the new copy.
    void ReduceCopy(const ReduceRecord& record, size_t alignment);

    // Values at their natural alignment inside the top block.
    template<class T>
    void WriteValue(const T& value)
    {
        static_assert(std::is_arithmetic<T>::value, "BlobWrite values are scalars");
        Block& block = m_Stack.back();
        size_t position = AlignUp(block.start + block.offset, sizeof(T));
        block.offset = uint32_t(position - block.start);
        T copy = value;
        if (m_Swap)
            SwapBytes(&copy, sizeof(T));
        Store(position, &copy, sizeof(T));
        block.offset += uint32_t(sizeof(T));
    }

    // The transfer protocol of the structures: scalars are values, anything else a structure
    // that opens a block when one is due.
    template<class T>
    void Transfer(T& value, const char* = nullptr, int = 0)
    {
        if constexpr (std::is_arithmetic<T>::value)
            WriteValue(value);
        else
        {
            bool pushed = m_NeedsPush;
            if (pushed)
                Push(sizeof(T), &value, alignof(T));
            value.Transfer(*this);
            if (pushed)
                Pop();
        }
    }

private:
    struct Block
    {
        uint32_t start;
        uint32_t offset;
        const void* source;
        uint32_t size;
    };
    static size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
    static void SwapBytes(void* data, size_t size);
    void Grow(size_t size, bool doubling);
    void Store(size_t position, const void* data, size_t size);

    dynamic_array<uint8_t>& m_Output;
    int m_Options;
    int m_TargetPlatform;
    bool m_NeedsPush = true;
    bool m_ReduceCopies = false;
    bool m_Use64BitPointers;
    bool m_Swap;
    std::vector<Block> m_Stack;
};
