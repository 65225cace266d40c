// A 512 x 512 noise image from the procedural kit and from stb_perlin, and 1000 requests handed
// from one thread to another through the generation system's kind of queue and through TBB's.
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Semaphore.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>
#include <tbb/concurrent_queue.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <list>
#include <thread>
#include <vector>

namespace
{
// Two pairs of benchmarks, each setting a kit routine beside a library's. The noise pair fills the
// same four-byte-per-pixel image on every iteration, one through a package linked once in
// NoiseKit, the other pixel by pixel. The queue pair keeps one consumer thread alive for the whole
// run; the timed thread resets a counter, hands over its requests and yields until the consumer
// has counted them all, so an iteration ends only when the queue is drained.
const int kSide = 512;
const int kCells = 8;
const int kHandOvers = 1000;

struct NoiseKit
{
    // The destructor releases these in reverse order of creation, so the linker outlives the
    // handle made from its linked bytes.
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;

    NoiseKit()
    {
        typedef SubstancePackageWriter W;
        W writer;
        // Output 1 is the number NoiseOurs passes to substanceHandleRender; the two must agree.
        writer.AddOutput(1, writer.AddNoise(W::Value::Of(0, 0, 0, 1), W::Value::Of(1, 1, 1, 1), W::Value::Of(kCells),
                                            W::Value::Of(0), W::Value::Of(0)));
        const std::vector<uint8_t> package = writer.Write();
        substanceLinkerContextInit(&linkerContext, kSubstanceAPIVersion, kSubstancePlatformCode);
        substanceLinkerHandleInit(&linker, linkerContext);
        substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
        const void* bytes = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(linker, &bytes, &size);
        substanceContextInit(&context);
        substanceHandleInit(&handle, context, bytes, size, nullptr);
    }
    ~NoiseKit()
    {
        substanceHandleRelease(handle);
        substanceContextRelease(context);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
    }
};

void NoiseOurs(benchmark::State& state)
{
    NoiseKit kit;
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        substanceHandleRender(kit.handle, 1, kSide, kSide, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void NoiseStbPerlin(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                // Samples lie at pixel centres, 64 pixels to a cell: x = 0 gives 0.0078125 and x =
                // 511 gives 7.9921875. The wrap of 8 makes the lattice repeat at the image's edge;
                // stb_perlin needs a power of two there.
                const float n = stb_perlin_noise3((x + 0.5f) * kCells / kSide, (y + 0.5f) * kCells / kSide, 0, kCells, kCells, 0);
                // Noise around -1 to 1 becomes 0 to 255, so n = 0 gives 127.5 and rounds to 128.
                // The clamp keeps an overshoot from wrapping in the cast to a byte.
                const uint8_t grey = uint8_t(std::lround(std::fmin(std::fmax(n * 0.5f + 0.5f, 0.0f), 1.0f) * 255.0f));
                uint8_t* pixel = &pixels[(size_t(y) * kSide + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = grey;
                pixel[3] = 255;
            }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

struct Request
{
    int value;
};

// The system's hand-over: the producer appends under the list's mutex and posts the semaphore;
// the consumer waits, then takes from the list under the mutex.
void HandOverOurs(benchmark::State& state)
{
    Mutex mutex;
    Semaphore wake;
    std::list<Request*> pending;
    std::atomic<bool> quit{false};
    std::atomic<int> served{0};
    std::thread consumer([&] {
        for (;;)
        {
            wake.Wait();
            if (quit.load())
                return;
            Request* request = nullptr;
            {
                // The lock covers only the list; deleting and counting happen after it is
                // released, so they don't hold up the producer.
                Mutex::AutoLock lock(mutex);
                if (!pending.empty())
                {
                    request = pending.front();
                    pending.pop_front();
                }
            }
            if (request)
            {
                delete request;
                // Counted after the delete, so once the producer reads 1000 every request of the
                // batch is freed.
                served.fetch_add(1);
            }
        }
    });
    for (auto _ : state)
    {
        served.store(0);
        for (int i = 0; i < kHandOvers; ++i)
        {
            {
                Mutex::AutoLock lock(mutex);
                pending.push_back(new Request{i});
            }
            // Posted after the append, so each wake-up for a request finds one in the list.
            wake.Post();
        }
        while (served.load() < kHandOvers)
            std::this_thread::yield();
    }
    // The flag must be set before the post. The other way round, the consumer could wake, read
    // false, find the list empty and wait again, and join would never return.
    quit.store(true);
    wake.Post();
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kHandOvers);
}

void HandOverTbb(benchmark::State& state)
{
    tbb::concurrent_bounded_queue<Request*> queue;
    std::atomic<int> served{0};
    std::thread consumer([&] {
        for (;;)
        {
            Request* request = nullptr;
            queue.pop(request);
            // pop blocks until an item arrives; a null pointer is the signal to stop, so no real
            // request may be null.
            if (!request)
                return;
            delete request;
            served.fetch_add(1);
        }
    });
    for (auto _ : state)
    {
        served.store(0);
        for (int i = 0; i < kHandOvers; ++i)
            queue.push(new Request{i});
        while (served.load() < kHandOvers)
            std::this_thread::yield();
    }
    queue.push(nullptr);
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kHandOvers);
}
} // namespace

BENCHMARK(NoiseOurs)->Name("Noise512@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(NoiseStbPerlin)->Name("Noise512@stb_perlin")->Unit(benchmark::kMillisecond);
// Wall time is used because part of the work runs on the consumer thread, which the timed thread's
// CPU time leaves out.
BENCHMARK(HandOverOurs)->Name("QueueHandOver1000@mirel")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HandOverTbb)->Name("QueueHandOver1000@tbb")->Unit(benchmark::kMicrosecond)->UseRealTime();
