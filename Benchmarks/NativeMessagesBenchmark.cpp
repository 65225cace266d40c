// One frame's worth of plug-in traffic: four threads post 1,000 messages each (a 64-byte JSON
// text to a manager object) through the plug-ins' entry point, then the main thread's pass
// delivers them all to a receiver that reads the text. Both sides pay the same thread start-up,
// so the ratio shows the queue's cost.
#include "Platform/Shell/NativeMessageQueue.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kThreads = 4;
const int kPostsPerThread = 1000;
const char kText[] = "{\"event\":\"reward\",\"amount\":25,\"placement\":\"level-complete-01\"}";

void CountBytes(const NativeMessage& message, void* userData)
{
    *static_cast<size_t*>(userData) += static_cast<size_t>(message.argument.stringValue.length());
}

void PluginMessages_mirel(benchmark::State& state)
{
    NativeMessageQueue& queue = GetNativeMessageQueue();
    size_t bytes = 0;
    queue.SetReceiver(&CountBytes, &bytes);
    for (auto _ : state)
    {
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t)
        {
            posters.emplace_back([] {
                for (int i = 0; i < kPostsPerThread; ++i)
                    PluginSendMessage("PromoNestManager", "HandleNativeEvent", kText);
            });
        }
        for (std::thread& poster : posters)
            poster.join();
        queue.DeliverAll();
    }
    queue.SetReceiver(nullptr, nullptr);
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kThreads * kPostsPerThread);
}

struct PlainMessage
{
    std::string object;
    std::string method;
    std::string text;
};

void PluginMessages_std(benchmark::State& state)
{
    std::mutex mutex;
    std::vector<PlainMessage> queue;
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t)
        {
            posters.emplace_back([&queue, &mutex] {
                for (int i = 0; i < kPostsPerThread; ++i)
                {
                    PlainMessage message{"PromoNestManager", "HandleNativeEvent", kText};
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back(std::move(message));
                }
            });
        }
        for (std::thread& poster : posters)
            poster.join();
        std::vector<PlainMessage> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(queue);
        }
        for (const PlainMessage& message : batch)
            bytes += message.text.size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kThreads * kPostsPerThread);
}
}

BENCHMARK(PluginMessages_mirel)->Name("PluginMessagesFourThreads@mirel")->UseRealTime();
BENCHMARK(PluginMessages_std)->Name("PluginMessagesFourThreads@std")->UseRealTime();
