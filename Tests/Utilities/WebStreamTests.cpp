/*
 * Builds web containers in memory, feeds them to a WebStream in pieces as a download would, and
 * compares the unpacked files, sizes, level counts and error texts with what went in. The header
 * tests call the parser directly and need no stream. The stream tests feed through Feed, then call
 * WaitAndUpdate once the end has been signalled, or poll with UpdateUntil while the download is
 * still open, since a separate thread processes the body. The last two tests count references by
 * hand, so that a stream is released while that thread may still be at work on it.
 */
#include "Runtime/Utilities/FileStream.h"
#include "Runtime/Utilities/UncompressedFileStream.h"
#include "Runtime/Utilities/WebStream.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/WebContainerWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

using webcontainer::BuildBody;
using webcontainer::BuildContainer;
using webcontainer::BuildHeader;
using webcontainer::Header;
using webcontainer::PatternBytes;

namespace
{
// Borrows the string's own buffer, so the pointer holds only while the string is alive and
// unchanged.
const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Both ends of the range come from the same string, the second one past its last byte. What the
// parser may read is therefore exactly bytes.size() bytes, which is what the tests with cut
// headers depend on.
int Parse(WebStreamHeader& header, const std::string& bytes)
{
    return WebStream::ParseHeader(header, Bytes(bytes), Bytes(bytes) + bytes.size());
}

// A stream with the creator's reference, released at the end of the scope.
struct StreamHandle
{
    // An expected CRC of 0 means that no check is asked for. The reference taken here is given
    // back by the destructor, also when an ASSERT leaves the test early. A handle must not be
    // copied, because the copy would release the same reference a second time.
    explicit StreamHandle(uint32_t expectedCRC = 0) : stream(new WebStream(nullptr, 0, expectedCRC))
    {
        stream->Retain();
    }
    ~StreamHandle() { stream->Release(); }
    WebStream* operator->() const { return stream; }
    WebStream* stream;
};

// Sends the bytes in order, piece by piece, and signals the end in a separate call without data.
// For example, 25 bytes with a piece of 10 go out as 10, 10 and 5. An empty string sends no data
// call, and with last set only the end signal. The piece must be above 0 or the loop would not
// advance.
void Feed(WebStream& stream, const std::string& bytes, size_t piece, bool last)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
        stream.FeedData(Bytes(bytes) + at, std::min(piece, bytes.size() - at), false);
    if (last)
        stream.FeedData(nullptr, 0, true);
}

// Gives an empty map while the stream has no file stream yet. Callers look names up with at(),
// which throws for a missing file and so fails the test instead of comparing with an empty string.
std::map<std::string, std::string> FilesOf(const WebStream& stream)
{
    std::map<std::string, std::string> files;
    if (FileStream* fileStream = stream.GetFileStream())
    {
        // Indexing the map creates an empty string under the file's name, and ReadFile gets it as
        // its destination.
        for (const FileStream::FileEntry& entry : fileStream->GetFiles())
            FileStream::ReadFile(entry, files[entry.name]);
    }
    return files;
}

// Polls the per-frame update until the condition holds; false after the deadline.
template<class Condition>
bool UpdateUntil(Condition condition, double seconds = 10.0)
{
    // The steady clock keeps the deadline right even if the system time is changed during the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The update goes first, so the condition judges the state it leaves behind, and streams
        // get at least one update before the first check.
        UpdateAllWebStreams();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Needs only the first of its two levels, so a stream can become ready before the whole body is
// there. The two ends are offsets into the uncompressed body as BuildBody reports them, also when
// the signature asks for a compressed container.
Header TwoLevelHeader(const char* signature, uint32_t version, uint32_t firstEnd, uint32_t secondEnd)
{
    Header header;
    header.signature = signature;
    header.version = version;
    header.levelsNeeded = 1;
    header.levels = {{1, firstEnd}, {2, secondEnd}};
    return header;
}
}

TEST(WebStreamHeader, ACompleteHeaderIsParsed)
{
    Header fields;
    fields.version = 2;
    fields.firstVersion = "3";
    fields.secondVersion = "4.2.0a1";
    fields.levels = {{7, 100}, {8, 200}};
    fields.levelsNeeded = 2;
    // The header is measured while the padding still has its default, then the difference to 60
    // becomes the padding. All other fields must be set before this line, or the measured size
    // would be too small.
    fields.padding = static_cast<uint32_t>(60 - BuildHeader(fields, 0).size()); // skipped bytes up to 60
    const std::string bytes = BuildHeader(fields, 1000);
    ASSERT_EQ(60u, bytes.size());

    WebStreamHeader header;
    // The extra bytes stand for the start of the body. They must not count towards the header,
    // which stays at 60, and the complete size is 60 + 1000 = 1060 as declared, not as received.
    EXPECT_EQ(WebStream::kHeaderComplete, Parse(header, bytes + "body"));
    EXPECT_TRUE(header.parsed);
    EXPECT_FALSE(header.compressed);
    EXPECT_EQ(2u, header.formatVersion);
    EXPECT_EQ("3", header.firstVersion);
    EXPECT_EQ("4.2.0a1", header.secondVersion);
    EXPECT_EQ(60u, header.headerSize);
    EXPECT_EQ(1060u, header.completeSize);
    EXPECT_EQ(2u, header.levelsNeeded);
    ASSERT_EQ(2u, header.levels.size());
    EXPECT_EQ(std::make_pair(7u, 100u), header.levels[0]);
    EXPECT_EQ(std::make_pair(8u, 200u), header.levels[1]);
}

// A version 1 header carries no complete size and reports 0. From version 2 on it is the header
// plus the body, here bytes.size() + 500. Version 3 ends with a further value of 4 bytes, so
// cutting those 4 makes an otherwise whole header incomplete.
TEST(WebStreamHeader, VersionsDecideTheTrailingFields)
{
    for (uint32_t version : {1u, 2u, 3u})
    {
        SCOPED_TRACE(version);
        Header fields;
        fields.signature = "MirelWeb";
        fields.version = version;
        fields.levels = {{0, 10}};
        const std::string bytes = BuildHeader(fields, 500);
        WebStreamHeader header;
        EXPECT_EQ(WebStream::kHeaderComplete, Parse(header, bytes));
        EXPECT_TRUE(header.compressed);
        EXPECT_EQ(version == 1 ? 0u : bytes.size() + 500, header.completeSize);
        // Version 3 requires its extra value: without it the header needs more bytes.
        if (version == 3)
        {
            WebStreamHeader cut;
            EXPECT_EQ(WebStream::kHeaderNeedsMoreData, Parse(cut, bytes.substr(0, bytes.size() - 4)));
        }
    }
}

// Parses each header at every length from 1 byte up to one short of complete. Three levels make
// many of the cuts fall inside the level table. None of them may be called invalid, because a slow
// download can stop at any of these points and still go on.
TEST(WebStreamHeader, EveryPrefixOfAValidHeaderNeedsMoreData)
{
    for (uint32_t version : {1u, 2u, 3u})
    {
        Header fields;
        fields.version = version;
        fields.levels = {{0, 10}, {0, 20}, {0, 30}};
        const std::string bytes = BuildHeader(fields, 100);
        for (size_t length = 1; length < bytes.size(); ++length)
        {
            SCOPED_TRACE(::testing::Message() << "version " << version << ", " << length << " bytes");
            WebStreamHeader header;
            EXPECT_EQ(WebStream::kHeaderNeedsMoreData, Parse(header, bytes.substr(0, length)));
            EXPECT_FALSE(header.parsed);
        }
    }
}

// Separates headers that more data could still complete from those that no further byte can
// repair. The parsed flag has to stay false for both kinds.
TEST(WebStreamHeader, InvalidHeaders)
{
    struct Case { const char* name; std::string bytes; int result; };
    // Three levels are needed but only two are listed, so the stream could never become ready.
    Header tooManyNeeded;
    tooManyNeeded.levelsNeeded = 3;
    tooManyNeeded.levels = {{0, 1}, {0, 2}};
    Header hugeCount;
    hugeCount.levelsNeeded = 0;
    hugeCount.levelCountOverride = 0xFFFFFFFF;
    // A declared size of 5000 lies beyond the bytes at hand and may yet be reached, so this one
    // asks for more data. The declared 30 below ends before the header's own fields do, which more
    // data cannot change.
    Header longerThanReceived;
    longerThanReceived.headerSizeOverride = 5000;
    Header shorterThanFields;
    shorterThanFields.levels = {{0, 1}};
    shorterThanFields.headerSizeOverride = 30;
    // Texts with zero bytes inside are given an explicit length, since the plain constructor would
    // stop at the first zero. The second one counts 8 letters, 4 zeros and the byte 2, which makes
    // 13.
    const Case cases[] = {
        {"not a container", std::string("<html>\0", 7), WebStream::kHeaderInvalid},
        {"other signature", std::string("MirelZip\0\0\0\0\x02", 13), WebStream::kHeaderInvalid},
        {"signature without its terminator yet", "Mirel", WebStream::kHeaderNeedsMoreData},
        {"levels needed above the count", BuildHeader(tooManyNeeded, 10), WebStream::kHeaderInvalid},
        {"level count beyond the header", BuildHeader(hugeCount, 10) + std::string(64, '\0'), WebStream::kHeaderInvalid},
        {"header size beyond the bytes received", BuildHeader(longerThanReceived, 10), WebStream::kHeaderNeedsMoreData},
        {"header size inside its own fields", BuildHeader(shorterThanFields, 10), WebStream::kHeaderInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebStreamHeader header;
        EXPECT_EQ(c.result, Parse(header, c.bytes));
        EXPECT_FALSE(header.parsed);
    }
}

TEST(WebStream, HelloWorldRawContainer)
{
    const std::vector<webcontainer::File> files = {{"mainData", "hello"}, {"level0", "world"}};
    // Receives the offset in the body at which each file ends; these become the level ends of the
    // header.
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    Header header = TwoLevelHeader("MirelRaw", 2, ends[0], ends[1]);
    const std::string container = BuildContainer(header, body);

    StreamHandle stream;
    // The whole container is smaller than one chunk, so it is taken only because the end is
    // signalled as well.
    Feed(*stream.stream, container, container.size(), true);
    stream->WaitAndUpdate();
    EXPECT_EQ("", stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(2u, stream->GetLevelsComplete());
    EXPECT_FALSE(stream->IsInUpdateList()); // all levels complete: no more per-frame updates
    EXPECT_EQ(container.size(), stream->GetCompleteSize());
    const auto contents = FilesOf(*stream.stream);
    EXPECT_EQ("hello", contents.at("mainData"));
    EXPECT_EQ("world", contents.at("level0"));
    // An ASSERT, because the lines below use the pointer and must not run with null.
    ASSERT_NE(nullptr, stream->GetFileStream());
    EXPECT_EQ(FileStream::kUncompressedMemory, stream->GetFileStream()->GetKind());
    // The cast depends on the kind compared just above. The expected size covers the body alone,
    // without the container's header.
    EXPECT_EQ(static_cast<int64_t>(body.size()),
              static_cast<UncompressedFileStream*>(stream->GetFileStream())->GetExpectedSize());
}

TEST(WebStream, CompressedContainersOfEveryVersion)
{
    const std::vector<webcontainer::File> files = {{"mainData", PatternBytes(200000, 11)},
                                                   {"level0", PatternBytes(90000, 12)}};
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    for (uint32_t version : {1u, 2u, 3u})
    {
        SCOPED_TRACE(version);
        const std::string container = BuildContainer(TwoLevelHeader("MirelWeb", version, ends[0], ends[1]), body);
        StreamHandle stream;
        // Pieces of 7777 bytes do not divide the chunk size evenly, so some of them straddle the
        // border between two chunks.
        Feed(*stream.stream, container, 7777, true);
        stream->WaitAndUpdate();
        EXPECT_EQ("", stream->GetError());
        EXPECT_TRUE(stream->IsDone());
        EXPECT_EQ(2u, stream->GetLevelsComplete());
        EXPECT_EQ(FileStream::kCompressedMemory, stream->GetFileStream()->GetKind());
        // Progress is counted in uncompressed bytes, so it has to match the body and not the
        // container.
        EXPECT_EQ(body.size(), stream->GetFileStream()->GetProcessedSize());
        const auto contents = FilesOf(*stream.stream);
        EXPECT_EQ(files[0].data, contents.at("mainData"));
        EXPECT_EQ(files[1].data, contents.at("level0"));
    }
}

TEST(WebStream, ChunksWaitUntilFullOrTheDownloadEnds)
{
    // 300 KB arrive as chunks of 128, 128 and 44 KB; the last is taken only after the end.
    Header header;
    // The level end of 0 is a placeholder that gives the header its final size. The real end is
    // known only after the body is built, and the body can be sized only when the header size is
    // known.
    header.levelsNeeded = 1;
    header.levels = {{0, 0}};
    const size_t headerSize = BuildHeader(header, 0).size();
    const size_t directorySize = 4 + 5 + 8;
    const size_t total = 300 * 1024;
    const std::vector<webcontainer::File> files = {{"data", PatternBytes(total - headerSize - directorySize, 21)}};
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    header.levels = {{0, ends[0]}};
    const std::string container = BuildContainer(header, body);
    // Checks the sizes worked out above: header, 17 directory bytes and file data must add up to
    // 307200 bytes, or the chunk counts below would not hold.
    ASSERT_EQ(total, container.size());

    StreamHandle stream;
    Feed(*stream.stream, container, 10000, false);
    // Chunks are cut from the container, header included. Two of them hold 262144 bytes, of which
    // the header's share is not body, hence the subtraction in the checks below.
    const uint32_t twoChunks = 2 * WebStream::kChunkSize;
    // The two full chunks are taken; a thread that took the partial third one as well would have
    // done so in the same pass, moments after the second, so the count is seen past two chunks.
    ASSERT_TRUE(UpdateUntil([&] { return stream->GetBodyBytesProcessed() >= twoChunks - headerSize; }));
    // The wait above accepts this count or more; this line rules out more, which would mean that
    // the third, partial chunk was taken too early.
    EXPECT_EQ(twoChunks - headerSize, stream->GetBodyBytesProcessed());
    EXPECT_FALSE(stream->IsFinished());
    EXPECT_FALSE(stream->IsReady());

    // Only the end signal is missing now: it lets the remaining 44 KB be taken although they do
    // not fill a chunk.
    stream->FeedData(nullptr, 0, true);
    stream->WaitAndUpdate();
    EXPECT_EQ("", stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(body.size(), stream->GetBodyBytesProcessed());
    EXPECT_EQ(files[0].data, FilesOf(*stream.stream).at("data"));
}

TEST(WebStream, ReadyAsSoonAsTheNeededLevelsArrive)
{
    // Level 0 is small and first; level 1 needs the rest of a 600 KB body.
    const std::vector<webcontainer::File> files = {{"mainData", PatternBytes(2000, 31)},
                                                   {"level1", PatternBytes(600000, 32)}};
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    for (const char* signature : {"MirelRaw", "MirelWeb"})
    {
        SCOPED_TRACE(signature);
        const std::string container = BuildContainer(TwoLevelHeader(signature, 2, ends[0], ends[1]), body);
        StreamHandle stream;
        // The first full chunk holds level 0 (compressed or not); the download is not over.
        Feed(*stream.stream, container.substr(0, WebStream::kChunkSize + 1), 4096, false);
        // Ready has to come from the first chunk alone, as the end of the download has not been
        // signalled.
        ASSERT_TRUE(UpdateUntil([&] { return stream->IsReady(); }));
        EXPECT_TRUE(stream->IsDone()); // no CRC expected: ready is done
        EXPECT_FALSE(stream->IsFinished());
        EXPECT_EQ(1u, stream->GetLevelsComplete());
        // One level is still open, so the stream goes on needing the per-frame updates.
        EXPECT_TRUE(stream->IsInUpdateList());
        EXPECT_EQ(files[0].data, FilesOf(*stream.stream).at("mainData"));

        // Continues at exactly the byte where the first part stopped, so that nothing is sent
        // twice or left out.
        Feed(*stream.stream, container.substr(WebStream::kChunkSize + 1), 65536, true);
        stream->WaitAndUpdate();
        EXPECT_EQ("", stream->GetError());
        EXPECT_EQ(2u, stream->GetLevelsComplete());
        EXPECT_EQ(files[1].data, FilesOf(*stream.stream).at("level1"));
    }
}

TEST(WebStream, ExpectedCrcMakesDoneWaitForTheCheck)
{
    const std::vector<webcontainer::File> files = {{"a", PatternBytes(5000, 41)}, {"b", PatternBytes(7000, 42)}};
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    // The CRC runs over the uncompressed contents of the files, one after the other, without the
    // directory that the body also holds.
    const std::string data = files[0].data + files[1].data;
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                                                     static_cast<uInt>(data.size())));
    const std::string container = BuildContainer(TwoLevelHeader("MirelWeb", 3, ends[0], ends[1]), body);
    {
        StreamHandle stream(crc);
        Feed(*stream.stream, container, container.size(), true);
        stream->WaitAndUpdate();
        EXPECT_EQ("", stream->GetError());
        EXPECT_TRUE(stream->IsDone());
    }
    {
        // Flipping the lowest bit gives a value that is sure to differ from the real CRC, while
        // the container itself stays intact.
        StreamHandle stream(crc ^ 1);
        Feed(*stream.stream, container, container.size(), true);
        stream->WaitAndUpdate();
        EXPECT_TRUE(stream->IsFailed());
        EXPECT_TRUE(stream->IsFinished());
        EXPECT_TRUE(stream->IsDone());
        // The casts are needed because %lx takes an unsigned long, and variable arguments are not
        // converted to the type the format names.
        EXPECT_EQ(Format("CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle",
                         static_cast<unsigned long>(crc ^ 1), static_cast<unsigned long>(crc)),
                  stream->GetError());
    }
}

// Each case must end failed and done but not ready, with its own message. Done therefore does not
// mean success, and callers have to look at the error too.
TEST(WebStream, FailuresEndTheStreamWithTheirMessage)
{
    const std::vector<webcontainer::File> files = {{"a", PatternBytes(3000, 51)}};
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    Header raw;
    raw.levels = {{0, ends[0]}};
    Header compressed = raw;
    compressed.signature = "MirelWeb";

    std::string truncatedCompressed = BuildContainer(compressed, body);
    // The header still declares the full size, so the 100 missing bytes show up as a wrong length.
    truncatedCompressed.resize(truncatedCompressed.size() - 100);
    std::string corruptCompressed = BuildContainer(compressed, body);
    // Overwrites the first byte after the 13-byte LZMA header. The LZMA range coder requires a 0
    // there, so decoding fails at once.
    corruptCompressed[BuildHeader(compressed, 0).size() + 13] = static_cast<char>(0xFF);
    // The declared body size is 12 as well, so the length is right and the only thing wrong is an
    // LZMA header one byte short of 13.
    std::string shortLzmaHeader = BuildHeader(compressed, 12) + std::string(12, '\x5d');
    Header hugeLevelTable = raw;
    // Claims 100000 levels while the table holds a single entry.
    hugeLevelTable.levelCountOverride = 100000;

    struct Case { const char* name; std::string container; std::string error; };
    const Case cases[] = {
        {"header cut inside the first chunk", BuildHeader(raw, 0).substr(0, 30), "Invalid Mirel Web File (Can't parse header)."},
        {"not a container", std::string("<html>\0<body>", 13), "Invalid Mirel Web File (Can't parse header)."},
        {"level table larger than the header", BuildContainer(hugeLevelTable, body),
         "Invalid Mirel Web File (Can't parse header)."},
        {"compressed body cut short", truncatedCompressed, "Bad file length."},
        {"raw body cut short", BuildContainer(raw, body).substr(0, 2000), "Bad file length."},
        {"corrupt compressed body", corruptCompressed, "Invalid Mirel Web File (Decompression Failure)."},
        {"LZMA header cut short", shortLzmaHeader, "Invalid Mirel Web File (LZMA header to short, got 12, needed 13)."},
        {"empty download", "", "Bad file length."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamHandle stream;
        // The empty container sends nothing but the end signal, which has to be an error and not
        // an empty success.
        Feed(*stream.stream, c.container, 1000, true);
        stream->WaitAndUpdate();
        EXPECT_TRUE(stream->IsFailed());
        EXPECT_TRUE(stream->IsDone());
        EXPECT_EQ(c.error, stream->GetError());
        EXPECT_FALSE(stream->IsReady());
        // A failed stream ignores further data.
        stream->FeedData(reinterpret_cast<const uint8_t*>("more"), 4, true);
    }
}

TEST(WebStream, VersionOneRawBodyIsDroppedAndEndsWithTheLengthError)
{
    const std::vector<webcontainer::File> files = {{"a", "payload"}};
    std::vector<uint32_t> ends;
    const std::string body = BuildBody(files, &ends);
    Header header;
    header.version = 1;
    header.levels = {{0, ends[0]}};
    const std::string container = BuildContainer(header, body);
    // Created before the stream and destroyed after it, so messages from the stream's whole life
    // are captured.
    LogCapture log;
    StreamHandle stream;
    Feed(*stream.stream, container, container.size(), true);
    stream->WaitAndUpdate();
    EXPECT_EQ("Bad file length.", stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
    // The complete size of a version-1 header is 0, so the expected body is negative.
    const int64_t expected = -static_cast<int64_t>(container.size() - body.size());
    // The logged limit is minus the header size: with a header of 60 bytes it would read -60, and
    // any body exceeds that. The message must appear exactly once.
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, Format("Processing more than expected, %d < %d",
                                                          static_cast<int>(body.size()), static_cast<int>(expected))));
}

TEST(WebStream, ReleasingWhileTheThreadWaitsForTheGlobalLockNeverDeadlocks)
{
    // The decompression thread takes the global lock to create its file stream. Hold that lock
    // until the thread is waiting for it, then release the stream from another thread: the
    // release must not keep the lock while it joins the waiting thread.
    const std::string body = BuildBody({{"big", PatternBytes(400000, 61)}});
    Header header;
    header.signature = "MirelWeb";
    // The one level ends with the body, so the single chunk fed below cannot complete it.
    header.levels = {{0, static_cast<uint32_t>(body.size())}};
    const std::string container = BuildContainer(header, body);

    std::atomic<bool> done(false);
    // Allows 600 waits of 100 ms, about a minute for all eight rounds. It aborts the process
    // because threads stuck in a deadlock cannot be joined, and the test would otherwise hang.
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done.load())
        {
            std::fprintf(stderr, "WebStream release deadlocked\n");
            std::abort();
        }
    });
    for (int round = 0; round < 8; ++round)
    {
        WebStream* stream = new WebStream(nullptr, 0, 0);
        // This is the only reference and the releaser thread gives it back, so a StreamHandle,
        // which releases on its own, cannot be used here.
        stream->Retain();
        std::thread releaser;
        {
            // Held to the end of this block. Until then the releaser cannot finish, which is also
            // what keeps the stream alive for the FeedData call below.
            Mutex::AutoLock lock(GetWebStreamLock());
            // The releaser queues for the lock first...
            releaser = std::thread([stream] { stream->Release(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // ...then the thread, which polls every 0.05 s, takes the chunk and queues behind it.
            stream->FeedData(Bytes(container), WebStream::kChunkSize, false);
            // Covers two polls of 0.05 s, enough for the thread to take the chunk and reach the
            // lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        // Must stay outside the block above: joining with the lock held would wait for a thread
        // that waits for the lock.
        releaser.join();
    }
    // Has to be set before the join, or the watchdog would run out its minute and abort.
    done.store(true);
    watchdog.join();
    UpdateAllWebStreams(); // no released stream is left in the list
}

TEST(WebStream, ReleasingMidDownloadReturnsEverything)
{
    const std::string body = BuildBody({{"big", PatternBytes(400000, 62)}});
    Header header;
    header.levels = {{0, static_cast<uint32_t>(body.size())}};
    const std::string container = BuildContainer(header, body);
    for (int round = 0; round < 10; ++round)
    {
        WebStream* stream = new WebStream(nullptr, 0, 0);
        // The second reference lets the test look at the stream after one release. The pointer
        // must not be used after the second release.
        stream->Retain();
        stream->Retain();
        // Goes through one, two and three full chunks plus 100 bytes of a partial one: 131172,
        // 262244, 393316, then again from the start. The limit keeps the read inside the
        // container.
        const size_t part = std::min<size_t>(container.size(), WebStream::kChunkSize * (1 + round % 3) + 100);
        stream->FeedData(Bytes(container), part, false);
        UpdateAllWebStreams();
        stream->Release(); // one reference left: still alive and listed
        EXPECT_TRUE(stream->IsInUpdateList());
        // Even rounds release at once, odd ones after 20 to 180 ms, so the release meets the
        // thread at different stages of its work.
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
        stream->Release();
    }
}
