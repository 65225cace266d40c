/*
 * Builds the output by appending one structure at a time and storing each pointer as the distance
 * from the pointer field itself, so the block stays valid wherever it is placed. WriteOffsetPtr
 * works out where the next structure will start and sets m_NeedsPush; the Push that follows
 * reserves that place and must use the same alignment. ReduceCopy belongs after the target has
 * been written in full, because it compares those bytes and may cut them off again.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include <algorithm>

BlobWrite::BlobWrite(dynamic_array<uint8_t>& output, int options, int targetPlatform)
    : m_Output(output), m_Options(options), m_TargetPlatform(targetPlatform)
{
    m_Use64BitPointers = targetPlatform == 19 || targetPlatform == 22 || targetPlatform == 24 || targetPlatform == 25;
    m_Swap = (options & kSwapEndianFlag) != 0;
}

void BlobWrite::SwapBytes(void* data, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    std::reverse(bytes, bytes + size);
}

void BlobWrite::Grow(size_t size, bool doubling)
{
    // Never shrinks the output. With a capacity of 64, a request for 70 reserves 128 when
    // doubling, which keeps a run of small appends from reallocating each time.
    if (size <= m_Output.size())
        return;
    if (size > m_Output.capacity())
        m_Output.reserve(doubling ? std::max(size, m_Output.capacity() * 2) : size);
    // resize value-initialises, so the new bytes are zero.
    m_Output.resize(size);
}

void BlobWrite::Store(size_t position, const void* data, size_t size)
{
    // A structure transfer that writes past its reserved size still lands inside the output.
    Grow(position + size, true);
    // The address is taken after Grow, which may have moved the buffer.
    std::memcpy(m_Output.data() + position, data, size);
}

void BlobWrite::Push(size_t size, const void* source, size_t alignment)
{
    size_t start = AlignUp(m_Output.size(), alignment);
    m_Stack.push_back(Block{uint32_t(start), 0, source, uint32_t(size)});
    Grow(start + size, true);
    m_NeedsPush = false;
}

void BlobWrite::WritePointerValue(size_t position, uint32_t low, uint32_t high)
{
    if (m_Use64BitPointers)
    {
        uint32_t first = low, second = high;
        if (m_Swap)
        {
            // The high half goes first and each half is reversed, so a distance of 16 becomes
            // seven zero bytes and then 0x10.
            first = high;
            second = low;
            SwapBytes(&first, 4);
            SwapBytes(&second, 4);
        }
        Store(position, &first, 4);
        Store(position + 4, &second, 4);
        return;
    }
    if (m_Swap)
        SwapBytes(&low, 4);
    Store(position, &low, 4);
}

void BlobWrite::WriteOffsetPtr(bool hasTarget, ReduceRecord* record, size_t alignment)
{
    m_NeedsPush = hasTarget;
    Block& block = m_Stack.back();
    // This must equal the start that the next Push computes, so nothing may grow the output in
    // between. With 20 bytes written and an alignment of 16 the target is 32, and a pointer field
    // at 16 stores 16.
    size_t target = AlignUp(m_Output.size(), alignment);
    size_t pointer = block.start + block.offset;
    int64_t distance = hasTarget ? int64_t(target) - int64_t(pointer) : 0;
    WritePointerValue(pointer, uint32_t(uint64_t(distance)), uint32_t(uint64_t(distance) >> 32));
    if (record)
    {
        if (hasTarget)
            *record = ReduceRecord{uint32_t(pointer), uint32_t(target), uint32_t(m_Output.size())};
        else
            *record = ReduceRecord();
    }
    // m_Use64BitPointers is false for the running platform, whose pointer fields still take 8
    // bytes: 4 here and 4 below.
    block.offset += m_Use64BitPointers ? 8 : 4;
    if (IsCurrentPlatform())
        block.offset += 4;
}

void BlobWrite::ReduceCopy(const ReduceRecord& record, size_t alignment)
{
    if (!m_ReduceCopies || record.targetStart == kNoPointer)
        return;
    const size_t target = record.targetStart;
    // Covers everything up to the end of the output, including structures the target points to.
    // With a target at 32, 48 bytes of output, 28 bytes before the target and an alignment of 4,
    // 16 bytes are compared at candidates 0 to 12. A match at 8 for a pointer at 20 stores -12 and
    // cuts the output to 28.
    const size_t count = m_Output.size() - target;
    for (size_t candidate = 0; candidate < target; candidate += alignment)
    {
        // A match reaching into the bytes about to be dropped would leave the pointer dangling.
        if (candidate + count > record.sizeBeforeTarget)
            break;
        if (std::memcmp(m_Output.data() + candidate, m_Output.data() + target, count) == 0)
        {
            int64_t distance = int64_t(candidate) - int64_t(record.pointerPosition);
            WritePointerValue(record.pointerPosition, uint32_t(uint64_t(distance)), uint32_t(uint64_t(distance) >> 32));
            m_Output.resize(record.sizeBeforeTarget);
            return;
        }
    }
}
