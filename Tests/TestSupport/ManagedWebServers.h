// Loopback web servers for the managed tests, served by the native test servers on their own
// native threads: the managed runtime's own listeners take the process down when a client leaves
// early, and a managed server thread is one more thread for the runtime to stop at every
// collection. The C# side (Tests/Managed/Game/WebTestServer.cs) reaches them through the internal
// calls below, under the class named by `managedClass` (e.g. "MirelGameTests.WebServerNative").
//
// An answering server gives each path a fixed status, content type and body (at once, or once the
// test releases a held path, waiting at most 5 s) and keeps every request as it arrived; a
// holding server reads each request and keeps its connection open, unanswered,
// until the test answers them all. Every read and write is bounded by the servers' own time-outs.
#pragma once

#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/Web/LoopbackServers.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ManagedWebServers
{
class AnsweringServer
{
public:
    AnsweringServer() : m_Server([this](int socket, const std::string& request) { Serve(socket, request); }) {}

    std::string Url(const std::string& path) const { return m_Server.Url(path); }
    void SetReply(const std::string& path, int status, const std::string& contentType, const std::string& body, bool held)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Replies[path] = Reply{status, contentType, body, held};
    }
    void Release(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Replies.find(path);
        if (found != m_Replies.end())
            found->second.held = false;
        m_Released.notify_all();
    }
    std::vector<std::string> Requests() const { return m_Server.Requests(); }

private:
    void Serve(int socket, const std::string& request)
    {
        const size_t lineEnd = request.find("\r\n");
        if (lineEnd == std::string::npos || request.find("\r\n\r\n") == std::string::npos)
            return; // the client went away before its request was whole
        const std::string line = request.substr(0, lineEnd);
        const size_t targetStart = line.find(' ');
        const size_t targetEnd = targetStart == std::string::npos ? std::string::npos : line.find(' ', targetStart + 1);
        std::string path = targetStart == std::string::npos ? "" : line.substr(targetStart + 1, targetEnd - targetStart - 1);
        path = path.substr(0, path.find('?'));
        Reply reply{404, "", "", false};
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            auto found = m_Replies.find(path);
            if (found != m_Replies.end())
            {
                m_Released.wait_for(lock, std::chrono::seconds(5), [&] { return !found->second.held; });
                reply = found->second;
            }
        }
        const char* reason = reply.status == 200 ? "OK" : reply.status == 404 ? "Not Found" : reply.status == 500 ? "Internal Server Error" : "Error";
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason + "\r\n";
        if (!reply.contentType.empty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        RawTestServer::Send(socket, head + "Content-Length: " + std::to_string(reply.body.size()) +
                                        "\r\nConnection: close\r\n\r\n" + reply.body);
        shutdown(socket, SHUT_RDWR);
    }

    struct Reply
    {
        int status;
        std::string contentType, body;
        bool held;
    };
    // Before the server: its thread may serve as soon as the server is made.
    mutable std::mutex m_Lock;
    std::condition_variable m_Released;
    std::map<std::string, Reply> m_Replies;
    RawTestServer m_Server;
};

class HoldingServer
{
public:
    HoldingServer() : m_Server([this](int socket, const std::string&) { Hold(socket); }) {}
    ~HoldingServer() { CloseHeld(nullptr); }

    std::string Url(const std::string& path) const { return m_Server.Url(path); }
    int Accepted() const { return m_Server.Connections(); }
    int Held() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return int(m_Held.size());
    }
    void AnswerAll(const std::string& body)
    {
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body;
        CloseHeld(&reply);
    }

private:
    // The server closes its own descriptor when the handler returns; a duplicate keeps the
    // connection open.
    void Hold(int socket)
    {
        const int kept = dup(socket);
        if (kept < 0)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Held.push_back(kept);
    }
    void CloseHeld(const std::string* reply)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (int socket : m_Held)
        {
            if (reply)
                RawTestServer::Send(socket, *reply);
            shutdown(socket, SHUT_RDWR);
            close(socket);
        }
        m_Held.clear();
    }

    mutable std::mutex m_Lock;
    std::vector<int> m_Held;
    RawTestServer m_Server;
};

// The servers by the handle the managed side holds; made, used and stopped on the main thread.
template<class Server>
std::map<int, std::unique_ptr<Server>>& Servers()
{
    static std::map<int, std::unique_ptr<Server>> servers;
    return servers;
}

template<class Server>
Server* Find(int handle)
{
    auto found = Servers<Server>().find(handle);
    return found == Servers<Server>().end() ? nullptr : found->second.get();
}

template<class Server>
int Start()
{
    static int next = 0;
    Servers<Server>()[++next].reset(new Server());
    return next;
}

template<class Server>
void Stop(int handle)
{
    Servers<Server>().erase(handle);
}

template<class Server>
MonoString* Url(int handle, MonoString* path)
{
    Server* server = Find<Server>(handle);
    return CreateScriptingStringFromStdString(server ? server->Url(ScriptingStringToCppString(path)) : "");
}

inline std::string Bytes(MonoArray* array)
{
    const size_t length = array ? mono_array_length(array) : 0;
    return length ? std::string(mono_array_addr_with_size(array, 1, 0), length) : std::string();
}

inline void Answer(int handle, MonoString* path, int status, MonoArray* body)
{
    if (AnsweringServer* server = Find<AnsweringServer>(handle))
        server->SetReply(ScriptingStringToCppString(path), status, "", Bytes(body), false);
}

// A reply with a content type (none when null or empty); a held one waits for Release.
inline void AnswerWith(int handle, MonoString* path, int status, MonoString* contentType, MonoArray* body, MonoBoolean held)
{
    if (AnsweringServer* server = Find<AnsweringServer>(handle))
        server->SetReply(ScriptingStringToCppString(path), status, contentType ? ScriptingStringToCppString(contentType) : "",
                         Bytes(body), held != 0);
}

inline void Release(int handle, MonoString* path)
{
    if (AnsweringServer* server = Find<AnsweringServer>(handle))
        server->Release(ScriptingStringToCppString(path));
}

// Each request as it arrived (request line, headers and body).
inline MonoArray* Requests(int handle)
{
    AnsweringServer* server = Find<AnsweringServer>(handle);
    const std::vector<std::string> requests = server ? server->Requests() : std::vector<std::string>();
    MonoArray* result = mono_array_new(mono_domain_get(), mono_get_string_class(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i)
        mono_array_setref(result, i, CreateScriptingStringFromStdString(requests[i]));
    return result;
}

// The same, byte for byte, for bodies that are not text.
inline MonoArray* RequestBytes(int handle, int index)
{
    AnsweringServer* server = Find<AnsweringServer>(handle);
    const std::vector<std::string> requests = server ? server->Requests() : std::vector<std::string>();
    const std::string request = index >= 0 && size_t(index) < requests.size() ? requests[size_t(index)] : std::string();
    MonoArray* result = mono_array_new(mono_domain_get(), mono_get_byte_class(), request.size());
    if (!request.empty())
        std::memcpy(mono_array_addr_with_size(result, 1, 0), request.data(), request.size());
    return result;
}

inline int Accepted(int handle)
{
    HoldingServer* server = Find<HoldingServer>(handle);
    return server ? server->Accepted() : 0;
}

inline int Held(int handle)
{
    HoldingServer* server = Find<HoldingServer>(handle);
    return server ? server->Held() : 0;
}

inline void AnswerAll(int handle, MonoString* body)
{
    if (HoldingServer* server = Find<HoldingServer>(handle))
        server->AnswerAll(ScriptingStringToCppString(body));
}

// The calls under `managedClass`; the names live as long as the process.
inline std::vector<InternalCallEntry> WebServerCalls(const std::string& managedClass)
{
    static std::deque<std::string> names; // stable addresses as it grows
    const std::pair<const char*, const void*> calls[] = {
        {"StartAnswering", reinterpret_cast<const void*>(&Start<AnsweringServer>)},
        {"StopAnswering", reinterpret_cast<const void*>(&Stop<AnsweringServer>)},
        {"AnsweringUrl", reinterpret_cast<const void*>(&Url<AnsweringServer>)},
        {"Answer", reinterpret_cast<const void*>(&Answer)},
        {"AnswerWith", reinterpret_cast<const void*>(&AnswerWith)},
        {"Release", reinterpret_cast<const void*>(&Release)},
        {"Requests", reinterpret_cast<const void*>(&Requests)},
        {"RequestBytes", reinterpret_cast<const void*>(&RequestBytes)},
        {"StartHolding", reinterpret_cast<const void*>(&Start<HoldingServer>)},
        {"StopHolding", reinterpret_cast<const void*>(&Stop<HoldingServer>)},
        {"HoldingUrl", reinterpret_cast<const void*>(&Url<HoldingServer>)},
        {"Accepted", reinterpret_cast<const void*>(&Accepted)},
        {"Held", reinterpret_cast<const void*>(&Held)},
        {"AnswerAll", reinterpret_cast<const void*>(&AnswerAll)},
    };
    std::vector<InternalCallEntry> entries;
    for (const auto& call : calls)
    {
        names.push_back(managedClass + "::" + call.first);
        entries.push_back({names.back().c_str(), call.second});
    }
    return entries;
}
} // namespace ManagedWebServers
