#include "Runtime/Utilities/MainThreadReleaseQueue.h"

#include <utility>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
struct QueuedRelease
{
    void* record;
    MainThreadReleaseFunction release;
};

struct ReleaseQueue
{
    Mutex mutex;
    std::vector<QueuedRelease> pending;
};

// Finalisers may run while static objects are destroyed at exit: the queue lives as long as the
// process.
ReleaseQueue& Queue()
{
    static ReleaseQueue* queue = new ReleaseQueue();
    return *queue;
}
} // namespace

void QueueMainThreadRelease(void* record, MainThreadReleaseFunction release)
{
    if (!record || !release)
        return;
    ReleaseQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    queue.pending.push_back(QueuedRelease{record, release});
}

size_t RunQueuedMainThreadReleases()
{
    if (!CurrentThreadIsMainThread())
    {
        ErrorString("RunQueuedMainThreadReleases: called off the main thread; the queued records stay queued");
        return 0;
    }
    ReleaseQueue& queue = Queue();
    size_t ran = 0;
    // The lock is not held while a release runs: a release may queue more (a record that owned
    // another), and the finaliser thread must never wait for engine work.
    for (;;)
    {
        std::vector<QueuedRelease> batch;
        {
            Mutex::AutoLock lock(queue.mutex);
            batch.swap(queue.pending);
        }
        if (batch.empty())
            return ran;
        for (const QueuedRelease& entry : batch)
            entry.release(entry.record);
        ran += batch.size();
    }
}

size_t GetQueuedMainThreadReleaseCount()
{
    ReleaseQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    return queue.pending.size();
}
