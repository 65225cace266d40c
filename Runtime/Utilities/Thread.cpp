/*
 * Wraps a POSIX thread: Run stores the work and starts ThreadEntry, which runs it between setting
 * up and cleaning up the thread's temporary memory. The running flag is raised by the starter and
 * lowered by the new thread, and WaitForExit joins it and clears the handle. Quitting is
 * cooperative: the request is only a flag that the work has to check. The object must outlive the
 * thread, which uses it through a plain pointer.
 */
#include "Runtime/Utilities/Thread.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

// Stays 0 until InitializeMainThreadID is called.
Thread::ThreadID MainThreadID = 0;

void* ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // The thread's temporary allocator exists for exactly the span of its work.
    GetMemoryManager().ThreadInitialize();
    void* result = thread->m_Entry(thread->m_UserData);
    // Lowered before the clean-up, so a false running flag does not yet mean that the thread has
    // ended; only the join in WaitForExit shows that.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

Thread::Thread()
    : m_Thread(0)
    , m_StartPriority(0)
    , m_Processor(-1)
    , m_UserData(nullptr)
    , m_Entry(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_PriorityLevel(kNormalPriority)
{
}

Thread::~Thread()
{
    // The handle is tested too, so a thread that finished but was never joined is also reported.
    // Nothing is joined here.
    if (IsRunning() || m_Thread != 0)
        ErrorString(Format("***Thread '%s' was not cleaned up!***", m_Name.c_str()));
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    // All of this is set before the thread is created, as it may start at once. Raising the
    // running flag afterwards could overwrite the false stored by a thread that had already
    // finished.
    m_QuitRequested.store(false, std::memory_order_release);
    m_UserData = userData;
    m_Entry = entry;
    m_Running.store(true, std::memory_order_release);
    m_StartPriority = 0;

    pthread_t handle = 0;
    int created;
    if (stackSize != 0)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        created = pthread_create(&handle, &attributes, ThreadEntry, this);
        pthread_attr_destroy(&attributes);
    }
    else
    {
        created = pthread_create(&handle, nullptr, ThreadEntry, this);
    }
    // A thread that could not be created keeps running set and no handle, so that WaitForExit
    // reports it.
    m_Thread = created == 0 ? handle : 0;

    if (m_Thread != 0)
    {
        int policy;
        sched_param parameters;
        // Kept as the meaning of normal priority, to which PriorityForLevel returns.
        if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
            m_StartPriority = parameters.sched_priority;
    }
    m_Processor = processor;

    if (m_PriorityLevel != kNormalPriority)
    {
        // SetPriority only acts on a change, so start from normal and move to the wanted level.
        int level = m_PriorityLevel;
        m_PriorityLevel = kNormalPriority;
        SetPriority(level);
    }
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        m_QuitRequested.store(true, std::memory_order_release);

    if (m_Thread != 0)
    {
        // Blocks until the entry function returns, however long it takes to notice the quit
        // request; its result is discarded.
        int error = pthread_join(m_Thread, nullptr);
        if (error != 0)
            ErrorString(Format("Error joining threads: %d", error));
        // Cleared so that a second call does not join again and the destructor stays quiet.
        m_Thread = 0;
    }

    if (IsRunning())
        ErrorString("Thread shouldn't be running anymore");
    m_Running.store(false, std::memory_order_release);
}

int Thread::PriorityForLevel(int level, int startPriority, int minimumPriority, int maximumPriority)
{
    switch (level)
    {
    case kHighPriority:
        return maximumPriority;
    case kNormalPriority:
        return startPriority;
    case kBelowNormalPriority:
        // Halfway between minimum and start: with a minimum of 1 and a start of 51 this gives 26.
        // Levels not listed here get the minimum.
        return minimumPriority + (startPriority - minimumPriority) / 2;
    default:
        return minimumPriority;
    }
}

void Thread::SetPriority(int level)
{
    // Before the thread runs, the level is only stored, and Run applies it after creation.
    if (IsRunning() && m_Thread != 0 && level != m_PriorityLevel)
    {
        int policy;
        sched_param parameters;
        if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        {
            ErrorString("pthread_getschedparam(m_Thread, &policy, &param)");
        }
        else
        {
            // Under SCHED_OTHER minimum and maximum are both 0, so every level maps to 0 there.
            int minimum = sched_get_priority_min(policy);
            int maximum = sched_get_priority_max(policy);
            parameters.sched_priority = PriorityForLevel(level, m_StartPriority, minimum, maximum);
            if (pthread_setschedparam(m_Thread, policy, &parameters) != 0)
                ErrorString("pthread_setschedparam(m_Thread, policy, &param)");
        }
    }
    m_PriorityLevel = level;
}

timespec Thread::SleepInterval(double seconds)
{
    timespec interval;
    // Written as a negated test so that NaN ends up here too, along with zero and negative times.
    if (!(seconds > 0.0))
    {
        interval.tv_sec = 0;
        interval.tv_nsec = 0;
        return interval;
    }
    double whole = std::floor(seconds);
    // The fraction is cut to whole microseconds, which keeps the nanoseconds below one second:
    // 1.25 gives 1 second and 250,000,000 nanoseconds.
    long microseconds = (long)((seconds - whole) * 1000000.0);
    interval.tv_sec = (time_t)whole;
    interval.tv_nsec = microseconds * 1000;
    return interval;
}

void Thread::Sleep(double seconds)
{
    timespec interval = SleepInterval(seconds);
    nanosleep(&interval, nullptr);
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThread(ThreadID thread)
{
    return thread == pthread_self();
}

void Thread::InitializeMainThreadID()
{
    // Has to be called on the main thread, since it records whichever thread calls it.
    MainThreadID = pthread_self();
}

int GetProcessorCount()
{
    // The processors this thread may run on: a process started under taskset (or a container's
    // CPU limit) gets that many, not the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
    {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    // Used when the affinity query fails, for instance because the system's mask is larger than
    // cpu_set_t. The result is never below 1, even if sysconf answers -1.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}
