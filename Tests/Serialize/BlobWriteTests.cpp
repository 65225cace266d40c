/*
 * Checks how BlobWrite lays out nested blocks and the relative pointers between them in one byte
 * array. Push opens a block, the writes fill it, and a non-null WriteOffsetPtr calls for another
 * Push that holds the target, closed by its own Pop. A pointer stores the distance from its own
 * position to its target. The ReduceRecord filled in by WriteOffsetPtr goes to ReduceCopy once the
 * target is popped, where a target equal to earlier bytes can be dropped and its pointer
 * redirected.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/BlobWrite.h"

namespace
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Copies the four bytes out, so the position need not be aligned for an int32_t.
int32_t WordAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(BlobWrite, NullPointerRootIsEightZeroBytesOnTheRunningPlatform)
{
    dynamic_array<uint8_t> out;
    BlobWrite blob(out, 0, -2);
    blob.Push(8, nullptr, 4);
    blob.WriteOffsetPtr(false, nullptr, 4);
    blob.Pop();
    EXPECT_EQ(Bytes(out), std::vector<uint8_t>(8, 0));
    // A null pointer has no target, so no further Push is due.
    EXPECT_FALSE(blob.NeedsPush());
}

TEST(BlobWrite, PointerToAnAlignedTargetHoldsTheDistance)
{
    dynamic_array<uint8_t> out;
    BlobWrite blob(out, 0, -2);
    blob.Push(12, nullptr, 4);
    blob.WriteValue(int32_t(0x11223344));
    BlobWrite::ReduceRecord record;
    blob.WriteOffsetPtr(true, &record, 16);
    EXPECT_TRUE(blob.NeedsPush());
    blob.Push(16, nullptr, 16);
    blob.WriteValue(float(1.0f));
    blob.Pop();
    blob.ReduceCopy(record, 16);
    blob.Pop();
    // The root takes 12 bytes and the target's alignment moves it to 16, where its 16 bytes end at
    // 32. The pointer sits at 4, so it holds 16 - 4 = 12.
    EXPECT_EQ(out.size(), 32u);
    EXPECT_EQ(WordAt(out, 0), 0x11223344);
    EXPECT_EQ(WordAt(out, 4), 12);
    EXPECT_EQ(WordAt(out, 8), 0) << "the pointer's second word stays zero";
    EXPECT_EQ(record.targetStart, 16u);
}

TEST(BlobWrite, SixtyFourBitSwappedPointerStoresHighWordFirst)
{
    dynamic_array<uint8_t> out(16, 0);
    BlobWrite blob(out, BlobWrite::kSwapEndianFlag, 19);
    EXPECT_TRUE(blob.Uses64BitPointers());
    blob.WritePointerValue(0, 8, 0);
    // The whole eight-byte value is reversed, which puts the 8 last. Swapping each word in place
    // would leave it at index 3.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 8}));
    BlobWrite little(out, 0, 22);
    little.WritePointerValue(8, 8, 0);
    EXPECT_EQ(WordAt(out, 8), 8);
    BlobWrite narrow(out, BlobWrite::kSwapEndianFlag, 9);
    narrow.WritePointerValue(0, 8, 0);
    // This byte was zero after the first write, so the 8 comes from the narrow writer.
    EXPECT_EQ(out[3], 8) << "32-bit targets swap the one word";
}

// Writes a root of two pointers to the 8-byte targets; returns the output.
dynamic_array<uint8_t> TwoTargets(bool reduce, uint32_t first, uint32_t second)
{
    dynamic_array<uint8_t> out;
    BlobWrite blob(out, 0, 9);
    blob.SetReduceCopies(reduce);
    blob.Push(8, nullptr, 4);
    // The pointers are at 0 and 4 and the targets start at 8 and 16, giving 24 bytes when nothing
    // is shared. A target holds the value and its successor, so 7 gives (7, 8) and 9 gives (9,
    // 10).
    for (uint32_t value : {first, second})
    {
        BlobWrite::ReduceRecord record;
        blob.WriteOffsetPtr(true, &record, 4);
        blob.Push(8, nullptr, 4);
        blob.WriteValue(value);
        blob.WriteValue(value + 1);
        blob.Pop();
        blob.ReduceCopy(record, 4);
    }
    blob.Pop();
    return out;
}

TEST(BlobWrite, ReduceCopiesSharesIdenticalTargets)
{
    dynamic_array<uint8_t> plain = TwoTargets(false, 7, 7);
    EXPECT_EQ(plain.size(), 24u);
    dynamic_array<uint8_t> reduced = TwoTargets(true, 7, 7);
    ASSERT_EQ(reduced.size(), 16u) << "the second copy is dropped";
    EXPECT_EQ(0 + WordAt(reduced, 0), 8) << "first pointer at 0 to its target at 8";
    EXPECT_EQ(4 + WordAt(reduced, 4), 8) << "second pointer also reaches position 8";
    dynamic_array<uint8_t> different = TwoTargets(true, 7, 9);
    EXPECT_EQ(different.size(), 24u);
}

TEST(BlobWrite, AMatchOverlappingTheDroppedCopyIsNotTaken)
{
    // Root of 12 bytes: a value, a pointer, and a value written after the pointer's target. The
    // target (0, 0) "matches" at position 8, the root's not yet written last word followed by the
    // target's own first word; taking it would point into bytes that are dropped and then
    // overwritten by the root's last value.
    dynamic_array<uint8_t> out;
    BlobWrite blob(out, 0, 9);
    blob.SetReduceCopies(true);
    blob.Push(12, nullptr, 4);
    blob.WriteValue(uint32_t(5));
    BlobWrite::ReduceRecord record;
    blob.WriteOffsetPtr(true, &record, 4);
    blob.Push(8, nullptr, 4);
    blob.WriteValue(uint32_t(0));
    blob.WriteValue(uint32_t(0));
    blob.Pop();
    blob.ReduceCopy(record, 4);
    blob.WriteValue(uint32_t(5));
    blob.Pop();
    ASSERT_EQ(out.size(), 20u);
    // The pointer at 4 must hold 8 to reach the target's own copy at 12. A match at 8 would have
    // made it 4.
    const int32_t target = 4 + WordAt(out, 4);
    EXPECT_EQ(target, 12);
    EXPECT_EQ(WordAt(out, size_t(target)), 0);
    EXPECT_EQ(WordAt(out, 8), 5);
}
} // namespace
