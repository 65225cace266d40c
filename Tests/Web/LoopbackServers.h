// Test servers on 127.0.0.1, on ports the system picks: an HTTP server (cpp-httplib) for plain
// exchanges, and a raw socket server whose handler writes the reply byte by byte, for the cases
// where what is on the wire matters (header order, cut bodies, stalls, lying lengths).
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Polls until the condition holds or the time is up; every wait of these tests is bounded.
inline bool WaitUntil(const std::function<bool()>& condition, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class HttpTestServer
{
public:
    HttpTestServer() : HttpTestServer(std::make_unique<httplib::Server>()) {}
    explicit HttpTestServer(std::unique_ptr<httplib::Server> server) : m_Server(std::move(server))
    {
        m_Server->set_read_timeout(5, 0);
        m_Server->set_write_timeout(5, 0);
        // One request per connection: stopping never waits for an idle kept-alive one.
        m_Server->set_keep_alive_max_count(1);
    }
    ~HttpTestServer() { Stop(); }

    httplib::Server& operator*() { return *m_Server; }
    httplib::Server* operator->() { return m_Server.get(); }

    void Start()
    {
        m_Port = m_Server->bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
        WaitUntil([this] { return m_Server->is_running(); }, 5.0);
    }
    void Stop()
    {
        if (!m_Thread.joinable())
            return;
        m_Server->stop();
        m_Thread.join();
    }
    int Port() const { return m_Port; }
    std::string Url(const std::string& path, const std::string& credentials = "") const
    {
        return "http://" + credentials + "127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_Server;
    std::thread m_Thread;
    int m_Port = 0;
};

// Accepts connections one after another; the handler gets the socket and the request as read
// (headers and, when a Content-Length is given, the body).
class RawTestServer
{
public:
    typedef std::function<void(int socket, const std::string& request)> Handler;

    explicit RawTestServer(Handler handler) : m_Handler(std::move(handler))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Listener, 8);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~RawTestServer()
    {
        m_Stop = true;
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        m_Thread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    int Connections() const { return m_Connections.load(); }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Requests;
    }

    static void Send(int socket, const std::string& bytes) { (void)::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            const int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
                return;
            ++m_Connections;
            timeval timeout = {5, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            const std::string request = ReadRequest(client);
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Requests.push_back(request);
            }
            m_Handler(client, request);
            close(client);
        }
    }

    static std::string ReadRequest(int client)
    {
        std::string request;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;
        for (;;)
        {
            if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + wanted)
                break;
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            request.append(buffer, size_t(got));
            if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos)
            {
                const size_t length = request.find("Content-Length: ");
                if (length != std::string::npos && length < headerEnd)
                    wanted = std::stoul(request.substr(length + 16));
            }
        }
        return request;
    }

    Handler m_Handler;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Connections{0};
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Requests;
    std::thread m_Thread;
};

// A gate a server handler waits at (bounded) until the test opens it.
class Gate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }
    bool Wait(double seconds = 10.0)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Open; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Open = false;
};
