/*
 * Checks that work started through Thread finds a temporary allocator ready on its own thread,
 * while a bare std::thread finds none. Both threads run the same probe, which writes its answer
 * into an Observation owned by the test.
 */
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct Observation
{
    BaseAllocator* temp = nullptr;
    bool ready = false;
};

void* ObserveTemporaryAllocator(void* data)
{
    Observation* observation = static_cast<Observation*>(data);
    observation->ready = observation->temp->IsReadyOnThisThread();
    return nullptr;
}

TEST(ThreadEntry, WorkRunsWithItsOwnTemporaryAllocator)
{
    Thread::InitializeMainThreadID();
    // The calling thread needs its own set-up before the allocator can be ready here.
    GetMemoryManager().ThreadInitialize();
    BaseAllocator* temp = GetMemoryManager().GetAllocator(kMemTempAlloc);
    ASSERT_NE(nullptr, temp);
    ASSERT_TRUE(temp->IsReadyOnThisThread());

    Observation engineThread;
    engineThread.temp = temp;
    Thread thread;
    thread.Run(&ObserveTemporaryAllocator, &engineThread);
    // The join comes before the read of `ready`, which is a plain bool written by the other
    // thread.
    thread.WaitForExit(true);
    EXPECT_TRUE(engineThread.ready) << "a Thread's work must have a temporary allocator";

    // A thread that does not start through the engine's entry has none.
    Observation plainThread;
    plainThread.temp = temp;
    std::thread other([&] { ObserveTemporaryAllocator(&plainThread); });
    other.join();
    EXPECT_FALSE(plainThread.ready);
}
} // namespace
