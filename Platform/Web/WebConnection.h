// One URL request in flight: what the worker thread's transfer has received so far (status,
// headers, body, progress, error), kept under a lock that the engine takes around its reads.
// Every transfer runs on the one web worker thread; the engine never waits for it.
#pragma once

#include "Runtime/Utilities/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The engine-side request that a connection reports to. Both calls run on the worker thread
// with the connection locked; the owner must not block in them.
class WebConnectionOwner
{
public:
    // After each received chunk (last false) and once after the whole body (last true), with
    // everything received so far.
    virtual void OnConnectionData(const uint8_t* data, size_t size, bool last) = 0;
    // The owner's idea of the full size (given the announced one, 0 when unknown), which the
    // body buffer grows to when it is large enough.
    virtual uint32_t EstimatedSizeForGrowth(uint32_t announced) = 0;

protected:
    ~WebConnectionOwner() = default;
};

struct WebRequestDescription
{
    std::string url;      // credentials already removed
    std::string user;     // answered to an authentication challenge
    std::string password;
    const uint8_t* body = nullptr; // copied; a POST only when bodyLength > 0
    int bodyLength = -1;
    std::vector<std::pair<std::string, std::string>> headers; // sent with a POST, in this order
};

class WebConnection
{
public:
    // The body buffer never reserves more than this beyond what has arrived, whatever length a
    // server announces.
    static const uint32_t kMaxReserveBeyondReceived = 16u * 1024u * 1024u;

    // Checks the request and hands it to the worker. A refused request (an address whose host
    // cannot exist, see IsNeverExistingHostUrl, or a header that is no token or whose value holds
    // CR, LF or NUL) is finished at once with an error, is never looked up and sends nothing. A
    // redirect to a host that cannot exist ends the transfer with the same error before its
    // lookup.
    static std::shared_ptr<WebConnection> Start(const WebRequestDescription& request, WebConnectionOwner* owner);

    ~WebConnection();
    WebConnection(const WebConnection&) = delete;
    WebConnection& operator=(const WebConnection&) = delete;

    // Held around every read of the partial state below (recursive).
    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

    // The request ended, with success or error; nothing changes afterwards, so a reader that
    // saw it set may read the rest without the lock.
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsUploadFinished() const { return m_UploadFinished.load(std::memory_order_acquire); }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_AllocSize; }
    uint32_t GetEstimatedSize() const { return m_EstimatedSize; }
    float GetUploadProgress() const { return m_UploadProgress; }
    double GetETA() const { return m_ETA; }
    bool HasError() const { return m_HasError; }
    std::string GetError() const;
    std::string GetHeader() const;
    int GetStatusCode() const { return m_StatusCode; }

    // Marks the request aborted; the transfer stops at its next callback.
    void Cancel() { m_Aborted.store(true, std::memory_order_release); }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    // The owner is going away: nothing reports to it after this returns.
    void DetachOwner();

    // One line of a response's header block as the transfer hands it over (its line end
    // included): a status line starts a new block and gives the reason text; a "name: value"
    // line is appended to the block as "name: value\n"; anything else is left out. A CR or NUL
    // inside the line is read as a space.
    static void ReadHeaderLine(const char* line, size_t length, std::string& header, std::string& statusReason);

    // Tests: the allocator the body buffer grows with (realloc when null).
    typedef void* (*Reallocator)(void* block, size_t size);
    static void SetReallocatorForTests(Reallocator reallocator);

private:
    friend class WebWorker;
    friend struct WebTransferCallbacks;
    WebConnection(const WebRequestDescription& request, WebConnectionOwner* owner);

    bool Configure(const std::shared_ptr<WebConnection>& self);
    void Fail(const std::string& error);
    void ReceiveResponse();
    size_t Receive(const char* bytes, size_t length);
    void HeaderLine(const char* line, size_t length);
    bool TransferProgress(int64_t downloaded, int64_t uploadTotal, int64_t uploaded);
    bool MayLookUpHost();
    void Done(int result);

    mutable Mutex m_Lock;
    void* m_Easy = nullptr;     // the transfer; created and cleaned up on the worker
    void* m_HeaderList = nullptr;
    std::string m_Url;
    std::string m_User, m_Password;
    std::string m_Body;
    bool m_Post = false;
    std::vector<std::pair<std::string, std::string>> m_Headers;
    WebConnectionOwner* m_Owner; // under m_Lock
    std::atomic<bool> m_Finished{false}, m_UploadFinished{false}, m_Aborted{false};
    // Under m_Lock while the transfer runs:
    uint8_t* m_Data = nullptr;
    uint32_t m_AllocSize = 2;
    uint32_t m_Size = 0;
    uint32_t m_EstimatedSize = 0;
    float m_UploadProgress = 0.0f;
    double m_ETA;
    double m_StartTime;
    bool m_HasError = false;
    std::string m_Error;
    std::string m_Header;         // the response's: "name: value\n" per header
    std::string m_PendingHeader;  // the header block being received
    bool m_ResponseReceived = false;
    bool m_StatusFailed = false;
    int m_StatusCode = 0;
    std::string m_StatusReason;
    double m_NoProgressTimeout = 30.0;
    double m_LastProgressTime = 0.0;
    int64_t m_LastDownloaded = 0, m_LastUploaded = 0;
    char m_ErrorBuffer[256];
};

// Splits "scheme://user:password@rest" into the URL without credentials and the two texts
// (each at most 255 characters); a URL without "@" comes back unchanged with empty credentials.
std::string RemoveUrlCredentials(const std::string& url, std::string& user, std::string& password);
// True for a host name that is reserved never to exist: empty, or "invalid", "test" or
// "example" or a name below one of them, in any letter case, with or without the final dot.
bool IsReservedNeverExistingHost(const std::string& host);
// True for an address that no lookup could ever answer: empty or blank, no absolute URL (the
// transfer would take it for a host name), or an absolute URL whose host is reserved never to
// exist. A URL without a host part ("file:///path") is not one.
bool IsNeverExistingHostUrl(const std::string& url);
// True for a header name that is an HTTP token and a value without CR, LF or NUL.
bool IsAcceptableRequestHeader(const std::string& name, const std::string& value);
// The standard text for an HTTP status ("Not Found"), or null when it has none.
const char* HttpStatusText(int status);

// Stops the worker thread after ending every transfer (tests and shut-down); the next request
// starts it again.
void ShutdownWebTransfers();
// The worker thread's name, as the system lists the process's threads.
constexpr const char kWebWorkerThreadName[] = "MirelWeb";
