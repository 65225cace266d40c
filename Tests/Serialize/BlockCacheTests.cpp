/*
 * Checks block-wise access to files and memory: a cacher hands out whole blocks under a lock, and
 * a reader or writer moves a cursor over them so that callers see one run of bytes. InitRead binds
 * a reader to a cacher with a start offset and a length; End closes the read and returns the
 * position. A locked block cannot leave the cache, so locks and unlocks must pair up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

namespace
{
// A file of bytes 0, 1, 2, ... read through 8-byte blocks.
class FileCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = UniqueTempPath("block-cache-test", ".bin");
        // Binary mode matters: text mode on Windows would write byte 10 as two bytes and shift
        // every later offset.
        std::ofstream out(m_Path, std::ios::binary);
        for (int i = 0; i < 64; ++i)
            out.put(char(i));
    }
    void TearDown() override { std::remove(m_Path.c_str()); }
    std::string m_Path;
};

TEST_F(FileCacheTest, ReadAcrossABlockEdgeJoinsBothBlocks)
{
    FileCacherRead cacher(m_Path, 8, 4);
    BlockCacheReader reader;
    // The range covers offsets 6 to 25. The first read takes 6 and 7 from block 0 and 8 and 9 from
    // block 1.
    reader.InitRead(cacher, 6, 20);
    uint8_t value[4];
    reader.Read(value, 4);
    EXPECT_EQ(value[0], 6);
    EXPECT_EQ(value[3], 9);
    EXPECT_EQ(reader.GetPosition(), 10u) << "the cursor sits 2 bytes into the next block";
    uint8_t big[16];
    reader.Read(big, 16);
    EXPECT_EQ(big[15], 25);
    EXPECT_EQ(reader.End(), 26u);
}

TEST_F(FileCacheTest, RangeEndingOnABlockBoundaryEndsQuietly)
{
    FileCacherRead cacher(m_Path, 8, 4);
    LogCapture log;
    BlockCacheReader reader;
    // Offsets 8 to 15 are exactly block 1, so the cursor finishes on 16, the start of block 2,
    // which must not count as leaving the range.
    reader.InitRead(cacher, 8, 8);
    uint8_t bytes[8];
    reader.Read(bytes, 8);
    EXPECT_EQ(bytes[7], 15);
    EXPECT_EQ(reader.End(), 16u);
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(FileCacheTest, ReadPastTheRangeLogsOnceAndYieldsZerosAfter)
{
    FileCacherRead cacher(m_Path, 8, 4);
    LogCapture log;
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, 10);
    uint8_t bytes[8];
    reader.Read(bytes, 8);
    uint32_t value = 0xFFFFFFFF;
    // A 4-byte read at 8 would end at 12, past 10, so all of it is refused, though bytes 8 and 9
    // are in range. The cursor stays at 8.
    reader.Read4(&value);
    EXPECT_EQ(value, 0u);
    uint8_t later = 0xFF;
    reader.ReadByte(&later);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(log.ExactlyOneError("[Position out of bounds! 12 > 10]"));
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(reader.End(), 8u);
}

TEST_F(FileCacheTest, LeastRecentlyUsedUnlockedBlockIsEvicted)
{
    FileCacherRead cacher(m_Path, 8, 2);
    uint8_t *start, *end;
    cacher.LockCacheBlock(0, &start, &end);
    cacher.LockCacheBlock(1, &start, &end);
    // The limit is two, but blocks 0 and 1 are still locked, so a third is added; unlocking block
    // 0 brings the count back.
    cacher.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(cacher.GetCachedBlockCount(), 3u) << "every block locked: the cache grows";
    cacher.UnlockCacheBlock(0);
    EXPECT_EQ(cacher.GetCachedBlockCount(), 2u);
    cacher.UnlockCacheBlock(1);
    cacher.UnlockCacheBlock(2);
    cacher.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(start[0], 8);
    EXPECT_EQ(end - start, 8);
    cacher.UnlockCacheBlock(1);
    // Blocks 1 and 2 are both unlocked by now, so one gives way to block 7, offsets 56 to 63.
    cacher.LockCacheBlock(7, &start, &end);
    EXPECT_EQ(start[7], 63);
    cacher.UnlockCacheBlock(7);
    EXPECT_EQ(cacher.GetCachedBlockCount(), 2u);
}

TEST(BlockCache, AlignMovesToTheNextMultipleOfFour)
{
    std::vector<uint8_t> data(64, 0);
    MemoryCacheReader cacher(data.data(), data.size());
    for (auto c : {std::make_pair(4u, 4u), std::make_pair(5u, 8u), std::make_pair(7u, 8u), std::make_pair(0u, 0u)})
    {
        BlockCacheReader reader;
        reader.InitRead(cacher, 0, data.size());
        reader.Skip(c.first);
        reader.Align();
        EXPECT_EQ(reader.GetPosition(), c.second) << c.first;
        reader.End();
    }
    EXPECT_EQ(cacher.GetLockCount(), 0) << "every lock released";
}

TEST(BlockCache, ReadsBeforeTheRangeStartAreRefused)
{
    std::vector<uint8_t> data(16, 1);
    MemoryCacheReader cacher(data.data(), data.size());
    LogCapture log;
    BlockCacheReader reader;
    // The range starts at 20 in a 16-byte buffer, so the first read fails and overwrites the 7
    // with zero.
    reader.InitRead(cacher, 20, 4);
    uint32_t value = 7;
    reader.Read4(&value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(log.ExactlyOneError("Position out of bounds! 20 > 16"));
}

TEST(BlockCache, MemoryWriterGrowsByBlocksAndCompletesToTheExactSize)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    uint8_t *start, *end;
    // Locking block 3 first makes room for blocks 0 to 3 at once: 4 times 256 is 1024 bytes.
    cacher.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(end - start, 256);
    cacher.UnlockCacheBlock(3);
    EXPECT_TRUE(cacher.CompleteWriting(700));
    EXPECT_EQ(bytes.size(), 700u);
    EXPECT_EQ(bytes.capacity(), 700u);
}

TEST(BlockCache, WriterCrossesBlocksAndReaderOverMemoryBlocksReadsItBack)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    {
        BlockCacheWriter writer;
        writer.InitWrite(cacher);
        for (uint32_t i = 0; i < 300; ++i)
            writer.Write4(&i);
        uint8_t odd = 9;
        writer.WriteByte(&odd);
        // 300 values take 1200 bytes and the odd byte makes 1201, so aligning adds three zeros and
        // ends at 1204.
        writer.Align();
        EXPECT_EQ(writer.GetPosition(), 1204u);
        EXPECT_TRUE(writer.CompleteWriting());
    }
    ASSERT_EQ(bytes.size(), 1204u);
    EXPECT_EQ(bytes[1201], 0) << "alignment writes zeros";

    // The same bytes as 100-byte memory blocks (blocks need not be a power of two, only of 4).
    std::vector<uint8_t*> blocks;
    // This gives 13 blocks, the last with only 4 bytes of data.
    for (size_t at = 0; at < bytes.size(); at += 100)
        blocks.push_back(bytes.data() + at);
    MemoryCacherReadBlocks blockCacher(blocks.data(), bytes.size(), 100);
    BlockCacheReader reader;
    reader.InitRead(blockCacher, 0, bytes.size());
    for (uint32_t i = 0; i < 300; ++i)
    {
        uint32_t value = 0;
        reader.Read4(&value);
        ASSERT_EQ(value, i);
    }
    EXPECT_EQ(reader.End(), 1200u);
}
} // namespace
