#pragma once
// Turns a downloaded web container into files while the download is still running: the
// download thread feeds bytes in 128 KB chunks, the stream's own decompression thread strips
// the container header and feeds the body to a file stream, and the main thread marks the
// stream ready once enough leading levels are complete.

#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class FileStream;

// The parsed container header (numbers big-endian, texts zero-terminated).
struct WebStreamHeader
{
    uint32_t formatVersion = 0;
    std::string firstVersion;  // stored, not interpreted
    std::string secondVersion; // stored, not interpreted
    uint32_t sizeField = 0;    // stored, not used
    uint32_t headerSize = 0;   // bytes from the signature to the body
    uint32_t completeSize = 0; // the whole container, header included; 0 before version 2
    uint32_t levelsNeeded = 0;
    // Per level: a value that is stored only, and the end offset of its data in the body.
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool parsed = false;
    bool compressed = false;
};

class WebStream
{
public:
    enum ParseResult
    {
        kHeaderComplete = 0,
        kHeaderNeedsMoreData = 1,
        kHeaderInvalid = 2
    };
    enum { kChunkSize = 0x20000 };

    // Parses a header from [bytes, end); 0 complete, 1 more bytes needed, 2 not a container.
    static int ParseHeader(WebStreamHeader& header, const uint8_t* bytes, const uint8_t* end);

    // Starts the decompression thread and joins the global list. The reference count starts
    // at 0: the creator calls Retain once. Instances are allocated under "File".
    WebStream(const char* cacheFolder, int cacheVersion, uint32_t expectedCRC);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    void Retain();
    // The last Release destroys the stream; its decompression thread is joined outside the
    // global lock (the thread itself may be waiting for that lock).
    void Release();

    // Queues received bytes; last marks the download complete. Called on the download thread.
    void FeedData(const uint8_t* bytes, size_t length, bool last);
    bool IsDone() const;
    // Main thread, once per frame: counts complete levels and sets ready.
    void Update();
    // Waits for the decompression thread to process everything queued, then updates.
    void WaitAndUpdate();
    void SetThreadPriority(int priority);

    std::string GetError() const;
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    // The container's complete size, 0 until the header has been stripped.
    uint32_t GetCompleteSize() const;
    const std::string& GetCacheFolder() const { return m_CacheFolder; }
    int GetCacheVersion() const { return m_CacheVersion; }
    uint32_t GetLevelsComplete() const { return m_LevelsComplete; }
    uint32_t GetBodyBytesProcessed() const { return m_BodyBytesProcessed.load(std::memory_order_acquire); }
    // Null until the first body bytes are processed; owned by the stream. Read it once the
    // stream is finished, or under the global lock.
    FileStream* GetFileStream() const { return m_FileStream; }
    // True while the stream is still in the global list of per-frame updates.
    bool IsInUpdateList() const;

private:
    struct Chunk
    {
        size_t size;
        uint8_t* block; // kChunkSize bytes from the block free list
    };

    ~WebStream();
    static void* DecompressionThreadEntry(void* stream);
    void DecompressionThread();
    bool ProcessChunk(const uint8_t* bytes, size_t length);
    bool ProcessHeader(const uint8_t*& bytes, size_t& length);
    void CreateFileStream();
    void EndCheck();
    void Finish();
    void Fail(const std::string& error);
    uint8_t* AcquireBlock();
    void ReleaseBlock(uint8_t* block);
    void Unlink();

    std::atomic<int> m_BlocksInUse;
    std::string m_CacheFolder; // empty: kept in memory (always, in this system)
    int m_CacheVersion;
    uint32_t m_LevelsComplete; // main thread
    int32_t m_ReferenceCount;  // under the global lock
    std::atomic<uint32_t> m_BodyBytesProcessed;
    uint32_t m_ExpectedCRC; // 0: no check
    std::atomic<bool> m_Ready, m_HeaderStripped, m_Quit, m_AllDataReceived, m_Finished, m_Failed;
    mutable Mutex m_ErrorLock;
    std::string m_Error; // guarded by m_ErrorLock
    WebStreamHeader m_Header; // written by the decompression thread before the file stream exists
    Thread m_Thread;
    FileStream* m_FileStream; // owned; created under the global lock
    Mutex m_QueueLock;
    std::deque<Chunk> m_Queue; // guarded by m_QueueLock
};

// The global web-stream lock (recursive): guards the list, the reference counts and the
// creation of file streams.
Mutex& GetWebStreamLock();
// Runs Update on every stream in the global list (the PlayerLoop, once per frame).
void UpdateAllWebStreams();
// Frees the spare chunk blocks and the shared decompression dictionary (at exit).
void CleanupWebStreamGlobals();
