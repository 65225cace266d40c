/*
 * Keeps scheduled calls in a set sorted by due time and runs the due ones in passes started
 * through Update. A call leaves the set before its callback or clean-up runs, so either may
 * schedule or cancel without meeting the entry being handled. The running pass and the removal
 * code share m_NextIterator, which removal moves on when it is about to erase the entry the pass
 * would visit next.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
// Without a time manager (unit tests of other managers, early start-up) time and frame stand at 0.
double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetCurTime() : 0.0;
}

int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetFrameCount() : 0;
}

void CleanupCall(const DelayedCallManager::Callback& call)
{
    if (call.cleanup && call.userData)
        call.cleanup(call.userData);
}
} // namespace

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_CallObjectsUpdateCount(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

DelayedCallManager::Container::iterator DelayedCallManager::CallDelayed(DelayedCall* func, PPtr<Object> object,
                                                                        float time, void* userData, float repeatRate,
                                                                        CleanupUserData* cleanup, int mode)
{
    Callback call;
    // A delay of exactly 0 lands one second in the past, so it is due in the next pass.
    double delay = time == 0.0f ? -1.0 : double(time);
    // At time 12 a delay of 0.5 stores 12.5, while a delay of 0 stores 11 and sorts ahead of calls
    // due at 12.
    call.time = float(CurrentTime() + delay);
    call.frame = (mode & kWaitForNextFrame) ? CurrentFrame() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = func;
    call.cleanup = cleanup;
    call.object = object.GetInstanceID();
    call.mode = mode;
    // A call scheduled from inside a callback gets the number of the running pass, and Update
    // skips it there even if it is already due.
    call.timeStamp = m_CallObjectsUpdateCount;
    return m_CallObjects.insert(call);
}

void DelayedCallManager::Update(int modeMask)
{
    float time = float(CurrentTime());
    int frame = CurrentFrame();
    ++m_CallObjectsUpdateCount;

    Container::iterator it = m_CallObjects.begin();
    // The set is sorted by time, so the first call that is not yet due ends the pass.
    while (it != m_CallObjects.end() && it->time <= time)
    {
        // The next position is fixed before any callback runs and read back afterwards, because
        // callbacks and clean-ups may cancel that very entry.
        m_NextIterator = it;
        ++m_NextIterator;

        const Callback& call = *it;
        if ((call.mode & modeMask) == 0 || call.timeStamp == m_CallObjectsUpdateCount || call.frame > frame)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = FindObjectInIDMap(call.object);
        if (object == nullptr)
        {
            RemoveAndCleanup(it);
            it = m_NextIterator;
            continue;
        }

        if (call.repeat)
        {
            // The repeat is queued before the callback runs, so a callback that cancels its own
            // call finds it. With the time at 10, a lone call due at 5 with rate 2 is requeued at
            // 7, before the saved end position, and waits for another pass; with another call due
            // at 6 it lands behind that one and runs again in this pass.
            Callback copy = call;
            copy.time += copy.repeatRate;
            if (copy.mode & kWaitForNextFrame)
                copy.frame = CurrentFrame() + 1;
            m_CallObjects.insert(copy);
            m_CallObjects.erase(it);
            // The copy may have been inserted right before the saved next position; that is
            // intended (it runs again in this pass only when it lands at or after it).
            copy.callback(object, copy.userData);
        }
        else
        {
            // Erasing destroys the entry that the reference points to, so the callback and the
            // clean-up work from a copy.
            Callback single = call;
            m_CallObjects.erase(it);
            single.callback(object, single.userData);
            CleanupCall(single);
        }
        it = m_NextIterator;
    }
    // Between passes the position rests at the end, which no queued entry can equal, so removals
    // leave it alone.
    m_NextIterator = m_CallObjects.end();
}

void DelayedCallManager::RemoveAndCleanup(Container::iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    // Copy and erase come first, so that a clean-up that cancels calls cannot find this one and
    // clean it up twice.
    Callback call = *it;
    m_CallObjects.erase(it);
    CleanupCall(call);
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* func, ShouldCancelCall* shouldCancel,
                                           void* cancelData)
{
    int instanceID = object.GetInstanceID();
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Container::iterator current = it++;
        if (current->object != instanceID || current->callback != func)
            continue;
        // Without a predicate every call that matches the object and function is cancelled; with
        // one, a false answer keeps the call.
        if (shouldCancel && !shouldCancel(current->userData, cancelData))
            continue;
        RemoveAndCleanup(current);
    }
}

void DelayedCallManager::CancelCallDelayedEither(PPtr<Object> object, DelayedCall* funcA, DelayedCall* funcB)
{
    int instanceID = object.GetInstanceID();
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Container::iterator current = it++;
        if (current->object == instanceID && (current->callback == funcA || current->callback == funcB))
            RemoveAndCleanup(current);
    }
}

void DelayedCallManager::ClearAll()
{
    // Take the queue first, so that a clean-up that schedules or cancels sees a consistent state.
    Container calls;
    calls.swap(m_CallObjects);
    m_NextIterator = m_CallObjects.end();
    for (const Callback& call : calls)
        CleanupCall(call);
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetGameManager(kDelayedCallManager));
}

void CallDelayed(DelayedCallManager::DelayedCall* func, PPtr<Object> object, float time, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, int mode)
{
    GetDelayedCallManager().CallDelayed(func, object, time, userData, repeatRate, cleanup, mode);
}
