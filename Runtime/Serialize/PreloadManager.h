// The loading thread "MirelPreload" and its queue of operations: it performs one operation at a
// time, highest priority first; the main thread integrates what it read within a per-frame budget
// that follows the thread's priority, and runs the operations' main-thread steps and callbacks.
#pragma once

#include <atomic>
#include <vector>

#include "Runtime/Serialize/PreloadManagerOperation.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Semaphore.h"
#include "Runtime/Utilities/Thread.h"

class PreloadManager : public Thread
{
public:
    enum { kStackSize = 524288, kProcessor = 1 };

    PreloadManager();
    ~PreloadManager();

    // Integration budget per frame, in milliseconds, for a loading-thread priority.
    static int GetIntegrationBudgetMs(int priority);

    // Any thread: retains the operation and queues it.
    void AddToQueue(PreloadManagerOperation* operation);
    // One main-thread step: starts the thread when work waits, integrates loaded objects within the
    // budget, runs an awaiting main-thread step and the completion callbacks.
    void UpdatePreloading(bool flag = false);
    void UpdatePreloadingSingleStep();
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    void SetThreadPriority(int priority) { SetPriority(priority); }
    int GetThreadPriority() const { return GetPriority(); }
    // Drains and stops the thread; queued operations are cancelled, never completed.
    void Stop();
    // Operations whose completion callbacks ran, since start-up (the per-frame trace reads it).
    static uint64_t GetCompletedOperationCount();

    // Steps of other subsystems run by each main-thread step (texture uploads); null when none.
    typedef void MainThreadStep(bool flag);
    static void SetMainThreadStep(MainThreadStep* step);
    // The installed step, so that a later subsystem can chain onto it rather than replace it.
    static MainThreadStep* GetMainThreadStep();

private:
    static void* LoadingThreadEntry(void* self);
    void RunLoadingThread();
    void UpdateCompletedOperations();
    // A reproducible run's step (a fixed frame time): waits for the thread to settle.
    void UpdatePreloadingInLockstep();
    bool HasSettled();
    void StartThreadIfWorkWaits();
    // Main thread: opens the object map's shared span while operations wait or run, closes it
    // once the thread holds none.
    void UpdateSharedObjectMap();

    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    Mutex m_LoadingMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Completed;
    PreloadManagerOperation* m_Current = nullptr;
    // Set and cleared by the main thread under the queue mutex; the thread takes an operation only
    // while it is set, so it never touches the object map outside the span.
    bool m_SharesObjectMap = false;
    std::atomic<PreloadManagerOperation*> m_Awaiting{nullptr};
    // Thread's quit flag is only set by joining; Stop must ask first and keep integrating meanwhile.
    std::atomic<bool> m_StopRequested{false};
};

// Created on first use.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
void StopPreloadManager();
void DestroyPreloadManager();
