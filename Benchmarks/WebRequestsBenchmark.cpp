// Downloads of 1 MB and 50 MB from a server on 127.0.0.1: a WWW request polled until finished
// (what a coroutine's wait does, without the frames), against a libcurl easy transfer that
// appends to a std::string. Bytes per second are reported for both.
#include <benchmark/benchmark.h>

#include "Runtime/Misc/WWW.h"

#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{
// Serves "/1" and "/50" from its own thread. That thread uses `this`, so the object must stay
// where it was built.
struct LoopbackServer
{
    LoopbackServer()
    {
        for (size_t megabytes : {size_t(1), size_t(50)})
        {
            // The handler captures the shared pointer, which keeps the payload alive after the
            // constructor ends. The shift turns megabytes into bytes: 50 << 20 is 52,428,800.
            auto payload = std::make_shared<std::string>(megabytes << 20, 'w');
            server.Get("/" + std::to_string(megabytes), [payload](const httplib::Request&, httplib::Response& response) {
                response.set_content(*payload, "application/octet-stream");
            });
        }
        // Binding comes before the thread starts, so the port the system picked is known before a
        // URL can be built.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Returns only once the server is running, so the first download isn't timed against a
        // server still starting.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        // Stopping makes the listening call return, which lets the join finish; destroying a
        // thread that was not joined would end the process.
        server.stop();
        thread.join();
    }
    std::string Url(int64_t megabytes) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(megabytes);
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
};

// Started by whichever download runs first and shared by both, so they fetch the same bytes from
// the same server.
LoopbackServer& Server()
{
    static LoopbackServer server;
    return server;
}

void Download_mirel(benchmark::State& state)
{
    const std::string url = Server().Url(state.range(0));
    for (auto _ : state)
    {
        WWW* www = CreateWWW(url.c_str(), nullptr, -1, {}, false, 0, 0);
        // Sleeping between polls leaves the processor to the transfer, at the price of noticing
        // its end some 200 microseconds late or more.
        while (!www->IsDone())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (www->GetError() || www->GetSize() != size_t(state.range(0)) << 20)
            state.SkipWithError("the download failed");
        www->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}

// libcurl takes any return value other than the number of bytes offered as a write error and
// aborts the transfer.
size_t AppendToString(char* bytes, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

void Download_curl_easy(benchmark::State& state)
{
    const std::string url = Server().Url(state.range(0));
    // One handle serves the whole run, so libcurl can reuse its connection between downloads.
    CURL* easy = curl_easy_init();
    for (auto _ : state)
    {
        std::string body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToString);
        // The body is new in each iteration, so its address has to be set again before each
        // transfer.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(easy) != CURLE_OK || body.size() != size_t(state.range(0)) << 20)
            state.SkipWithError("the download failed");
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
} // namespace

// Wall time is used because the benchmark's own thread spends much of a download waiting, which
// its CPU time would leave out.
BENCHMARK(Download_mirel)->Name("Download@mirel")->Arg(1)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Download_curl_easy)->Name("Download@curl_easy")->Arg(1)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
