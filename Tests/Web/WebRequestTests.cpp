// WWW requests against loopback servers: status errors, credentials, what a POST and a GET put
// on the wire, refused headers, progress and sizes, buffer growth, web-stream detection,
// cancelling, lying lengths, running out of memory, schemes, redirects, dead servers and
// addresses whose host cannot exist.
#include "Tests/Web/LoopbackServers.h"

#include "Platform/Web/WebConnection.h"
#include "Platform/Web/WebSettings.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/iPhoneWWW.h"
#include "Runtime/Utilities/WebStream.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/WebContainerWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// Releases the one reference the test holds.
struct Request
{
    explicit Request(const std::string& url, const char* post = nullptr, int length = -1, const WWW::Headers& headers = {})
        : www(CreateWWW(url.c_str(), post, length, headers, false, 0, 0))
    {
    }
    ~Request()
    {
        if (www)
            www->Release();
    }
    WWW* operator->() const { return www; }
    bool Finish(double seconds = 10.0) const { return WaitUntil([this] { return www->IsFinished(); }, seconds); }
    std::string Error() const { return www->GetError() ? www->GetError() : ""; }
    std::string Data() const { return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()); }
    uint32_t Capacity() const { return static_cast<iPhoneWWW*>(www)->GetCapacityForTests(); }
    WWW* www;
};

// Short bounds for dead servers, restored afterwards.
struct QuickTimeouts
{
    QuickTimeouts(const std::string& caFile = "")
    {
        WebSettings settings;
        settings.connectTimeout = 1.0;
        settings.noProgressTimeout = 1.0;
        settings.caFile = caFile;
        SetWebSettings(settings);
    }
    ~QuickTimeouts() { ResetWebSettings(); }
};

std::string HeaderBlock(const std::string& request)
{
    return request.substr(0, request.find("\r\n\r\n"));
}

std::string Base64(const std::string& text)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t value = 0;  // only its low bits are read; the high ones may wrap
    int bits = -6;
    for (unsigned char c : text)
    {
        value = (value << 8) + c;
        bits += 8;
        while (bits >= 0)
        {
            out.push_back(digits[(value >> bits) & 0x3F]);
            bits -= 6;
        }
    }
    if (bits > -6)
        out.push_back(digits[((value << 8) >> (bits + 8)) & 0x3F]);
    while (out.size() % 4)
        out.push_back('=');
    return out;
}
} // namespace

TEST(WebUrlCredentials, AreTakenOutOfTheAuthorityOnly)
{
    struct Case
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"http://bob:secret@host/path", "http://host/path", "bob", "secret"},
        {"https://bob@host/", "https://host/", "bob", ""},
        {"http://host/path", "http://host/path", "", ""},
        // An "@" in the path or the query belongs to the resource.
        {"http://host/list?mail=a@b.c", "http://host/list?mail=a@b.c", "", ""},
        {"bob:pw@host/x", "host/x", "bob", "pw"},
        {"http://a:b@c@host/", "http://host/", "a", "b@c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        std::string user, password;
        EXPECT_EQ(c.stripped, RemoveUrlCredentials(c.url, user, password));
        EXPECT_EQ(c.user, user);
        EXPECT_EQ(c.password, password);
    }
    std::string user, password;
    RemoveUrlCredentials("http://" + std::string(300, 'u') + ":p@host/", user, password);
    EXPECT_EQ(255u, user.size());
}

TEST(WebRequestHeaders, NamesMustBeTokensAndValuesSingleLines)
{
    EXPECT_TRUE(IsAcceptableRequestHeader("X-Level-Id", "12 ; a=b"));
    EXPECT_TRUE(IsAcceptableRequestHeader("Accept", ""));
    EXPECT_FALSE(IsAcceptableRequestHeader("", "x"));
    EXPECT_FALSE(IsAcceptableRequestHeader("Bad Name", "x"));
    EXPECT_FALSE(IsAcceptableRequestHeader("Bad:Name", "x"));
    EXPECT_FALSE(IsAcceptableRequestHeader("X-Split", "a\r\nInjected: yes"));
    EXPECT_FALSE(IsAcceptableRequestHeader("X-Split", "a\nb"));
    EXPECT_FALSE(IsAcceptableRequestHeader("X-Nul", std::string("a\0b", 3)));
}

// Response header lines as the transfer hands them over, one by one, into the block the scripts
// read line by line: a CR or NUL inside a line would split it there or cut the block short.
TEST(WebResponseHeaders, EachLineIsOneHeaderOfTheBlock)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::string header;
        std::string reason;
    } cases[] = {
        {{"HTTP/1.1 200 OK\r\n", "Content-Type:  text/plain\r\n", "X-Empty:\r\n", "\r\n"},
         "Content-Type: text/plain\nX-Empty: \n", "OK"},
        {{"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "HTTP/1.1 404 Not Found\r\n", "A: 1\r\n"}, "A: 1\n",
         "Not Found"},
        {{"no colon\r\n", ": no name\r\n", "HTTP/2 204\r\n"}, "", ""},
        {{"X-Split: a\rInjected: yes\r\n"}, "X-Split: a Injected: yes\n", ""},
        {{std::string("X-Nul: a\0B: c\r\n", 15)}, "X-Nul: a B: c\n", ""},
        {{"HTTP/1.1 500 Bad\rthing\r\n"}, "", "Bad thing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        std::string header, reason;
        for (const std::string& line : c.lines)
            WebConnection::ReadHeaderLine(line.data(), line.size(), header, reason);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(WebRequest, AnErrorStatusFinishesWithTheStatusTextNoDataAndTheHeaders)
{
    HttpTestServer server;
    server->Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_header("X-Kept", "yes");
        response.set_content("no such page", "text/plain");
    });
    server.Start();
    LogCapture log;
    Request request(server.Url("/missing"));
    ASSERT_TRUE(request.Finish());
    EXPECT_EQ("404 Not Found", request.Error());
    EXPECT_EQ(0u, request->GetSize());
    EXPECT_NE(std::string::npos, request->GetResponseHeaders().find("X-Kept: yes\n"));
    EXPECT_TRUE(request->IsDone());
    EXPECT_FLOAT_EQ(1.0f, request->GetUploadProgress());
}

TEST(WebRequest, CredentialsLeaveTheUrlAndAnswerTheChallengeExactly)
{
    std::mutex lock;
    std::vector<std::string> authorizations, paths;
    HttpTestServer server;
    server->Get("/private", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> guard(lock);
        authorizations.push_back(request.get_header_value("Authorization"));
        paths.push_back(request.target);
        if (!request.has_header("Authorization"))
        {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"levels\"");
            return;
        }
        response.set_content("welcome", "text/plain");
    });
    server.Start();

    struct Case
    {
        const char* credentials;
        std::string expected;
    };
    const Case cases[] = {{"bob:s3cret@", "Basic " + Base64("bob:s3cret")}, {"", "Basic " + Base64(":")}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.credentials);
        {
            std::lock_guard<std::mutex> guard(lock);
            authorizations.clear();
            paths.clear();
        }
        Request request(server.Url("/private", c.credentials));
        ASSERT_TRUE(request.Finish());
        EXPECT_EQ("", request.Error());
        EXPECT_EQ("welcome", request.Data());
        EXPECT_EQ(server.Url("/private"), request->GetUrl());
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(2u, authorizations.size());
        EXPECT_EQ("", authorizations[0]); // nothing is sent before the challenge
        EXPECT_EQ(c.expected, authorizations[1]);
        for (const std::string& path : paths)
            EXPECT_EQ("/private", path);
    }
}

TEST(WebRequest, CredentialsDoNotFollowARedirectToAnotherHost)
{
    std::mutex lock;
    std::vector<std::string> seen;
    HttpTestServer server;
    int port = 0;
    server->Get("/start", [&](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_header("Authorization"))
        {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"a\"");
            return;
        }
        response.status = 302;
        response.set_header("Location", "http://localhost:" + std::to_string(port) + "/elsewhere");
    });
    server->Get("/elsewhere", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(request.get_header_value("Authorization"));
        response.set_content("moved", "text/plain");
    });
    server.Start();
    port = server.Port();
    Request request(server.Url("/start", "bob:pw@"));
    ASSERT_TRUE(request.Finish());
    EXPECT_EQ("", request.Error());
    EXPECT_EQ("moved", request.Data());
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("", seen[0]);
}

TEST(WebRequest, APostSendsItsLengthThenTheHeadersInNameOrderAndAGetNone)
{
    RawTestServer server([](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    const WWW::Headers headers = {{"Zeta", "last"}, {"Alpha", "first"}, {"Middle", "m"},
                                  {"Host", "evil.example"}, {"Content-Length", "999"}, {"Transfer-Encoding", "chunked"}};
    const std::string body = "a=1&b=2";
    {
        Request post(server.Url("/form"), body.data(), int(body.size()), headers);
        ASSERT_TRUE(post.Finish());
        EXPECT_EQ("", post.Error());
        Request get(server.Url("/plain"), nullptr, -1, headers);
        ASSERT_TRUE(get.Finish());
        Request empty(server.Url("/empty"), "", 0, headers);
        ASSERT_TRUE(empty.Finish());
    }
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    const std::string postHeaders = HeaderBlock(requests[0]);
    EXPECT_EQ(0u, postHeaders.find("POST /form HTTP/1.1\r\n"));
    const size_t length = postHeaders.find("\r\nContent-Length: 7\r\n");
    const size_t alpha = postHeaders.find("\r\nAlpha: first\r\n");
    const size_t middle = postHeaders.find("\r\nMiddle: m\r\n");
    const size_t zeta = postHeaders.find("\r\nZeta: last\r\n");
    ASSERT_NE(std::string::npos, length);
    ASSERT_NE(std::string::npos, alpha);
    EXPECT_LT(length, alpha);
    EXPECT_LT(alpha, middle);
    EXPECT_LT(middle, zeta);
    // The transfer owns these: the script's values never reach the wire.
    EXPECT_EQ(std::string::npos, postHeaders.find("evil.example"));
    // The length's value, not any "999": the loopback port may hold those digits.
    EXPECT_EQ(std::string::npos, postHeaders.find("Content-Length: 999"));
    EXPECT_EQ(std::string::npos, postHeaders.find("Transfer-Encoding"));
    EXPECT_EQ(body, requests[0].substr(requests[0].find("\r\n\r\n") + 4));
    for (size_t i : {size_t(1), size_t(2)})
    {
        EXPECT_EQ(0u, requests[i].find("GET /"));
        for (const char* name : {"Alpha", "Middle", "Zeta", "evil"})
            EXPECT_EQ(std::string::npos, requests[i].find(name)) << name;
    }
}

TEST(WebRequest, ARefusedHeaderFailsTheRequestBeforeAByteIsSent)
{
    RawTestServer server([](int socket, const std::string&) { RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\n\r\n"); });
    const std::string body = "x=1";
    for (const WWW::Headers& headers : {WWW::Headers{{"X-Ok", "1"}, {"X-Split", "a\r\nInjected: yes"}},
                                        WWW::Headers{{"Bad Name", "1"}}, WWW::Headers{{"X-Nul", std::string("a\0b", 3)}}})
    {
        LogCapture log;
        Request request(server.Url("/form"), body.data(), int(body.size()), headers);
        EXPECT_TRUE(request->IsFinished()); // at once: nothing was handed to the transfer
        EXPECT_NE(std::string::npos, request.Error().find("refused the request header"));
        EXPECT_TRUE(log.ExactlyOneError("refused the request header"));
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(std::string::npos, entry.message.find("Injected"));
    }
    // A request made after them reaches the server as its first connection: none of the refused
    // ones was handed to the transfer.
    Request after(server.Url("/after"));
    ASSERT_TRUE(after.Finish());
    EXPECT_EQ("", after.Error());
    EXPECT_EQ(1, server.Connections());
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0u, requests[0].find("GET /after "));
}

TEST(WebAddress, OnlyEmptyAddressesAndReservedNamesCannotExist)
{
    const struct
    {
        const char* url;
        bool neverExists;
    } cases[] = {
        {"", true},
        {"  ", true},
        {"desktop.txt", true},            // no scheme: the transfer would look the text up as a host
        {"news/desktop.txt", true},
        {"https://services.mirel-game.invalid/news/desktop.txt", true},
        {"https://invalid/", true},
        {"HTTP://Switch.Example.Invalid./x", true}, // letter case and the final dot change nothing
        {"http://a.test:8080/", true},
        {"http://127.0.0.1.example/", true},
        {"https://%61.invalid/", true},  // an escaped host is the same name
        {"https://example/", true},
        {"http://127.0.0.1:8080/", false},
        {"http://localhost/", false},
        {"http://[::1]:80/", false},
        {"https://invalid.com/", false},  // only the last label decides
        {"https://testing.org/", false},
        {"https://example.org/", false},
        {"https://www.example.com/", false},
        {"file:///tmp/news.txt", false},  // no host to look up
        {"ftp://files.invalid/a", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.neverExists, IsNeverExistingHostUrl(c.url));
    }
}

// Refused in the call itself: finished before the worker could see it, never looked up, with the
// one error every such address gets and nothing logged (the caller names its setting).
TEST(WebRequest, AnAddressThatCannotExistIsRefusedAtOnceWithoutALog)
{
    for (const char* url : {"https://services.mirel-game.invalid/news/desktop.txt", "", "desktop.txt", "http://form.test/"})
    {
        SCOPED_TRACE(url);
        LogCapture log;
        const std::string body = "x=1";
        Request get(url);
        Request post(url, body.data(), int(body.size()), {{"X-Ok", "1"}});
        for (const Request* request : {&get, &post})
        {
            EXPECT_TRUE((*request)->IsFinished());
            EXPECT_EQ(std::string::npos, request->Error().find("resolve"));
            EXPECT_NE(std::string::npos, request->Error().find("names no host that can exist")) << request->Error();
            EXPECT_EQ(0u, (*request)->GetSize());
        }
        EXPECT_TRUE(log.Entries().empty());
    }
}

// A real server's redirect to such a host ends the transfer before the redirect's lookup.
TEST(WebRequest, ARedirectToAHostThatCannotExistEndsBeforeItsLookup)
{
    HttpTestServer server;
    server->Get("/away", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "http://elsewhere.invalid/news");
    });
    server->Get("/home", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "/arrived");
    });
    server->Get("/arrived", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("here", "text/plain");
    });
    server.Start();
    Request away(server.Url("/away"));
    ASSERT_TRUE(away.Finish());
    EXPECT_NE(std::string::npos, away.Error().find("names no host that can exist")) << away.Error();
    EXPECT_EQ(0u, away->GetSize());
    // The check before each lookup lets a loopback redirect through.
    Request home(server.Url("/home"));
    ASSERT_TRUE(home.Finish());
    EXPECT_EQ("", home.Error());
    EXPECT_EQ("here", home.Data());
}

TEST(WebRequest, WithoutALengthProgressStaysZeroUntilAContainerHeaderGivesTheSize)
{
    const std::string plain = "plain data that is no container";
    for (const char* signature : {"MirelRaw", "MirelWeb"})
    {
        SCOPED_TRACE(signature);
        webcontainer::Header header;
        header.signature = signature;
        const std::string body = webcontainer::BuildBody({{"mainData", webcontainer::PatternBytes(5000, 3)}});
        header.levels = {{0, uint32_t(body.size())}};
        const std::string container = webcontainer::BuildContainer(header, body);
        Gate gate;
        RawTestServer server([&](int socket, const std::string&) {
            RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            RawTestServer::Send(socket, container.substr(0, 10));
            gate.Wait();
            RawTestServer::Send(socket, container.substr(10));
        });
        Request request(server.Url("/container"));
        ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() >= 10; }));
        // Ten bytes hold the signature only: no stream yet, no size known.
        EXPECT_EQ(nullptr, request->GetWebStream());
        EXPECT_EQ(0u, request->GetEstimatedSize());
        EXPECT_FLOAT_EQ(0.0f, request->GetProgress());
        gate.Open();
        ASSERT_TRUE(request.Finish());
        EXPECT_EQ("", request.Error());
        ASSERT_NE(nullptr, request->GetWebStream());
        // The stream's own thread reads the size out of the header.
        EXPECT_TRUE(WaitUntil([&] { return request->GetEstimatedSize() != 0; }));
        EXPECT_EQ(container.size(), request->GetEstimatedSize());
        EXPECT_FLOAT_EQ(0.0f, request->GetProgress()); // the transfer itself never knew a length
        ASSERT_TRUE(WaitUntil([&] { UpdateAllWebStreams(); return request->IsDone(); }));
        EXPECT_EQ("", request->GetWebStream()->GetError());
        EXPECT_EQ(1u, request->GetWebStream()->GetLevelsComplete());
    }
    RawTestServer plainServer([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + plain);
    });
    Request request(plainServer.Url("/plain"));
    ASSERT_TRUE(request.Finish());
    EXPECT_EQ(plain, request.Data());
    EXPECT_EQ(nullptr, request->GetWebStream());
    EXPECT_TRUE(request->IsDone());
}

TEST(WebRequest, TheBufferGrowsToTheAnnouncedSizeOrByHalfPlusTheChunk)
{
    const std::string payload(100000, 'p');
    Gate gate;
    RawTestServer server([&](int socket, const std::string& request) {
        const bool announce = request.find("/announced") != std::string::npos;
        RawTestServer::Send(socket, std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n") +
                                        (announce ? "Content-Length: 100000\r\n" : "") + "\r\n");
        RawTestServer::Send(socket, payload.substr(0, 100));
        gate.Wait();
        RawTestServer::Send(socket, payload.substr(100));
    });
    {
        Request announced(server.Url("/announced"));
        ASSERT_TRUE(WaitUntil([&] { return announced->GetPartialSize() >= 100; }));
        EXPECT_EQ(100u, announced->GetPartialSize());
        EXPECT_EQ(100000u, announced.Capacity());
        EXPECT_NEAR(0.001f, announced->GetProgress(), 1e-6);
        gate.Open();
        ASSERT_TRUE(announced.Finish());
        EXPECT_EQ(100000u, announced.Capacity());
        EXPECT_EQ(payload, announced.Data());
        EXPECT_FLOAT_EQ(1.0f, announced->GetProgress());
        EXPECT_EQ(0.0, announced->GetETA());
    }
    Gate unknownGate;
    RawTestServer unknown([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        RawTestServer::Send(socket, payload.substr(0, 100));
        unknownGate.Wait();
    });
    Request request(unknown.Url("/unknown"));
    ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() >= 100; }));
    EXPECT_EQ(2u * 3 / 2 + 100, request.Capacity());
    unknownGate.Open();
    ASSERT_TRUE(request.Finish());
}

TEST(WebRequest, AHostileLengthReservesAtMostTheBoundBeyondWhatArrived)
{
    RawTestServer server([](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n0123456789");
    });
    Request request(server.Url("/huge"));
    ASSERT_TRUE(request.Finish());
    EXPECT_LE(request.Capacity(), 10u + WebConnection::kMaxReserveBeyondReceived);
    EXPECT_GE(request.Capacity(), 10u);
    EXPECT_FALSE(request.Error().empty()); // the body was cut short of its length
}

TEST(WebRequest, ABufferThatCannotGrowFinishesWithOutOfMemory)
{
    RawTestServer server([](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + std::string(4000, 'x'));
    });
    LogCapture log;
    WebConnection::SetReallocatorForTests([](void*, size_t) -> void* { return nullptr; });
    {
        Request request(server.Url("/big"));
        const bool finished = request.Finish();
        WebConnection::SetReallocatorForTests(nullptr);
        ASSERT_TRUE(finished);
        EXPECT_EQ("WWW: out of memory", request.Error());
        EXPECT_TRUE(request->IsDone());
    }
    EXPECT_TRUE(log.ExactlyOneError("WWW: out of memory"));
}

TEST(WebRequest, DisposingWhileDownloadingEndsTheTransferAtTheNextData)
{
    Gate gate;
    std::atomic<bool> closed{false};
    RawTestServer server([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'a'));
        gate.Wait();
        // Keep writing until the client has gone (bounded by the gate's and the socket's times).
        const std::string more(4096, 'b');
        for (int i = 0; i < 200 && !closed; ++i)
        {
            if (::send(socket, more.data(), more.size(), MSG_NOSIGNAL) < 0)
                closed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int before = WWW::GetLiveCount();
    WWW* www = CreateWWW(server.Url("/long").c_str(), nullptr, -1, {}, false, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return www->GetPartialSize() >= 1000; }));
    www->Cancel();
    www->Release();
    EXPECT_EQ(before, WWW::GetLiveCount());
    gate.Open();
    EXPECT_TRUE(WaitUntil([&] { return closed.load(); }));
}

TEST(WebRequest, CancelledRequestsFinishSoThatWaitersResume)
{
    Gate gate;
    RawTestServer server([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100, 'a'));
        gate.Wait();
        RawTestServer::Send(socket, std::string(1000, 'b'));
    });
    Request request(server.Url("/slow"));
    ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() >= 100; }));
    request->Cancel();
    gate.Open();
    ASSERT_TRUE(request.Finish());
    EXPECT_EQ("WWW: the request was cancelled", request.Error());
}

TEST(WebRequest, UploadProgressIsOneOnceTheResponseIsIn)
{
    Gate gate;
    RawTestServer server([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234");
        gate.Wait();
        RawTestServer::Send(socket, "56789");
    });
    const std::string body(20000, 'u');
    Request request(server.Url("/upload"), body.data(), int(body.size()));
    ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() >= 5; }));
    EXPECT_FLOAT_EQ(1.0f, request->GetUploadProgress());
    EXPECT_FALSE(request->IsFinished());
    gate.Open();
    ASSERT_TRUE(request.Finish());
    EXPECT_EQ("0123456789", request.Data());
}

TEST(WebRequest, SchemesAndRedirectsAreLimited)
{
    const std::string fixture = std::string(MIREL_WEB_FIXTURES) + "/utf8.txt";
    std::ifstream file(fixture, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(contents.empty());
    {
        Request local("file://" + fixture);
        ASSERT_TRUE(local.Finish());
        EXPECT_EQ("", local.Error());
        EXPECT_EQ(contents, local.Data());
    }
    {
        Request other("ftp://127.0.0.1:1/file");
        ASSERT_TRUE(other.Finish());
        EXPECT_FALSE(other.Error().empty());
    }
    HttpTestServer server;
    server->Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int hop = std::stoi(request.matches[1]);
        if (hop == 0)
        {
            response.set_content("arrived", "text/plain");
            return;
        }
        response.status = 302;
        response.set_header("Location", "/hop/" + std::to_string(hop - 1));
    });
    server->Get("/to-file", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "file://" + fixture);
    });
    server.Start();
    {
        Request ten(server.Url("/hop/10"));
        ASSERT_TRUE(ten.Finish());
        EXPECT_EQ("", ten.Error());
        EXPECT_EQ("arrived", ten.Data());
    }
    {
        Request eleven(server.Url("/hop/11"));
        ASSERT_TRUE(eleven.Finish());
        EXPECT_FALSE(eleven.Error().empty());
        EXPECT_EQ(0u, eleven->GetSize());
    }
    Request toFile(server.Url("/to-file"));
    ASSERT_TRUE(toFile.Finish());
    EXPECT_FALSE(toFile.Error().empty());
    EXPECT_EQ(std::string::npos, toFile.Data().find(contents));
}

TEST(WebRequest, AServerThatStallsCostsTheNoProgressBound)
{
    QuickTimeouts quick;
    Gate gate;
    RawTestServer server([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        gate.Wait(5.0);
    });
    const auto start = std::chrono::steady_clock::now();
    Request request(server.Url("/stall"));
    ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() == 3; }));
    ASSERT_TRUE(request.Finish(8.0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gate.Open();
    EXPECT_EQ("WWW: no data received for 1 seconds", request.Error());
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 3.0);
}

TEST(WebRequest, AServerThatNeverAnswersCostsTheNoProgressBound)
{
    QuickTimeouts quick;
    Gate gate;
    RawTestServer server([&](int, const std::string&) { gate.Wait(5.0); });
    const auto start = std::chrono::steady_clock::now();
    Request request(server.Url("/silent"));
    ASSERT_TRUE(request.Finish(8.0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gate.Open();
    EXPECT_EQ("WWW: no data received for 1 seconds", request.Error());
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(1, server.Connections());
}

TEST(WebRequest, CancellingAFinishedRequestChangesNothing)
{
    RawTestServer server([](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
    });
    Request request(server.Url("/done"));
    ASSERT_TRUE(request.Finish());
    request->Cancel();
    EXPECT_EQ("", request.Error());
    EXPECT_EQ("done", request.Data());
    EXPECT_TRUE(request->IsDone());
}

TEST(WebRequest, AReleaseFromAnotherThreadDestroysTheRequestOnce)
{
    Gate gate;
    RawTestServer server([&](int socket, const std::string&) {
        RawTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + std::string(50000, 'r'));
        gate.Wait(5.0);
    });
    const int before = WWW::GetLiveCount();
    WWW* www = CreateWWW(server.Url("/shared").c_str(), nullptr, -1, {}, false, 0, 0);
    www->Retain();
    std::thread holder([www] {
        WaitUntil([www] { return www->GetPartialSize() > 0; }, 5.0);
        www->Release();
    });
    ASSERT_TRUE(WaitUntil([&] { return www->GetPartialSize() > 0; }));
    (void)www->GetProgress();
    www->Release();
    holder.join();
    EXPECT_EQ(before, WWW::GetLiveCount());
    gate.Open();
}
