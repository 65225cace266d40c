// DelayedCallManager: the time-ordered queue of calls that coroutines, delayed Start, Invoke and
// delayed destruction schedule. The player loop runs a pass at fixed points of the frame, each
// restricted by a mode mask; a call whose object has died is dropped instead of run.
#pragma once

#include <set>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/MemoryPool.h"

class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98, 0)
public:
    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    typedef bool ShouldCancelCall(void* userData, void* cancelData);

    // Mode bits: where in the frame a call may run, and the next-frame gate.
    enum
    {
        kRunFixedFrameRate = 1,      // after each fixed step
        kRunDynamicFrameRate = 2,    // after the Update and LateUpdate walks
        kRunStartupFrame = 4,        // at the start of the frame, after input
        kWaitForNextFrame = 8,       // not before the frame after scheduling (or after running)
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,            // after rendering
    };

    struct Callback
    {
        float time;                  // seconds of game time at which the call is due
        int frame;                   // first frame count at which it may run; -1 for none
        float repeatRate;            // seconds added to time after each run
        bool repeat;                 // repeatRate != 0
        void* userData;              // handed to callback and cleanup; may be null
        DelayedCall* callback;
        CleanupUserData* cleanup;    // may be null; runs only with non-null user data
        int object;                  // instance ID of the owning object
        int mode;
        int timeStamp;               // update counter when scheduled

        bool operator<(const Callback& other) const { return time < other.time; }
    };

    // Equal times keep their scheduling order: std::multiset inserts after equal keys.
    typedef std::multiset<Callback, std::less<Callback>, memory_pool_allocator<Callback>> Container;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // One pass over the due calls whose mode shares a bit with the mask.
    virtual void Update(int modeMask);

    Container::iterator CallDelayed(DelayedCall* func, PPtr<Object> object, float time, void* userData,
                                    float repeatRate, CleanupUserData* cleanup, int mode);
    void CancelCallDelayed(PPtr<Object> object, DelayedCall* func, ShouldCancelCall* shouldCancel = nullptr,
                           void* cancelData = nullptr);
    void CancelCallDelayedEither(PPtr<Object> object, DelayedCall* funcA, DelayedCall* funcB);
    // Runs the clean-up of every queued call (calls are not run), then empties the queue.
    void ClearAll();

    const Container& GetCalls() const { return m_CallObjects; }

private:
    // Removes a call, keeping the running pass's next position valid, then cleans it up.
    void RemoveAndCleanup(Container::iterator it);

    Container m_CallObjects;
    Container::iterator m_NextIterator;  // position the running pass visits next
    int m_CallObjectsUpdateCount;        // passes so far
};

DelayedCallManager& GetDelayedCallManager();

// Schedules on the manager in slot 9 (delay 0 means "due now": one second in the past).
void CallDelayed(DelayedCallManager::DelayedCall* func, PPtr<Object> object, float time,
                 void* userData = nullptr, float repeatRate = 0.0f,
                 DelayedCallManager::CleanupUserData* cleanup = nullptr,
                 int mode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
