/*
 * Runs web requests on one worker thread over a libcurl multi handle and collects each response in
 * a growing buffer. Start refuses impossible addresses and bad headers at once, and otherwise
 * queues the connection; the worker then configures it, drives it and calls Done. While data
 * arrives, libcurl's callbacks fill the connection and tell its owner, under the connection's
 * m_Lock. m_Finished is stored last, with release order, so a thread that sees it set with an
 * acquire load also sees the final result. Failures of a request are reported through its stored
 * error, of which the first one wins.
 */
#include "Platform/Web/WebConnection.h"

#include "Platform/Web/WebSettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <pthread.h>
#include <mutex>
#include <thread>

namespace
{
// Null means std::realloc. It is atomic because it is set from outside while the worker reads it.
std::atomic<WebConnection::Reallocator> s_Reallocator{nullptr};

// The steady clock does not jump when the system time is changed, so timeouts and rates stay
// correct.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool IsTokenCharacter(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also matches the terminating NUL of the list, so a zero character has to be ruled out
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    // The casts matter: std::tolower is undefined for the negative values that a signed char can
    // hold.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Headers the transfer itself owns: a script's value would contradict the body it sends.
bool IsTransferOwnedHeader(const std::string& name)
{
    return EqualsIgnoringCase(name, "Content-Length") || EqualsIgnoringCase(name, "Host") ||
           EqualsIgnoringCase(name, "Transfer-Encoding");
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "::1" || host == "[::1]")
        return true;
    return host.compare(0, 4, "127.") == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The host of an absolute URL as the transfer would look it up ("" for none), or false when the
// text is no absolute URL (the transfer would guess a scheme and look the text up as a host).
bool UrlHost(const std::string& url, bool& hasHost, std::string& host)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    bool absolute = false;
    hasHost = false;
    host.clear();
    // Schemes unknown to libcurl still parse here, so they count as absolute. No flag allows a
    // missing scheme to be guessed, so "www/page" fails and yields false.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        absolute = true;
        char* found = nullptr;
        if (curl_url_get(parsed, CURLUPART_HOST, &found, 0) == CURLUE_OK && found)
        {
            hasHost = true;
            host = found;
        }
        // found is still null when the URL has no host, which curl_free accepts.
        curl_free(found);
    }
    curl_url_cleanup(parsed);
    return absolute;
}

const char* const kImpossibleHostError =
    "WWW: the address names no host that can exist (it is empty, or its host is a .invalid, .test or "
    ".example name); nothing was sent";

// Credentials are only ever sent where they cannot be read on the way: over TLS, or to this
// machine.
bool MaySendCredentials(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    // Stays false unless parsing, scheme and host all succeed, so a URL that cannot be judged gets
    // no credentials.
    bool allowed = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        {
            const std::string schemeText = scheme;
            // Any host qualifies with https, but plain http only with a loopback host.
            allowed = schemeText == "https" || ((schemeText == "http") && IsLoopbackHost(host));
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return allowed;
}
} // namespace

// ---- pure helpers ------------------------------------------------------------------------------

std::string RemoveUrlCredentials(const std::string& url, std::string& user, std::string& password)
{
    user.clear();
    password.clear();
    const size_t schemeEnd = url.find("://");
    const size_t start = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    // Only an "@" inside the authority separates credentials: one in the path or the query is
    // part of the resource.
    const size_t authorityEnd = std::min(url.find_first_of("/?#", start), url.size());
    // The search runs backwards from the last authority character, so a further "@" inside the
    // password stays in the password. The test for 0 prevents the unsigned subtraction from
    // wrapping.
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < start || at >= authorityEnd)
        return url;
    const std::string credentials = url.substr(start, at - start);
    const size_t colon = credentials.find(':');
    // Only the first colon separates, so a password may contain more of them. Without a colon the
    // position is npos, and min turns that into the limit of 255 characters.
    user = credentials.substr(0, std::min<size_t>(colon, 255));
    if (colon != std::string::npos)
        password = credentials.substr(colon + 1, 255);
    return url.substr(0, start) + url.substr(at + 1);
}

bool IsReservedNeverExistingHost(const std::string& host)
{
    std::string name = LowerCase(host);
    // "name." is the same name as "name", made absolute.
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty())
        return true;
    for (const char* reserved : {"invalid", "test", "example"})
        if (name == reserved || EndsWith(name, std::string(".") + reserved))
            return true;
    return false;
}

// True for each address that must not reach the resolver: blank text, text that is not an absolute
// URL, and reserved hosts. Start asks this for the first address and MayLookUpHost for the address
// of each later lookup.
bool IsNeverExistingHostUrl(const std::string& url)
{
    // Also true for an empty string, where the search finds nothing.
    if (url.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    bool hasHost = false;
    std::string host;
    if (!UrlHost(url, hasHost, host))
        return true;
    // A URL without a host part ("file:///path") names no host to look up.
    return hasHost && IsReservedNeverExistingHost(host);
}

// A line break in a value would end the header line and turn the rest into a header of its own, so
// such a value is refused and not repaired. The name must be a non-empty token, which also rules
// out spaces and colons.
bool IsAcceptableRequestHeader(const std::string& name, const std::string& value)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (!IsTokenCharacter(c))
            return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// Returns null for a status outside the table; ReceiveResponse then uses the reason the server
// sent.
const char* HttpStatusText(int status)
{
    static const std::map<int, const char*> texts = {
        {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
        {206, "Partial Content"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
        {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
        {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
        {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
        {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}};
    const auto found = texts.find(status);
    return found == texts.end() ? nullptr : found->second;
}

// ---- the worker --------------------------------------------------------------------------------

// The one thread that runs every transfer, over a libcurl multi handle.
class WebWorker
{
public:
    static WebWorker& Get()
    {
        static WebWorker worker;
        return worker;
    }

    // Starts the thread with the first connection, and again with the first one after a Shutdown.
    // m_Multi is set before the thread exists, so Run can read it without the lock.
    void Add(const std::shared_ptr<WebConnection>& connection)
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        if (!m_Thread.joinable())
        {
            m_Quit = false;
            m_Multi = curl_multi_init();
            m_Thread = std::thread([this] { Run(); });
        }
        m_Incoming.push_back(connection);
        // Ends the worker's wait in curl_multi_poll, so a new connection need not wait out the 100
        // ms. It comes after the push, so the woken worker finds the connection in the queue.
        curl_multi_wakeup(static_cast<CURLM*>(m_Multi));
    }

    // Stops the worker and waits for it; transfers still running end with an error. A call without
    // a running thread returns at once, so the destructor may repeat it.
    void Shutdown()
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(m_QueueLock);
            if (!m_Thread.joinable())
                return;
            m_Quit = true;
            curl_multi_wakeup(static_cast<CURLM*>(m_Multi));
            // The thread is moved out under the lock but joined outside it. Run takes the same
            // lock in each round, so joining while holding it would deadlock.
            thread = std::move(m_Thread);
        }
        thread.join();
        std::lock_guard<std::mutex> lock(m_QueueLock);
        // The multi handle may go only after the join, because Run uses it until it returns.
        curl_multi_cleanup(static_cast<CURLM*>(m_Multi));
        m_Multi = nullptr;
    }

    ~WebWorker() { Shutdown(); }

private:
    WebWorker() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    // The worker's loop: take over new connections, let libcurl work, finish what has ended, then
    // wait. Configure and Done are called from here, as are libcurl's callbacks, which run inside
    // curl_multi_perform.
    void Run()
    {
        // Named, so that a look at the process's threads tells the transfers' worker apart.
        pthread_setname_np(pthread_self(), kWebWorkerThreadName);
        CURLM* multi = static_cast<CURLM*>(m_Multi);
        // Holds a reference to each running connection, because libcurl knows it only by raw
        // pointers. A caller may drop its own reference without the object disappearing during a
        // callback.
        std::map<CURL*, std::shared_ptr<WebConnection>> running;
        for (;;)
        {
            std::deque<std::shared_ptr<WebConnection>> incoming;
            bool quit;
            {
                // Queue and quit flag are read under one lock, so a connection queued before the
                // quit is still taken over and then ended through Done. The swap keeps the lock
                // short, and Configure runs without it.
                std::lock_guard<std::mutex> lock(m_QueueLock);
                incoming.swap(m_Incoming);
                quit = m_Quit;
            }
            for (const std::shared_ptr<WebConnection>& connection : incoming)
            {
                // A connection that could not be configured has already recorded its error and
                // finished, and has no handle to add.
                if (!connection->Configure(connection))
                    continue;
                CURL* easy = static_cast<CURL*>(connection->m_Easy);
                running[easy] = connection;
                curl_multi_add_handle(multi, easy);
            }
            if (quit)
            {
                for (auto& entry : running)
                {
                    // The handle leaves the multi handle before Done, because Done destroys it.
                    curl_multi_remove_handle(multi, entry.first);
                    entry.second->Done(CURLE_ABORTED_BY_CALLBACK);
                }
                return;
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            {
                if (message->msg != CURLMSG_DONE)
                    continue;
                // Handle and result are copied first, since removing the handle makes the message
                // invalid.
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(multi, easy);
                auto found = running.find(easy);
                if (found == running.end())
                    continue;
                // This copy keeps the connection alive through Done after the map has let go of
                // it.
                std::shared_ptr<WebConnection> connection = found->second;
                running.erase(found);
                connection->Done(result);
            }
            // Without socket activity the wait ends after 100 ms. The next curl_multi_perform then
            // gives libcurl the chance to call Progress, which is where a cancel or a silent
            // server is noticed.
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    }

    std::mutex m_QueueLock;
    std::deque<std::shared_ptr<WebConnection>> m_Incoming;
    bool m_Quit = false;
    void* m_Multi = nullptr;
    std::thread m_Thread;
};

void ShutdownWebTransfers()
{
    WebWorker::Get().Shutdown();
}

// ---- libcurl's callbacks, on the worker --------------------------------------------------------

struct WebTransferCallbacks
{
    // Returning fewer bytes than were offered makes libcurl end the transfer with a write error;
    // Receive uses this to stop.
    static size_t Write(char* bytes, size_t size, size_t count, void* user)
    {
        return static_cast<WebConnection*>(user)->Receive(bytes, size * count);
    }
    static size_t Header(char* bytes, size_t size, size_t count, void* user)
    {
        // The full length is always returned, so no header line can stop the transfer.
        static_cast<WebConnection*>(user)->HeaderLine(bytes, size * count);
        return size * count;
    }
    static int Progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        // libcurl expects 0 to go on and anything else to abort, the reverse of TransferProgress's
        // result.
        return static_cast<WebConnection*>(user)->TransferProgress(downloaded, uploadTotal, uploaded) ? 0 : 1;
    }
    // Before every host lookup, the first request's and each redirect's: a host that cannot exist
    // ends the transfer instead of reaching the resolver.
    static int ResolverStart(void*, void*, void* user)
    {
        return static_cast<WebConnection*>(user)->MayLookUpHost() ? 0 : 1;
    }
};

// ---- the connection ----------------------------------------------------------------------------

WebConnection::WebConnection(const WebRequestDescription& request, WebConnectionOwner* owner)
    : m_Url(request.url), m_User(request.user), m_Password(request.password), m_Owner(owner),
      m_ETA(std::numeric_limits<double>::infinity()), m_StartTime(Now())
{
    m_Data = static_cast<uint8_t*>(std::calloc(1, m_AllocSize));
    m_ErrorBuffer[0] = '\0';
    // Only a non-empty body makes the request a POST. The headers are taken over only in that
    // case, so a request without a body sends none of them.
    m_Post = request.body && request.bodyLength > 0;
    if (m_Post)
    {
        // The body is copied, so the caller may free its bytes once the constructor is done.
        m_Body.assign(reinterpret_cast<const char*>(request.body), size_t(request.bodyLength));
        m_Headers = request.headers;
    }
}

WebConnection::~WebConnection()
{
    // Done has normally destroyed the handle already. If one is left, it goes before the header
    // list that it refers to.
    if (m_Easy)
        curl_easy_cleanup(static_cast<CURL*>(m_Easy));
    if (m_HeaderList)
        curl_slist_free_all(static_cast<curl_slist*>(m_HeaderList));
    std::free(m_Data);
}

// Never returns null: a refused request is a connection that is already finished and carries its
// error. The refusals do not reach the worker, so no thread is started for them.
std::shared_ptr<WebConnection> WebConnection::Start(const WebRequestDescription& request, WebConnectionOwner* owner)
{
    std::shared_ptr<WebConnection> connection(new WebConnection(request, owner));
    if (IsNeverExistingHostUrl(connection->m_Url))
    {
        // Finished here, before the worker sees it: not looked up, nothing sent, and done in the
        // same frame whatever the resolver or the thread timing. The caller says which of its
        // settings held the address.
        Mutex::AutoLock lock(connection->m_Lock);
        connection->Fail(kImpossibleHostError);
        connection->m_Finished.store(true, std::memory_order_release);
        return connection;
    }
    if (connection->m_Post)
    {
        for (const auto& header : connection->m_Headers)
        {
            // One bad header refuses the whole request; it is not sent without that header.
            if (!IsAcceptableRequestHeader(header.first, header.second))
            {
                Mutex::AutoLock lock(connection->m_Lock);
                // The value is not repeated: it may hold a secret.
                const std::string error = "WWW: refused the request header \"" + header.first +
                                          "\": a header name must be a token and its value hold no CR, LF or NUL";
                ErrorString(error);
                connection->Fail(error);
                connection->m_Finished.store(true, std::memory_order_release);
                return connection;
            }
        }
    }
    WebWorker::Get().Add(connection);
    return connection;
}

// Runs on the worker and prepares the libcurl handle. On false the connection is finished with an
// error and must not be added to the multi handle.
bool WebConnection::Configure(const std::shared_ptr<WebConnection>& self)
{
    CURL* easy = curl_easy_init();
    if (!easy)
    {
        Mutex::AutoLock lock(m_Lock);
        Fail("WWW: could not start the transfer");
        m_Finished.store(true, std::memory_order_release);
        return false;
    }
    m_Easy = easy;
    // A copy taken once, so later changes to the settings affect only transfers configured after
    // them.
    const WebSettings settings = GetWebSettings();
    curl_easy_setopt(easy, CURLOPT_URL, m_Url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, self.get());
    // Without this libcurl may use signals for timeouts, which does not suit a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes into this member until the handle is destroyed, so the buffer has to live as
    // long as the handle. Done reads it for the error text.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_ErrorBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // "file" is missing here on purpose: a URL given by the caller may name a local file, but a
    // server's redirect may not.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // A redirect to another host never carries the credentials on.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
    // Kept between a millisecond (0 would mean libcurl's own default) and a day.
    const double connectMilliseconds = std::min(std::max(settings.connectTimeout * 1000.0, 1.0), 86400000.0);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectMilliseconds));
    m_NoProgressTimeout = settings.noProgressTimeout;
    // The silence clock starts here and not in the constructor, so time spent in the queue does
    // not count. Time spent connecting does.
    m_LastProgressTime = Now();
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebTransferCallbacks::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebTransferCallbacks::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WebTransferCallbacks::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only when this is 0. The no-progress timeout and the
    // ending of a quiet transfer on cancel depend on it.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &WebTransferCallbacks::ResolverStart);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, this);
    // Judged by the address the request starts with. When it is refused, user and password are not
    // given to libcurl at all.
    if (MaySendCredentials(m_Url))
    {
        // Answered only to a challenge: the first request goes out without them.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_User.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_Password.c_str());
    }
    if (m_Post)
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and copies nothing, so m_Body must not change while the
        // transfer runs. The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_Body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_Body.size()));
        curl_slist* list = nullptr;
        char length[32];
        std::snprintf(length, sizeof(length), "Content-Length: %d", int(m_Body.size()));
        list = curl_slist_append(list, length);
        for (const auto& header : m_Headers)
        {
            if (IsTransferOwnedHeader(header.first))
                continue;
            list = curl_slist_append(list, (header.first + ": " + header.second).c_str());
        }
        // No wait for a "100 Continue" before the body.
        list = curl_slist_append(list, "Expect:");
        // libcurl does not copy the list, so the connection keeps it and frees it only in the
        // destructor, after the handle is gone.
        m_HeaderList = list;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    }
    return true;
}

// Keeps the first error and ignores later ones. A timeout text set in TransferProgress therefore
// survives the general abort that Done sees afterwards. The caller holds m_Lock.
void WebConnection::Fail(const std::string& error)
{
    if (m_HasError)
        return;
    m_HasError = true;
    m_Error = error;
}

std::string WebConnection::GetError() const
{
    // Returns a copy made under the lock, because the worker may be writing the text at the same
    // time.
    Mutex::AutoLock lock(m_Lock);
    return m_Error;
}

std::string WebConnection::GetHeader() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Header;
}

// The worker calls the owner only while holding m_Lock. Called from another thread, this waits for
// such a call to end, and no new one follows. The transfer itself stops at its next data or
// progress callback.
void WebConnection::DetachOwner()
{
    Mutex::AutoLock lock(m_Lock);
    m_Owner = nullptr;
}

void WebConnection::SetReallocatorForTests(Reallocator reallocator)
{
    s_Reallocator.store(reallocator);
}

void WebConnection::HeaderLine(const char* line, size_t length)
{
    Mutex::AutoLock lock(m_Lock);
    // The lines collect in m_PendingHeader and become visible through GetHeader only once
    // ReceiveResponse copies them.
    ReadHeaderLine(line, length, m_PendingHeader, m_StatusReason);
}

// Adds one raw line to a block of "name: value" lines, each ended by "\n". "Content-Type:
// text/html\r\n" becomes "Content-Type: text/html\n". Blank lines and lines without a name or
// colon are dropped.
void WebConnection::ReadHeaderLine(const char* line, size_t length, std::string& header, std::string& statusReason)
{
    std::string text(line, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // A CR or NUL inside a line ends no line here, but would end one for the readers of the
    // block (the scripts' line reader, a C text): each becomes a space, as HTTP asks of them.
    for (char& c : text)
        if (c == '\r' || c == '\0')
            c = ' ';
    if (text.compare(0, 5, "HTTP/") == 0)
    {
        // A new response (after a redirect or a challenge): its headers replace the last ones.
        header.clear();
        const size_t space = text.find(' ');
        statusReason.clear();
        if (space != std::string::npos)
        {
            // The reason is all that follows the second space: "HTTP/1.1 404 Not Here" gives "Not
            // Here". Without a second space it stays empty.
            const size_t reason = text.find(' ', space + 1);
            if (reason != std::string::npos)
                statusReason = text.substr(reason + 1);
        }
        return;
    }
    const size_t colon = text.find(':');
    if (text.empty() || colon == std::string::npos || colon == 0)
        return;
    size_t value = colon + 1;
    while (value < text.size() && (text[value] == ' ' || text[value] == '\t'))
        ++value;
    header += text.substr(0, colon) + ": " + text.substr(value) + "\n";
}

// Settles status, headers and expected size once per connection. The first body bytes trigger it,
// or Done for a successful transfer without a body. By then libcurl has followed the redirects, so
// the values are those of the final response. The caller holds m_Lock.
void WebConnection::ReceiveResponse()
{
    if (m_ResponseReceived)
        return;
    m_ResponseReceived = true;
    CURL* easy = static_cast<CURL*>(m_Easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* scheme = nullptr;
    curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme);
    const bool http = scheme && (EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https"));
    m_Header = m_PendingHeader;
    m_StatusCode = int(status);
    // Other schemes are left out because a file transfer has no HTTP status and reports 0, which
    // would otherwise count as a failure.
    if (http && (status < 200 || status > 299))
    {
        const char* text = HttpStatusText(int(status));
        char error[320];
        // The table's text comes first, as in "404 Not Found"; the server's own reason is used for
        // unlisted codes. snprintf cuts an overlong reason to the buffer.
        std::snprintf(error, sizeof(error), "%d %s", int(status), text ? text : m_StatusReason.c_str());
        Fail(error);
        m_StatusFailed = true;
        m_Size = 0;
    }
    // libcurl reports -1 for an unknown length, and then the estimate keeps its earlier value. A
    // length beyond 32 bits is clamped.
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0)
        m_EstimatedSize = uint32_t(std::min<curl_off_t>(length, std::numeric_limits<uint32_t>::max()));
    m_UploadFinished.store(true, std::memory_order_release);
}

// Appends a block of body bytes and tells the owner. It returns the full length to go on and 0 to
// stop the transfer. The lock is held throughout, so the owner cannot be detached between the
// check and the calls to it.
size_t WebConnection::Receive(const char* bytes, size_t length)
{
    Mutex::AutoLock lock(m_Lock);
    ReceiveResponse();
    // A destroyed owner, an error status or a cancel ends the transfer here.
    if (!m_Owner || m_StatusFailed || m_HasError)
        return 0;
    // Sizes are kept in 32 bits. The sum is checked in 64 bits first, so the 32-bit additions
    // below cannot wrap.
    if (uint64_t(m_Size) + length > std::numeric_limits<uint32_t>::max())
    {
        DebugLogMessage("WWW: out of memory", 0, "", 120, kLogModeError);
        Fail("WWW: out of memory");
        return 0;
    }
    const uint32_t chunk = uint32_t(length);
    if (m_Size + chunk > m_AllocSize)
    {
        const uint64_t estimated = m_Owner->EstimatedSizeForGrowth(m_EstimatedSize);
        // With 1000 bytes allocated, 900 used and a chunk of 200, an estimate of at least 1200 is
        // taken as it is; otherwise the capacity becomes 1500 + 200 = 1700. Growing by half keeps
        // the number of reallocations low when no useful length is known.
        uint64_t capacity = estimated >= uint64_t(m_AllocSize) + chunk ? estimated
                                                                        : uint64_t(m_AllocSize) * 3 / 2 + chunk;
        // An announced length is only a claim: reserve no more than a bound beyond what arrived.
        capacity = std::min<uint64_t>(capacity, uint64_t(m_Size) + chunk + kMaxReserveBeyondReceived);
        // Neither limit can fall below what is needed now: the first includes m_Size + chunk, and
        // the check above has shown that this sum fits in 32 bits.
        capacity = std::min<uint64_t>(capacity, std::numeric_limits<uint32_t>::max());
        Reallocator reallocate = s_Reallocator.load();
        void* grown = reallocate ? reallocate(m_Data, size_t(capacity)) : std::realloc(m_Data, size_t(capacity));
        // A failed reallocation leaves the old block valid, so m_Data is replaced only after this
        // test and the destructor still has a block to free.
        if (!grown)
        {
            DebugLogMessage("WWW: out of memory", 0, "", 120, kLogModeError);
            Fail("WWW: out of memory");
            return 0;
        }
        m_Data = static_cast<uint8_t*>(grown);
        m_AllocSize = uint32_t(capacity);
    }
    std::memcpy(m_Data + m_Size, bytes, length);
    m_Size += chunk;
    // At least 0.1 seconds are assumed, so a first block that arrives at once does not give an
    // absurd rate.
    const double elapsed = std::max(0.1, Now() - m_StartTime);
    // The comparison prevents an unsigned wrap when the body outgrows its announced length.
    const double remaining = m_EstimatedSize > m_Size ? double(m_EstimatedSize - m_Size) : 0.0;
    // Remaining bytes divided by the average rate so far: with 250 of 1000 bytes after 2 seconds,
    // 750 / 125 gives 6 seconds.
    m_ETA = remaining / (double(m_Size) / elapsed);
    // The whole buffer is passed each time, not just the new block. A later reallocation may move
    // it, so the pointer holds only until the next growth. The false says that more may follow.
    m_Owner->OnConnectionData(m_Data, m_Size, false);
    // Checked after the owner's call, so a cancel made during that call takes effect with this
    // block.
    if (m_Aborted.load(std::memory_order_acquire))
        return 0;
    return length;
}

// Returning false makes libcurl abort. The error is set before that, so Done keeps this text
// instead of libcurl's.
bool WebConnection::MayLookUpHost()
{
    // The transfer's current URL: a redirect's target once it is followed.
    char* current = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(m_Easy), CURLINFO_EFFECTIVE_URL, &current);
    if (!IsNeverExistingHostUrl(current ? current : m_Url))
        return true;
    Mutex::AutoLock lock(m_Lock);
    Fail(kImpossibleHostError);
    return false;
}

// Returns false to end the transfer. It measures the upload, watches for silence and notices a
// cancel or a detached owner even when no data arrives.
bool WebConnection::TransferProgress(int64_t downloaded, int64_t uploadTotal, int64_t uploaded)
{
    Mutex::AutoLock lock(m_Lock);
    // The total is 0 when nothing is uploaded or the size is unknown, so this also avoids a
    // division by zero. 50 of 200 bytes gives 0.25.
    if (uploadTotal > 0)
        m_UploadProgress = float(double(uploaded) / double(uploadTotal));
    // A server that sends nothing (not even the start of a reply) for the no-progress time ends
    // the request; libcurl's own low-speed check averages over seconds and ends it much later.
    const double now = Now();
    // Movement in either direction restarts the clock, so a long upload is not taken for silence
    // while its bytes still flow.
    if (downloaded != m_LastDownloaded || uploaded != m_LastUploaded)
    {
        m_LastDownloaded = downloaded;
        m_LastUploaded = uploaded;
        m_LastProgressTime = now;
    }
    else if (now - m_LastProgressTime > m_NoProgressTimeout)
    {
        char error[96];
        std::snprintf(error, sizeof(error), "WWW: no data received for %g seconds", m_NoProgressTimeout);
        Fail(error);
        return false;
    }
    return !m_Aborted.load(std::memory_order_acquire) && m_Owner;
}

// Ends the transfer on the worker, after the handle has left the multi handle. It settles the
// error, makes the owner's last call and frees the handle.
void WebConnection::Done(int result)
{
    {
        Mutex::AutoLock lock(m_Lock);
        // Covers responses without a body, for which Receive was never called. It comes before the
        // error checks because an error status is found here.
        if (result == CURLE_OK)
            ReceiveResponse();
        if (!m_HasError && result != CURLE_OK)
        {
            // A cancel or a lost owner shows up as an ordinary libcurl failure, so it is told
            // apart here. Otherwise the detailed message is preferred to the general one for the
            // code; a shutdown of the worker also takes that path.
            if (m_Aborted.load(std::memory_order_acquire) || !m_Owner)
                Fail("WWW: the request was cancelled");
            else
                Fail(m_ErrorBuffer[0] ? m_ErrorBuffer : curl_easy_strerror(CURLcode(result)));
        }
        // The body of an error response is not offered as data.
        if (m_StatusFailed)
            m_Size = 0;
        // The true marks the last call, with the complete data. After an error there is no such
        // call, so the owner has to learn of it from the finished state and the error text.
        if (!m_HasError && m_Owner)
            m_Owner->OnConnectionData(m_Data, m_Size, true);
        m_ETA = 0.0;
        if (m_Easy)
        {
            curl_easy_cleanup(static_cast<CURL*>(m_Easy));
            m_Easy = nullptr;
        }
    }
    // Stored after the lock is released and everything else is written. Moving it up would let a
    // reader take unfinished results for final ones.
    m_Finished.store(true, std::memory_order_release);
}
