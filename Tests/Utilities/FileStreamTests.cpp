/*
 * Checks two stream classes that take a container body piece by piece, keep it in blocks and list
 * the files inside, one from LZMA data and one from plain bytes. The tests build a body, feed it
 * through FeedInPieces, and compare error text, sizes, table slots or the contents read back by
 * ListedFiles. The plain stream is given its size by SetExpectedSize before data arrives, while
 * the compressed one learns it from the LZMA header.
 */
#include "Runtime/Utilities/CompressedFileStreamMemory.h"
#include "Runtime/Utilities/UncompressedFileStream.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/WebContainerWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

using webcontainer::BuildBody;
using webcontainer::CompressLzma;
using webcontainer::PatternBytes;

namespace
{
// Keys the bytes of each listed entry by name. A failed read fails the test but doesn't stop the
// loop. Entries with equal names collapse into the last one, so the map's size counts distinct
// names, not entries.
std::map<std::string, std::string> ListedFiles(const FileStream& stream)
{
    std::map<std::string, std::string> files;
    for (const FileStream::FileEntry& entry : stream.GetFiles())
    {
        std::string bytes;
        EXPECT_TRUE(FileStream::ReadFile(entry, bytes)) << entry.name;
        files[entry.name] = bytes;
    }
    return files;
}

// Sends the bytes in order: 10000 bytes with a piece of 4096 go in as 4096, 4096 and 1808. A piece
// of zero would never advance the loop, and empty input makes no call. Calling End is left to the
// test, because some look at the stream before it.
void FeedInPieces(FileStream& stream, const std::string& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
        stream.ProcessData(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
}

const std::vector<webcontainer::File> kThreeFiles = {
    {"mainData", PatternBytes(150000, 1)},
    {"level0", PatternBytes(70000, 2)},
    {"sharedassets0.assets", "small"},
};
}

TEST(CompressedFileStream, DecodesABodyFedInPiecesIntoItsFiles)
{
    const std::string body = BuildBody(kThreeFiles);
    const std::string coded = CompressLzma(body);
    // With 13 the first call carries exactly the LZMA header and no coded data; with coded.size()
    // everything comes at once. The result must not depend on the split.
    for (size_t piece : {size_t(13), size_t(4096), coded.size()})
    {
        SCOPED_TRACE(piece);
        CompressedFileStreamMemory stream;
        FeedInPieces(stream, coded, piece);
        EXPECT_EQ("", stream.GetError());
        EXPECT_EQ(body.size(), stream.GetTotalSize());
        EXPECT_EQ(body.size(), stream.GetProcessedSize());
        stream.End();
        EXPECT_EQ("", stream.GetError());
        const auto files = ListedFiles(stream);
        ASSERT_EQ(3u, files.size());
        for (const auto& file : kThreeFiles)
            EXPECT_EQ(file.data, files.at(file.name)) << file.name;
        EXPECT_EQ(body.size() / StreamBlockTable::kBlockSize + 1, stream.GetBlockTable().GetBlockCount());
    }
}

TEST(CompressedFileStream, HeaderAndDecoderFailures)
{
    const std::string coded = CompressLzma(BuildBody(kThreeFiles));
    {
        CompressedFileStreamMemory stream;
        // The header has to be complete in the first call: 12 bytes are one short, and the stream
        // reports that at once instead of waiting for the rest.
        stream.ProcessData(reinterpret_cast<const uint8_t*>(coded.data()), 12);
        EXPECT_EQ("Invalid Mirel Web File (LZMA header to short, got 12, needed 13).", stream.GetError());
        // The first error stays and further data is ignored.
        stream.ProcessData(reinterpret_cast<const uint8_t*>(coded.data()), coded.size());
        EXPECT_EQ("Invalid Mirel Web File (LZMA header to short, got 12, needed 13).", stream.GetError());
        EXPECT_EQ(0u, stream.GetProcessedSize());
    }
    {
        std::string badProperties = coded;
        // The format packs the three values as lc + 9 * lp + 45 * pb, at most 8 + 36 + 180 = 224,
        // so 0xE1 (225) is the first value out of range.
        badProperties[0] = static_cast<char>(0xE1); // lc/lp/pb beyond the format's range
        CompressedFileStreamMemory stream;
        FeedInPieces(stream, badProperties, badProperties.size());
        // The message shows the bad byte and the four dictionary size bytes after it. The uint8_t
        // casts matter because char may be signed, and a byte such as 0xFF would then print as
        // ffffffff.
        const std::string expected = "Invalid Mirel Web File (Couldn't Decode LZMA Header, Error 4, props: e1" +
                                     std::string(Format("%02x%02x%02x%02x", uint8_t(coded[1]), uint8_t(coded[2]),
                                                        uint8_t(coded[3]), uint8_t(coded[4]))) + ")";
        EXPECT_EQ(expected, stream.GetError());
    }
    {
        std::string corrupt = coded;
        // Index 13 is the first byte after the header, so the header still passes and the failure
        // comes from decoding.
        corrupt[13] = static_cast<char>(0xFF); // the range coder's first byte must be 0
        CompressedFileStreamMemory stream;
        FeedInPieces(stream, corrupt, corrupt.size());
        EXPECT_EQ("Invalid Mirel Web File (Decompression Failure).", stream.GetError());
    }
}

TEST(CompressedFileStream, AnnouncedSizesDoNotDecideWhatIsAllocated)
{
    const std::string body = BuildBody({{"a", "alpha"}});
    {
        // A dictionary of 4 GB announced for a tiny body still decodes (and is not allocated).
        std::string coded = CompressLzma(body);
        for (int i = 1; i <= 4; ++i)
            coded[i] = static_cast<char>(0xFF);
        CompressedFileStreamMemory stream;
        FeedInPieces(stream, coded, coded.size());
        stream.End();
        EXPECT_EQ("", stream.GetError());
        EXPECT_EQ("alpha", ListedFiles(stream).at("a"));
    }
    {
        // An uncompressed size of almost 4 GB: the table has room for it, but only the block
        // that received data exists.
        std::string coded = CompressLzma(body);
        // Bytes 5 to 12 hold the uncompressed size, low byte first. Filling only 5 to 8 leaves the
        // high half zero, which gives 0xFFFFFFFF.
        for (int i = 5; i <= 8; ++i)
            coded[i] = static_cast<char>(0xFF);
        CompressedFileStreamMemory stream;
        FeedInPieces(stream, coded, coded.size());
        EXPECT_EQ(0xFFFFFFFFu, stream.GetTotalSize());
        EXPECT_EQ(body.size(), stream.GetProcessedSize()); // the coded stream simply ended
        const StreamBlockTable& table = stream.GetBlockTable();
        ASSERT_EQ(0xFFFFFFFFu / StreamBlockTable::kBlockSize + 1, table.GetBlockCount());
        EXPECT_NE(nullptr, table.GetBlocks()[0]);
        for (uint32_t i = 1; i < table.GetBlockCount(); ++i)
            ASSERT_EQ(nullptr, table.GetBlocks()[i]) << i;
    }
}

TEST(CompressedFileStream, TrailingBytesAfterTheBodyAreIgnored)
{
    const std::string body = BuildBody({{"a", "alpha"}, {"b", PatternBytes(3000, 9)}});
    // Fed in pieces of 1000, at least four calls hold nothing but trailing bytes, so the stream
    // has to accept data after decoding is done.
    const std::string coded = CompressLzma(body) + std::string(5000, 'x');
    CompressedFileStreamMemory stream;
    FeedInPieces(stream, coded, 1000);
    stream.End();
    EXPECT_EQ("", stream.GetError());
    EXPECT_EQ(body.size(), stream.GetProcessedSize());
    EXPECT_EQ(2u, ListedFiles(stream).size());
}

TEST(UncompressedFileStream, IncompleteFilesAreListedOnceTheirBytesArrive)
{
    const std::string body = BuildBody({{"first", PatternBytes(1000, 3)}, {"second", PatternBytes(5000, 4)}});
    UncompressedFileStream stream;
    stream.SetExpectedSize(static_cast<int64_t>(body.size()));
    // The second file's data closes the body, so the first file ends 5000 bytes before the body
    // does. With 10 bytes more, the second entry can be read from the directory but 4990 of its
    // bytes are outstanding; it is left off the list and parsing still succeeds.
    const size_t firstEnd = body.size() - 5000;
    FeedInPieces(stream, body.substr(0, firstEnd + 10), 512);
    ASSERT_TRUE(ParseDirectoryFromBlocks(stream, true));
    auto files = ListedFiles(stream);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(PatternBytes(1000, 3), files.at("first"));

    FeedInPieces(stream, body.substr(firstEnd + 10), 512);
    ASSERT_TRUE(ParseDirectoryFromBlocks(stream, true));
    files = ListedFiles(stream);
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(PatternBytes(5000, 4), files.at("second"));
    stream.End();
    EXPECT_EQ("", stream.GetError());
}

TEST(UncompressedFileStream, DirectoryErrorsAreErasedWhileDownloadingAndKeptAtTheEnd)
{
    const std::string body = BuildBody({{"name-of-a-file", "data"}});
    UncompressedFileStream stream;
    stream.SetExpectedSize(static_cast<int64_t>(body.size()));
    FeedInPieces(stream, body.substr(0, 7), 7); // count and part of the first name
    // With true, a failure shows only in the return value and no error stays behind, so parsing
    // can be tried again when more data has come. With false, the same bytes leave the message in
    // place.
    EXPECT_FALSE(ParseDirectoryFromBlocks(stream, true));
    EXPECT_EQ("", stream.GetError());
    EXPECT_FALSE(ParseDirectoryFromBlocks(stream, false));
    EXPECT_EQ("Invalid Mirel Web File (Can't read Directory).", stream.GetError());

    UncompressedFileStream empty;
    EXPECT_TRUE(ParseDirectoryFromBlocks(empty, false)); // no block yet
}

TEST(UncompressedFileStream, InvalidDirectoryEntriesAreRejected)
{
    struct Case
    {
        const char* name;
        std::vector<webcontainer::RawEntry> entries;
        uint32_t count;
    };
    // In the first row 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits and would look like an end
    // inside the body. In the third, 0x7FFFFFFF + 1 doesn't wrap but turns negative if taken as a
    // signed int. In the last, the one entry lies within the body, but the count sends the parser
    // on into the bytes behind it.
    const Case cases[] = {
        {"offset plus size wraps around", {{"wrap", 0xFFFFFFF0u, 0x20u}}, 1},
        {"end beyond the body", {{"long", 20u, 100000u}}, 1},
        {"offset beyond the body", {{"far", 0x7FFFFFFFu, 1u}}, 1},
        {"count larger than the entries", {{"a", 0u, 1u}}, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string body = webcontainer::BuildDirectory(c.entries, c.count);
        body += std::string(64, 'd');
        UncompressedFileStream stream;
        stream.SetExpectedSize(static_cast<int64_t>(body.size()));
        FeedInPieces(stream, body, body.size());
        stream.End();
        EXPECT_EQ("Invalid Mirel Web File (Can't read Directory).", stream.GetError());
        // Entries read before the bad one may remain in the list after the rejection; those must
        // still end within the body.
        for (const FileStream::FileEntry& entry : stream.GetFiles())
            EXPECT_LE(entry.end, body.size());
    }
}

TEST(UncompressedFileStream, BytesBeyondTheExpectedSizeAreLoggedAndDropped)
{
    const std::string body = BuildBody({{"only", PatternBytes(300, 5)}});
    UncompressedFileStream stream;
    stream.SetExpectedSize(static_cast<int64_t>(body.size()));
    LogCapture log;
    stream.ProcessData(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    const std::string extra(10, 'z');
    stream.ProcessData(reinterpret_cast<const uint8_t*>(extra.data()), extra.size());
    EXPECT_TRUE(log.ExactlyOneError(Format("Processing more than expected, %d < %d",
                                           static_cast<int>(body.size() + 10), static_cast<int>(body.size()))));
    // Dropped bytes still count as processed; only the stored size stops at the expected one.
    EXPECT_EQ(body.size() + 10, stream.GetProcessedSize());
    EXPECT_EQ(body.size(), stream.GetStoredSize());
    stream.End();
    EXPECT_EQ(PatternBytes(300, 5), ListedFiles(stream).at("only"));
}

TEST(UncompressedFileStream, ABodyOfExactlyOneBlockGetsTwoSlots)
{
    // Built only to measure its length: offset and size take the same room whatever their values,
    // so zeros will do. Giving the file kBlockSize minus that length makes the body exactly one
    // block long.
    const std::string directory = webcontainer::BuildDirectory({{"f", 0, 0}}, 1);
    std::string body = BuildBody({{"f", std::string(StreamBlockTable::kBlockSize - directory.size(), 'q')}});
    ASSERT_EQ(size_t(StreamBlockTable::kBlockSize), body.size());
    UncompressedFileStream stream;
    stream.SetExpectedSize(StreamBlockTable::kBlockSize);
    FeedInPieces(stream, body, 4000);
    stream.End();
    EXPECT_EQ("", stream.GetError());
    const StreamBlockTable& table = stream.GetBlockTable();
    // The slot count is size / kBlockSize + 1, here 1 + 1. No byte falls into the second slot, so
    // its block is never created.
    ASSERT_EQ(2u, table.GetBlockCount());
    EXPECT_NE(nullptr, table.GetBlocks()[0]);
    EXPECT_EQ(nullptr, table.GetBlocks()[1]);
    EXPECT_EQ(body.substr(directory.size()), ListedFiles(stream).at("f"));
}

TEST(FileStreamCRC, ChecksTheFileDataAgainstTheExpectedValue)
{
    const std::string body = BuildBody(kThreeFiles);
    std::string fileData;
    // The checksum covers the file data alone, without the directory, joined in the order of the
    // files.
    for (const auto& file : kThreeFiles)
        fileData += file.data;
    const uint32_t zlibCrc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(fileData.data()), static_cast<uInt>(fileData.size())));

    struct Case { uint32_t expected; std::string error; };
    // The row with 0 expects no error without regard to zlibCrc, so 0 means that no check is
    // wanted.
    const Case cases[] = {
        {0, ""},
        {zlibCrc, ""},
        {0x1234abcd, Format("CRC Mismatch. Expected 1234abcd, got %lx. Will not load AssetBundle",
                            static_cast<unsigned long>(zlibCrc))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        UncompressedFileStream raw;
        raw.SetExpectedSize(static_cast<int64_t>(body.size()));
        raw.SetExpectedCRC(c.expected);
        FeedInPieces(raw, body, 30000);
        raw.End();
        EXPECT_EQ(c.error, raw.GetError());

        CompressedFileStreamMemory compressed;
        compressed.SetExpectedCRC(c.expected);
        FeedInPieces(compressed, CompressLzma(body), 30000);
        compressed.End();
        EXPECT_EQ(c.error, compressed.GetError());
    }
}

TEST(StreamBlockTable, AnUnallocatableTableIsReportedNotUsed)
{
    StreamBlockTable table(kMemFile);
    std::string error;
    // 2^62 bytes would need a table of about 360 TB of pointers: the allocation fails.
    EXPECT_FALSE(table.Allocate(uint64_t(1) << 62, error));
    // The cast to int keeps the low 32 bits of 2^62, which are all zero, so the message gives the
    // size as 0.
    EXPECT_EQ(Format("Could not allocate decompress buffer blocks array (size %d)", static_cast<int>(uint64_t(1) << 62)),
              error);
    EXPECT_FALSE(table.IsAllocated());
    const uint8_t byte = 1;
    error.clear();
    EXPECT_FALSE(table.Write(0, &byte, 1, error));
    EXPECT_FALSE(error.empty());
}
