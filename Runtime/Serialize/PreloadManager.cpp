/*
 * Runs queued operations one at a time on a loading thread while the main thread integrates what
 * they read. An operation moves from m_Queue to m_Current, through m_Awaiting if it has a
 * main-thread step, and then to m_Completed, from where the main thread runs its callback and
 * releases it. The queue mutex guards the lists, m_Current and the object map flag, while
 * m_Awaiting is atomic and paired with a semaphore. The main thread must keep calling an update
 * method, because the loading thread takes no work until the map is open and blocks until its
 * awaiting operation is integrated.
 */
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/SharedInstanceIDMap.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/FrameTimeSetting.h"

#include <limits>

namespace
{
PreloadManager* gPreloadManager = nullptr;
std::atomic<PreloadManager::MainThreadStep*> gMainThreadStep{nullptr};
uint64_t gCompletedOperations = 0;
} // namespace

PreloadManager& GetPreloadManager()
{
    if (!gPreloadManager)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager;
}

void StopPreloadManager()
{
    if (gPreloadManager)
        gPreloadManager->Stop();
}

void DestroyPreloadManager()
{
    if (!gPreloadManager)
        return;
    // Stop runs while the global pointer is still set, so a completion callback that asks for the
    // manager gets this one instead of creating another.
    gPreloadManager->Stop();
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

DECLARE_ENGINE_HOOK(PreloadManager::SetMainThreadStep);
void PreloadManager::SetMainThreadStep(MainThreadStep* step)
{
    gMainThreadStep.store(step);
}

PreloadManager::MainThreadStep* PreloadManager::GetMainThreadStep()
{
    return gMainThreadStep.load();
}

PreloadManager::PreloadManager()
{
    SetName("MirelPreload");
    SetPriority(kNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

// The result is in milliseconds, and UpdatePreloading turns it into seconds: below normal, the
// priority set at every thread start, gives 4 ms, or 0.004.
int PreloadManager::GetIntegrationBudgetMs(int priority)
{
    switch (priority)
    {
    case kLowPriority: return 2;
    case kBelowNormalPriority: return 4;
    case kNormalPriority: return 10;
    case kHighPriority: return 50;
    default: return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (!operation)
        return;
    Mutex::AutoLock lock(m_QueueMutex);
    // This reference keeps the operation alive across both threads; UpdateCompletedOperations
    // gives it up after the callback, or Stop does for an operation that never ran.
    operation->Retain();
    m_Queue.push_back(operation);
}

void* PreloadManager::LoadingThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->RunLoadingThread();
    return nullptr;
}

void PreloadManager::RunLoadingThread()
{
    while (!IsQuitSignaled() && !m_StopRequested.load())
    {
        PreloadManagerOperation* operation = nullptr;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            // Highest priority first; the first queued wins among equals. Nothing is taken while
            // the main thread has not opened the object map to this thread.
            size_t best = m_Queue.size();
            // An index equal to the queue size means nothing is chosen yet. With priorities 0, 5,
            // 5 the result is index 1, since the strict comparison does not let the later 5
            // replace the earlier one.
            for (size_t i = 0; m_SharesObjectMap && i < m_Queue.size(); ++i)
                if (best == m_Queue.size() || m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
                    best = i;
            if (best != m_Queue.size())
            {
                operation = m_Queue[best];
                m_Queue.erase(m_Queue.begin() + best);
                // Set under the same lock as the erase, so the main thread never finds the
                // operation in neither place and takes the loader for idle.
                m_Current = operation;
            }
        }
        if (!operation)
        {
            Thread::Sleep(0.1);
            continue;
        }
        m_LoadingMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            // Published only after Perform has returned. While the thread waits here m_Current
            // still names the operation, so the object map stays open and loading still counts as
            // busy.
            m_Awaiting.store(operation, std::memory_order_seq_cst);
            m_IntegrationSemaphore.Wait();
        }
        {
            // Both changes share one lock: whoever sees m_Current cleared also finds the operation
            // in m_Completed, so its callback can't be missed.
            Mutex::AutoLock lock(m_QueueMutex);
            m_Completed.push_back(operation);
            m_Current = nullptr;
        }
        m_LoadingMutex.Unlock();
    }
}

void PreloadManager::UpdateSharedObjectMap()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // Only a change of state opens or closes the map, which keeps the two calls paired. Holding
    // the mutex stops the thread from taking an operation between this test and the closing.
    const bool busy = m_Current != nullptr || !m_Queue.empty();
    if (busy && !m_SharesObjectMap)
        BeginSharedInstanceIDMap();
    else if (!busy && m_SharesObjectMap)
        EndSharedInstanceIDMap();
    m_SharesObjectMap = busy;
}

void PreloadManager::StartThreadIfWorkWaits()
{
    // No restart while Stop drains the thread.
    if (IsRunning() || m_StopRequested.load())
        return;
    bool hasWork;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        hasWork = !m_Queue.empty();
    }
    if (hasWork)
    {
        // Below normal at every start, whatever was asked before.
        SetPriority(kBelowNormalPriority);
        Run(&PreloadManager::LoadingThreadEntry, this, kStackSize, kProcessor);
    }
}

void PreloadManager::UpdatePreloading(bool flag)
{
    // Comes before the thread start so that waiting work can be taken at once; the call at the end
    // closes the map if the last operation finished meanwhile.
    UpdateSharedObjectMap();
    StartThreadIfWorkWaits();
    if (MainThreadStep* step = gMainThreadStep.load())
        step(flag);

    if (PathNamePersistentManager* manager = GetPersistentManager())
        manager->IntegrateThreadedObjects(float(GetIntegrationBudgetMs(GetPriority())) / 1000.0f);

    PreloadManagerOperation* awaiting = m_Awaiting.load(std::memory_order_seq_cst);
    if (awaiting && awaiting->GetAllowActivation())
    {
        // Must be cleared before the semaphore is posted. Once released, the thread may publish
        // its next operation here, and a later clear would erase it and leave the thread waiting.
        m_Awaiting.store(nullptr, std::memory_order_seq_cst);
        awaiting->IntegrateMainThread();
        m_IntegrationSemaphore.Post();
    }
    UpdateCompletedOperations();
    UpdateSharedObjectMap();
}

void PreloadManager::UpdateCompletedOperations()
{
    std::vector<PreloadManagerOperation*> completed;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Taking the list by swap lets the callbacks run without the queue mutex, so a callback
        // can queue further operations.
        completed.swap(m_Completed);
    }
    for (PreloadManagerOperation* operation : completed)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
        ++gCompletedOperations;
    }
}

uint64_t PreloadManager::GetCompletedOperationCount()
{
    return gCompletedOperations;
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_LoadingMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty();
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // Each pass must run a full update, because the thread may be blocked until its operation is
    // integrated. An operation whose activation is held back keeps this loop going until it is
    // allowed.
    while (IsLoadingOrQueued())
    {
        UpdatePreloading(false);
        PathNamePersistentManager* manager = GetPersistentManager();
        if (!manager || !manager->HasPendingIntegration())
            Thread::Sleep(0.02);
    }
    // The last operation's callbacks are due once it left the thread.
    UpdateCompletedOperations();
    UpdateSharedObjectMap();
}

bool PreloadManager::HasSettled()
{
    PreloadManagerOperation* awaiting = m_Awaiting.load(std::memory_order_seq_cst);
    Mutex::AutoLock lock(m_QueueMutex);
    if (!IsRunning())
        return true;
    // With no current operation, a non-empty queue still counts as settled while the map is
    // closed, since the thread takes nothing until the main thread opens it.
    if (m_Current == nullptr)
        return m_Queue.empty() || !m_SharesObjectMap;
    // An operation waiting for its activation waits for a script, not for this thread.
    return awaiting == m_Current && !awaiting->GetAllowActivation();
}

void PreloadManager::UpdatePreloadingInLockstep()
{
    UpdateSharedObjectMap();
    StartThreadIfWorkWaits();
    // The thread runs only while this thread waits here: everything it reads is integrated, every
    // operation that can finish does, and it stops at the same point in every run (idle, or at an
    // operation whose activation a script holds back), so what scripts see of a load (isDone,
    // progress, the loaded objects) lands at a frame fixed by the inputs, never by the machine.
    for (;;)
    {
        if (MainThreadStep* step = gMainThreadStep.load())
            step(false);
        // An unlimited budget keeps the amount integrated from depending on how fast the machine
        // is.
        if (PathNamePersistentManager* manager = GetPersistentManager())
            manager->IntegrateThreadedObjects(std::numeric_limits<float>::infinity());
        PreloadManagerOperation* awaiting = m_Awaiting.load(std::memory_order_seq_cst);
        if (awaiting && awaiting->GetAllowActivation())
        {
            m_Awaiting.store(nullptr, std::memory_order_seq_cst);
            awaiting->IntegrateMainThread();
            m_IntegrationSemaphore.Post();
            continue;
        }
        if (HasSettled())
            break;
        Thread::Sleep(0.001);
    }
    UpdateCompletedOperations();
    UpdateSharedObjectMap();
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_Current)
            mustComplete = mustComplete || m_Current->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllAsyncOperationsToComplete();
    else if (GetFixedFrameTime() > 0.0)
        UpdatePreloadingInLockstep();
    else
        UpdatePreloading(false);
}

void PreloadManager::Stop()
{
    // Makes the thread leave its loop after the current operation and blocks a restart. Joining at
    // once could hang, as the thread may be waiting for the integration that the updates below
    // provide.
    m_StopRequested.store(true);
    while (IsRunning())
    {
        UpdatePreloading(true);
        Thread::Sleep(0.01);
    }
    WaitForExit(true);
    // Runs before the queue is emptied, so operations queued by these callbacks are cancelled with
    // the rest.
    UpdateCompletedOperations();
    std::vector<PreloadManagerOperation*> queued;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        queued.swap(m_Queue);
        m_Completed.clear();
    }
    // Cleared once the thread has exited, so that work queued later can start it again.
    m_StopRequested.store(false);
    for (PreloadManagerOperation* operation : queued)
    {
        operation->CancelCompletionCallback();
        operation->Release();
    }
    UpdateSharedObjectMap();
}
