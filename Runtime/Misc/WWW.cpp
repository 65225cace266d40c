/*
 * Implements the platform-independent half of a web request: reference counting, recognising a
 * web-stream container in the arriving bytes, and waiting for completion. The platform's subclass
 * passes the received bytes to FeedWebStream, which creates a WebStream once the container header
 * is complete and from then on feeds it the new bytes. IsDone, IsCached and StopWebStream consult
 * that stream under the partial-data lock. ScheduleCallWhenWWWDone polls IsDone through a
 * repeating delayed call, whose record holds a reference to the request until its clean-up runs.
 */
#include "Runtime/Misc/WWW.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/WebStream.h"

#include <algorithm>
#include <cstring>

namespace
{
std::atomic<int> s_LiveRequests{0};

// True while the received bytes may still begin a container signature (with its terminating
// zero). Plain data is told apart from its first bytes, so that a long body without a zero byte
// is not scanned again with every chunk.
bool MayBeginContainer(const uint8_t* data, size_t size)
{
    static const char* const kSignatures[] = {"MirelWeb", "MirelRaw"};
    // Nine bytes are the eight characters and the terminating zero. With fewer received, just
    // those are compared: "Mir" matches both signatures and stays undecided, while "<htm" fails
    // both.
    const size_t length = std::min<size_t>(size, 9);
    for (const char* signature : kSignatures)
        if (std::memcmp(data, signature, length) == 0)
            return true;
    return false;
}

struct WaitRecord
{
    WWW* www;
    DelayedCallManager::DelayedCall* callback;
    void* userData;
    DelayedCallManager::CleanupUserData* cleanup;
    bool called;
};

void CleanupWaitRecord(void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    // This gives back the reference taken in ScheduleCallWhenWWWDone. The user's clean-up is null
    // here when WaitForWWWDone has taken it over, so it runs once.
    record->www->Release();
    if (record->cleanup)
        record->cleanup(record->userData);
    delete record;
}

bool IsWaitRecord(void* userData, void* record)
{
    return userData == record;
}
} // namespace

WWW::WWW(bool cached, int cacheVersion, uint32_t crc) : m_Cached(cached), m_CacheVersion(cacheVersion), m_CRC(crc)
{
    ++s_LiveRequests;
}

WWW::~WWW()
{
    if (m_WebStream)
        m_WebStream->Release();
    --s_LiveRequests;
}

int WWW::GetLiveCount()
{
    return s_LiveRequests.load();
}

void WWW::Release()
{
    // The acquire-release order makes writes by other threads before their release visible to the
    // thread that deletes.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

bool WWW::IsDone()
{
    LockPartialData();
    WebStream* stream = m_WebStream;
    UnlockPartialData();
    // For a container, the end of the transfer is not enough: the stream has to finish too.
    if (stream)
        return stream->IsDone();
    return IsFinished();
}

void WWW::StopWebStream()
{
    LockPartialData();
    WebStream* stream = m_WebStream;
    // The extra reference keeps the stream alive during the wait below. The wait runs without the
    // lock, because the transfer needs the lock to feed the stream.
    if (stream)
        stream->Retain();
    UnlockPartialData();
    if (!stream)
        return;
    stream->WaitAndUpdate();
    stream->Release();
}

bool WWW::IsCached()
{
    LockPartialData();
    WebStream* stream = m_WebStream;
    // Once a stream exists, having a cache folder decides; until then the flag given at creation
    // is the answer.
    const bool cached = stream ? !stream->GetCacheFolder().empty() : m_Cached;
    UnlockPartialData();
    return cached;
}

void WWW::SetThreadPriority(int priority)
{
    LockPartialData();
    // Stored as well as forwarded, since a stream created later by FeedWebStream starts with this
    // value.
    m_ThreadPriority = priority;
    if (m_WebStream)
        m_WebStream->SetThreadPriority(priority);
    UnlockPartialData();
}

void WWW::FeedWebStream(const uint8_t* data, size_t size, bool last, const char* url)
{
    if (!m_HeaderDecided && size > 0 && !MayBeginContainer(data, size))
        m_HeaderDecided = true;
    // Reached again with each chunk while the header is incomplete; a result that is neither
    // invalid nor complete leaves the question open for the next call.
    if (!m_HeaderDecided)
    {
        WebStreamHeader header;
        const int result = WebStream::ParseHeader(header, data, data + size);
        if (result == WebStream::kHeaderInvalid)
            m_HeaderDecided = true;
        else if (result == WebStream::kHeaderComplete)
        {
            // The URL and version go to the stream just for a cached request; the CRC goes along
            // in both cases.
            WebStream* stream = m_Cached ? new WebStream(url, m_CacheVersion, m_CRC) : new WebStream(nullptr, 0, m_CRC);
            stream->SetThreadPriority(m_ThreadPriority);
            stream->Retain();
            m_WebStream = stream;
            m_HeaderDecided = true;
        }
    }
    if (m_WebStream)
    {
        // The data pointer is the start of the whole body so far, not of the new chunk. With 100
        // bytes fed and a size of 250, the stream gets the 150 bytes from offset 100. The first
        // feed starts at offset 0 and so includes the header.
        m_WebStream->FeedData(data + m_BytesFed, size - size_t(m_BytesFed), last);
        m_BytesFed = int32_t(size);
    }
}

// ---- waiting for a request ---------------------------------------------------------------------

void WaitForWWWDone(Object* object, void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    // The called flag stops a second callback should this function be entered again for the same
    // record.
    if (record->called || !record->www->IsDone())
        return;
    record->called = true;
    // Cancel first: the callback may stop the waiting object's coroutines, which cancels this
    // call too; its clean-up then runs once, here.
    if (DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetGameManagerIfExists(kDelayedCallManager)))
    {
        // Cancelling runs the record's clean-up, which drops its reference and deletes the record.
        // This reference and the local copies keep what the callback and the final steps need.
        record->www->Retain();
        WWW* www = record->www;
        DelayedCallManager::DelayedCall* callback = record->callback;
        void* callbackData = record->userData;
        DelayedCallManager::CleanupUserData* cleanup = record->cleanup;
        // The callback's user data must outlive the clean-up of the wait, which would free it:
        // take the clean-up over and run it after the callback.
        record->cleanup = nullptr;
        calls->CancelCallDelayed(PPtr<Object>(object), &WaitForWWWDone, &IsWaitRecord, record);
        callback(object, callbackData);
        if (cleanup)
            cleanup(callbackData);
        www->Release();
    }
}

void ScheduleCallWhenWWWDone(WWW* www, DelayedCallManager::DelayedCall* callback, Object* object, void* userData,
                             DelayedCallManager::CleanupUserData* cleanup)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetGameManagerIfExists(kDelayedCallManager));
    if (!www || !calls)
    {
        if (!calls)
            ErrorString("A download can't be waited for: there is no DelayedCallManager");
        // Ownership of the user data passes to this function even when nothing can be scheduled,
        // so it is cleaned up here and the callback never runs.
        if (cleanup)
            cleanup(userData);
        return;
    }
    www->Retain();
    WaitRecord* record = new WaitRecord{www, callback, userData, cleanup, false};
    // The record itself is the user data, so IsWaitRecord can match this one wait by address when
    // several waits exist for the same object.
    calls->CallDelayed(&WaitForWWWDone, PPtr<Object>(object), 0.0f, record, -1.0f, &CleanupWaitRecord,
                       DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
}
