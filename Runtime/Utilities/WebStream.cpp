/*
 * Receives a web container in pieces and unpacks it on a thread of its own. FeedData packs the
 * bytes into blocks on a locked queue; the decompression thread takes them in order, strips the
 * header from the first and passes the rest to a compressed or uncompressed file stream. Update
 * compares the processed size with the header's level table, lists the files that have arrived and
 * sets the ready flag. The global list lock guards the stream list, the reference counts and the
 * creation of the file stream.
 */
#include "Runtime/Utilities/WebStream.h"

#include "Runtime/Utilities/CompressedFileStream.h"
#include "Runtime/Utilities/CompressedFileStreamMemory.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/StartupRegistry.h"
#include "Runtime/Utilities/UncompressedFileStream.h"

#include <algorithm>
#include <cstring>

namespace
{
const double kPollSeconds = 0.05;
const int kMaxBlocksPerStream = 9;
// Shared by all streams: a released block beyond these four goes back to the allocator.
const size_t kMaxSpareBlocks = 4;

// The global web-stream lock and the list it guards.
struct WebStreamList
{
    // Has to be recursive: UpdateAllWebStreams holds it while Update locks it again, and Update
    // and Release both call Unlink, which locks it once more.
    Mutex lock;
    std::vector<WebStream*> streams;
};

// Never destroyed: streams may still be released by other static destructors at exit.
WebStreamList& GetWebStreamList()
{
    static WebStreamList* list = new WebStreamList();
    return *list;
}

struct BlockFreeList
{
    Mutex lock;
    std::vector<uint8_t*> blocks;
};

// Never destroyed, so the spare blocks stay reachable until CleanupWebStreamGlobals frees them.
BlockFreeList& GetBlockFreeList()
{
    static BlockFreeList* list = new BlockFreeList();
    return *list;
}

// The spare chunk blocks and the shared dictionary are freed by the exit clean-up.
StaticInitAndCleanupRegistration s_WebStreamCleanup(nullptr, &CleanupWebStreamGlobals);

// Moves the cursor only on success. The bytes 00 00 01 02 give 258.
bool ReadBigEndian32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | cursor[3];
    cursor += 4;
    return true;
}

// Reads text up to a zero byte and leaves the cursor just after it. Without a zero before the end,
// both cursor and text stay unchanged.
bool ReadText(const uint8_t*& cursor, const uint8_t* end, std::string& text)
{
    const void* terminator = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (terminator == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(terminator);
    text.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(stop - cursor));
    cursor = stop + 1;
    return true;
}
}

// Parses from the container's first byte on each call. The order is signature, format version, two
// texts, size field, header size, levels needed, level count and the level table, then the
// complete size from version 2 and one more number from version 3. Fields may be filled even when
// the result is not kHeaderComplete; only then is parsed set.
int WebStream::ParseHeader(WebStreamHeader& header, const uint8_t* bytes, const uint8_t* end)
{
    if (bytes == nullptr || end <= bytes)
        return kHeaderNeedsMoreData;
    const uint8_t* cursor = bytes;
    std::string signature;
    if (!ReadText(cursor, end, signature))
        return kHeaderNeedsMoreData;
    if (signature != "MirelWeb" && signature != "MirelRaw")
        return kHeaderInvalid;
    header.compressed = signature == "MirelWeb";

    if (!ReadBigEndian32(cursor, end, header.formatVersion) || !ReadText(cursor, end, header.firstVersion) ||
        !ReadText(cursor, end, header.secondVersion) || !ReadBigEndian32(cursor, end, header.sizeField) ||
        !ReadBigEndian32(cursor, end, header.headerSize))
        return kHeaderNeedsMoreData;
    const size_t available = static_cast<size_t>(end - bytes);
    if (header.headerSize > available)
        return kHeaderNeedsMoreData;

    uint32_t levelCount = 0;
    if (!ReadBigEndian32(cursor, end, header.levelsNeeded) || !ReadBigEndian32(cursor, end, levelCount))
        return kHeaderNeedsMoreData;
    // A stream that needs more levels than the table holds could never become ready.
    if (header.levelsNeeded > levelCount)
        return kHeaderInvalid;
    // The whole header is present by now, so a level table that does not fit in it is a lie;
    // check before sizing the table from the count.
    const uint64_t tableBytes = uint64_t(levelCount) * 8;
    if (tableBytes > uint64_t(end - cursor) || uint64_t(cursor - bytes) + tableBytes > header.headerSize)
        return kHeaderInvalid;
    header.levels.resize(levelCount);
    for (auto& level : header.levels)
    {
        // These reads cannot run short, since the table's size was checked above: 10 levels take
        // 80 bytes.
        ReadBigEndian32(cursor, end, level.first);
        ReadBigEndian32(cursor, end, level.second);
    }

    header.completeSize = 0;
    if (header.formatVersion >= 2)
    {
        if (!ReadBigEndian32(cursor, end, header.completeSize))
            return kHeaderNeedsMoreData;
        if (header.formatVersion >= 3)
        {
            uint32_t skipped = 0;
            if (!ReadBigEndian32(cursor, end, skipped))
                return kHeaderNeedsMoreData;
        }
    }
    // The body starts at the header size: fields reaching past it would be read again as body.
    if (uint64_t(cursor - bytes) > header.headerSize)
        return kHeaderInvalid;
    header.parsed = true;
    return kHeaderComplete;
}

void* WebStream::operator new(size_t size)
{
    void* memory = MIREL_MALLOC(kMemFile, size);
    // A plain operator new must not return null, so a failed allocation has to be thrown.
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void WebStream::operator delete(void* pointer)
{
    MIREL_FREE(kMemFile, pointer);
}

WebStream::WebStream(const char* cacheFolder, int cacheVersion, uint32_t expectedCRC)
    : m_BlocksInUse(0), m_CacheFolder(cacheFolder ? cacheFolder : ""), m_CacheVersion(cacheVersion),
      m_LevelsComplete(0), m_ReferenceCount(0), m_BodyBytesProcessed(0), m_ExpectedCRC(expectedCRC), m_Ready(false),
      m_HeaderStripped(false), m_Quit(false), m_AllDataReceived(false), m_Finished(false), m_Failed(false),
      m_FileStream(nullptr)
{
    // The disk-cache file streams are not part of this system: data is always kept in memory.
    if (!m_CacheFolder.empty())
    {
        WarningString("WebStream: disk caching is not available; keeping the data in memory");
        m_CacheFolder.clear();
    }
    m_Thread.SetName("WebStreamDecompression");
    // The thread looks at the quit flag and the queue at once, so it starts only after all members
    // are initialised.
    m_Thread.Run(&WebStream::DecompressionThreadEntry, this);
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.lock);
    list.streams.push_back(this);
}

WebStream::~WebStream()
{
    // The order matters: the flag lets the thread leave its loop, and only after the join are the
    // file stream and the queued blocks no longer in use by it.
    m_Quit.store(true, std::memory_order_release);
    m_Thread.WaitForExit(true);
    delete m_FileStream;
    m_FileStream = nullptr;
    {
        Mutex::AutoLock lock(m_QueueLock);
        for (const Chunk& chunk : m_Queue)
            ReleaseBlock(chunk.block);
        m_Queue.clear();
    }
    Unlink();
}

void WebStream::Retain()
{
    Mutex::AutoLock lock(GetWebStreamList().lock);
    ++m_ReferenceCount;
}

// The count starts at 0, so an owner calls Retain first. A Release without it takes the count to
// -1 and destroys the stream as well.
void WebStream::Release()
{
    bool destroy = false;
    {
        Mutex::AutoLock lock(GetWebStreamList().lock);
        if (--m_ReferenceCount <= 0)
        {
            // Out of the list under the lock, so no per-frame update can reach it any more...
            Unlink();
            destroy = true;
        }
    }
    // ...and joined outside it: the decompression thread takes the same lock to create its
    // file stream, so joining while holding it could wait forever.
    if (destroy)
        delete this;
}

void WebStream::Unlink()
{
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.lock);
    list.streams.erase(std::remove(list.streams.begin(), list.streams.end(), this), list.streams.end());
}

bool WebStream::IsInUpdateList() const
{
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.lock);
    return std::find(list.streams.begin(), list.streams.end(), this) != list.streams.end();
}

std::string WebStream::GetError() const
{
    Mutex::AutoLock lock(m_ErrorLock);
    return m_Error;
}

uint32_t WebStream::GetCompleteSize() const
{
    // The decompression thread writes m_Header. This load pairs with the release store in
    // ProcessHeader, so the size is read only once the header is complete.
    return m_HeaderStripped.load(std::memory_order_acquire) ? m_Header.completeSize : 0;
}

void WebStream::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}

// The first error stays and later ones are ignored. The message is stored before the flag, so a
// thread that sees the flag set finds the text in place.
void WebStream::Fail(const std::string& error)
{
    {
        Mutex::AutoLock lock(m_ErrorLock);
        if (m_Error.empty())
            m_Error = error;
    }
    m_Failed.store(true, std::memory_order_release);
}

// A failed stream counts as done, so callers must check for an error too. With a nonzero expected
// CRC, being ready is not enough: the stream must also be finished, because the check runs at the
// end of the data.
bool WebStream::IsDone() const
{
    if (IsFailed())
        return true;
    if (m_ExpectedCRC == 0 || IsFinished())
        return IsReady();
    return false;
}

uint8_t* WebStream::AcquireBlock()
{
    // At most nine blocks per stream: a feeder that outruns the decompressor waits here.
    while (m_BlocksInUse.fetch_add(1, std::memory_order_acq_rel) + 1 > kMaxBlocksPerStream)
    {
        m_BlocksInUse.fetch_sub(1, std::memory_order_acq_rel);
        if (IsFailed())
            return nullptr;
        Thread::Sleep(kPollSeconds);
    }
    // The stream may have failed while this call waited, and then nobody would take the block from
    // the queue.
    if (IsFailed())
    {
        m_BlocksInUse.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    {
        BlockFreeList& spare = GetBlockFreeList();
        Mutex::AutoLock lock(spare.lock);
        if (!spare.blocks.empty())
        {
            uint8_t* block = spare.blocks.back();
            spare.blocks.pop_back();
            return block;
        }
    }
    uint8_t* block = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemFile, kChunkSize, 16));
    if (block == nullptr)
    {
        m_BlocksInUse.fetch_sub(1, std::memory_order_acq_rel);
        Fail("Invalid Mirel Web File (Could not allocate a download block).");
    }
    return block;
}

void WebStream::ReleaseBlock(uint8_t* block)
{
    m_BlocksInUse.fetch_sub(1, std::memory_order_acq_rel);
    BlockFreeList& spare = GetBlockFreeList();
    {
        Mutex::AutoLock lock(spare.lock);
        if (spare.blocks.size() < kMaxSpareBlocks)
        {
            spare.blocks.push_back(block);
            return;
        }
    }
    MIREL_FREE(kMemFile, block);
}

// Fills the last queued block before taking a new one: with 10 bytes free there and 25 arriving,
// 10 go into it and 15 start the next. Only one thread may feed at a time, as a block taken out
// goes back at the end of the queue. The call can block in AcquireBlock; if the stream fails, the
// rest of the bytes is dropped.
void WebStream::FeedData(const uint8_t* bytes, size_t length, bool last)
{
    while (length > 0)
    {
        Chunk chunk{0, nullptr};
        {
            Mutex::AutoLock lock(m_QueueLock);
            if (!m_Queue.empty() && m_Queue.back().size < kChunkSize)
            {
                // Taken out while it is filled, so the decompression thread cannot pick it up.
                chunk = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (chunk.block == nullptr)
        {
            chunk.block = AcquireBlock();
            if (chunk.block == nullptr)
                return;
        }
        const size_t part = std::min(length, kChunkSize - chunk.size);
        std::memcpy(chunk.block + chunk.size, bytes, part);
        chunk.size += part;
        bytes += part;
        length -= part;
        Mutex::AutoLock lock(m_QueueLock);
        m_Queue.push_back(chunk);
    }
    // Set after the last push, so a thread that reads true finds all the data already queued.
    if (last)
        m_AllDataReceived.store(true, std::memory_order_release);
}

void* WebStream::DecompressionThreadEntry(void* stream)
{
    static_cast<WebStream*>(stream)->DecompressionThread();
    return nullptr;
}

void WebStream::DecompressionThread()
{
    while (!m_Quit.load(std::memory_order_acquire))
    {
        // Read before the queue is examined. Read after finding the queue empty, it could turn
        // true together with a newly pushed block, and the end would be declared with data still
        // waiting.
        const bool allReceived = m_AllDataReceived.load(std::memory_order_acquire);
        bool wait = false;
        while (!wait && !m_Quit.load(std::memory_order_acquire))
        {
            Chunk chunk{0, nullptr};
            {
                Mutex::AutoLock lock(m_QueueLock);
                // A block that is not full stays queued until all data has arrived, since FeedData
                // may still add to it. The first block handled is therefore a full one or the
                // whole download.
                if (m_Queue.empty() || (!allReceived && m_Queue.front().size < kChunkSize))
                {
                    wait = true;
                }
                else
                {
                    chunk = m_Queue.front();
                    m_Queue.pop_front();
                }
            }
            if (wait)
            {
                bool empty;
                {
                    Mutex::AutoLock lock(m_QueueLock);
                    empty = m_Queue.empty();
                }
                if (empty && allReceived)
                {
                    EndCheck();
                    return;
                }
                break;
            }
            const bool ok = ProcessChunk(chunk.block, chunk.size);
            ReleaseBlock(chunk.block);
            // ProcessChunk has already recorded the error and ended the file stream.
            if (!ok)
                return;
        }
        if (m_Quit.load(std::memory_order_acquire))
            break;
        Thread::Sleep(kPollSeconds);
    }
    // Reached only through m_Quit; a download that runs to its end leaves through EndCheck above.
    if (m_FileStream != nullptr)
        m_FileStream->End();
}

// The header gets a single attempt and must fit in the first block, so needing more data is a
// failure here too. On success the arguments move to the body: a 1000-byte block with a 60-byte
// header leaves 940 bytes.
bool WebStream::ProcessHeader(const uint8_t*& bytes, size_t& length)
{
    const int result = ParseHeader(m_Header, bytes, bytes + length);
    if (result != kHeaderComplete)
    {
        Fail("Invalid Mirel Web File (Can't parse header).");
        m_Quit.store(true, std::memory_order_release);
        bytes = nullptr;
        return false;
    }
    bytes += m_Header.headerSize;
    length -= m_Header.headerSize;
    m_HeaderStripped.store(true, std::memory_order_release);
    return true;
}

void WebStream::CreateFileStream()
{
    // Update reads the file stream pointer under this same lock, so it sees either null or a fully
    // set up stream.
    Mutex::AutoLock lock(GetWebStreamList().lock);
    if (!m_Header.parsed)
        return;
    FileStream* stream;
    if (m_Header.compressed)
    {
        stream = new CompressedFileStreamMemory();
    }
    else
    {
        UncompressedFileStream* uncompressed = new UncompressedFileStream();
        // Signed on purpose: 1000 and 60 give 940, while a version 1 header leaves the complete
        // size at 0 and gives -60.
        uncompressed->SetExpectedSize(int64_t(m_Header.completeSize) - int64_t(m_Header.headerSize));
        stream = uncompressed;
    }
    stream->SetExpectedCRC(m_ExpectedCRC);
    m_FileStream = stream;
}

bool WebStream::ProcessChunk(const uint8_t* bytes, size_t length)
{
    if (!m_HeaderStripped.load(std::memory_order_relaxed))
        ProcessHeader(bytes, length);
    if (m_FileStream == nullptr)
        CreateFileStream();
    // After a bad header bytes is null and no file stream exists. The result is still true; the
    // quit flag set by ProcessHeader is what ends the thread's loop.
    if (bytes == nullptr || m_FileStream == nullptr)
    {
        m_BodyBytesProcessed.fetch_add(static_cast<uint32_t>(length), std::memory_order_acq_rel);
        return true;
    }
    m_FileStream->ProcessData(bytes, length);
    if (!m_FileStream->HasError())
    {
        m_BodyBytesProcessed.fetch_add(static_cast<uint32_t>(length), std::memory_order_acq_rel);
        return true;
    }
    // Recorded before End runs, so an error raised there cannot replace this one.
    Fail(m_FileStream->GetError());
    m_FileStream->End();
    return false;
}

// Runs once the queue is drained. A body announced as 940 bytes of which 900 arrived fails here,
// and the finished flag is set even so.
void WebStream::EndCheck()
{
    if (!IsFailed() && (m_FileStream == nullptr || m_FileStream->GetProcessedSize() != m_FileStream->GetTotalSize()))
    {
        Fail("Bad file length.");
        m_Finished.store(true, std::memory_order_release);
        if (m_FileStream != nullptr)
            m_FileStream->End();
        return;
    }
    Finish();
}

void WebStream::Finish()
{
    if (m_FileStream != nullptr)
    {
        // End can raise errors of its own, from the directory or the CRC check. They are recorded
        // before m_Finished is set, so whoever sees the stream finished also sees the failure.
        m_FileStream->End();
        const std::string error = m_FileStream->GetError();
        if (!error.empty())
            Fail(error);
    }
    m_Finished.store(true, std::memory_order_release);
}

// Counts the levels whose end offset, the second number of a pair, has been processed. With ends
// at 100, 300 and 700 and 350 bytes processed, two are complete, and the stream is ready if it
// needs two or fewer.
void WebStream::Update()
{
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.lock);
    if (IsFailed() || m_FileStream == nullptr || m_LevelsComplete >= m_Header.levels.size())
        return;
    const uint32_t processed = m_FileStream->GetProcessedSize();
    uint32_t complete = m_LevelsComplete;
    while (complete < m_Header.levels.size() && m_Header.levels[complete].second <= processed)
        ++complete;
    if (complete == m_LevelsComplete)
        return;

    const int kind = m_FileStream->GetKind();
    if (kind == FileStream::kCompressedMemory || kind == FileStream::kUncompressedMemory)
    {
        // If the directory cannot be parsed yet, the count keeps its old value and the next update
        // tries again.
        if (!ParseDirectoryFromBlocks(*m_FileStream, true))
            return;
        m_LevelsComplete = complete;
    }
    else if (IsFinished())
    {
        m_LevelsComplete = complete;
    }
    m_Ready.store(m_LevelsComplete >= m_Header.levelsNeeded, std::memory_order_release);
    if (m_LevelsComplete >= m_Header.levels.size())
        Unlink();
}

// Does not ask the thread to stop, so the last data must have been fed or the thread ended by an
// error. The caller must not hold the global lock, which the thread needs to create its file
// stream. The update afterwards counts levels completed since the previous one.
void WebStream::WaitAndUpdate()
{
    m_Thread.WaitForExit(false);
    Update();
}

// While a caller holds this lock, other threads cannot update, retain or release a stream.
Mutex& GetWebStreamLock()
{
    return GetWebStreamList().lock;
}

void UpdateAllWebStreams()
{
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.lock);
    // A stream whose levels are all complete leaves the list inside Update.
    const std::vector<WebStream*> streams = list.streams;
    for (WebStream* stream : streams)
        stream->Update();
}

// Frees the pooled blocks only; those held by a live stream stay with it until they are released.
void CleanupWebStreamGlobals()
{
    BlockFreeList& spare = GetBlockFreeList();
    {
        Mutex::AutoLock lock(spare.lock);
        for (uint8_t* block : spare.blocks)
            MIREL_FREE(kMemFile, block);
        spare.blocks.clear();
    }
    CleanupSharedDecompressionDictionary();
}
