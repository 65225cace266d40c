// WWW: a reference-counted web request, the engine's one path for downloads and form posts.
// Scripts reach it through the managed WWW class; a coroutine that yields it resumes once the
// request is done. The platform's request (iPhoneWWW) fills it; a download that starts with a
// web-stream container also feeds a WebStream while it arrives.
#pragma once

#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class WebStream;
class AudioClip;
class Object;

class WWW
{
public:
    typedef std::map<std::string, std::string> Headers;

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    // Taken around every read of the partial data: the transfer fills it from another thread.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null without an error. The text stays valid until the request is released.
    virtual const char* GetError() = 0;
    virtual void SetUnusedOption(int) {}
    // The URL as requested, without credentials.
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    virtual bool IsDownloadingDone() = 0;
    virtual void StopWebStream();
    virtual bool HasCrossDomainPolicy() { return true; }
    virtual int GetType() = 0;
    virtual WebStream* GetWebStream() { return m_WebStream; }
    virtual bool IsCached();
    virtual void SetThreadPriority(int priority);
    virtual ~WWW();
    virtual bool IsFinished() = 0;
    virtual uint32_t GetEstimatedSize() = 0;

    // The web stream (when there is one) has finished, else the request has.
    bool IsDone();

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release (from any thread) destroys the request.
    void Release();
    int GetReferenceCountForTests() const { return m_ReferenceCount.load(); }

    // Requests alive now (tests check that none is leaked).
    static int GetLiveCount();

protected:
    WWW(bool cached, int cacheVersion, uint32_t crc);

    // Classifies the received bytes as a container or not, and hands a container's stream the
    // bytes it has not seen yet. Called with the partial data locked.
    void FeedWebStream(const uint8_t* data, size_t size, bool last, const char* url);

    WebStream* m_WebStream = nullptr;
    bool m_HeaderDecided = false;
    int32_t m_BytesFed = 0;
    AudioClip* m_AudioClip = nullptr;
    bool m_Cached;
    int32_t m_CacheVersion;
    uint32_t m_CRC;
    int32_t m_ThreadPriority = 2;
    std::string m_ResponseHeaders;
    std::atomic<int32_t> m_ReferenceCount{1};
};

// A new request with one reference. Post data with a length above 0 makes a POST carrying
// "Content-Length" and the headers in name order; otherwise a GET without custom headers.
WWW* CreateWWW(const char* url, const char* postData, int postLength, const WWW::Headers& headers, bool cached,
               int cacheVersion, uint32_t crc);

// Takes a reference of the request and queues a repeating delayed call (mode 10) for the object
// that calls callback(object, userData) once the request is done, then cancels itself; its
// clean-up releases the request and runs cleanup(userData).
void ScheduleCallWhenWWWDone(WWW* www, DelayedCallManager::DelayedCall* callback, Object* object, void* userData,
                             DelayedCallManager::CleanupUserData* cleanup);
// The delayed-call function that waits (StopAllCoroutines cancels it by this address).
void WaitForWWWDone(Object* object, void* userData);
