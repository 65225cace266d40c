// A POSIX thread with start, join, quit request and four priority levels. Every engine thread
// starts in ThreadEntry, which gives it its temporary allocator around its work.
#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <string>

class Thread
{
public:
    typedef pthread_t ThreadID;
    typedef void* (*EntryFunction)(void* userData);

    enum Priority
    {
        kLowPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighPriority = 4
    };

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default; processor is a hint (-1 for any), stored only.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Joins the thread; with signalQuit the work loop sees IsQuitSignaled() first.
    void WaitForExit(bool signalQuit = true);
    // Applied at once to a running thread, otherwise when it starts.
    void SetPriority(int level);
    int GetPriority() const { return m_PriorityLevel; }

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    void SetName(const char* name) { m_Name = name ? name : ""; }
    const std::string& GetName() const { return m_Name; }
    int GetProcessor() const { return m_Processor; }

    static void Sleep(double seconds);
    // The one nanosleep interval Sleep waits: whole seconds plus the fraction truncated to microseconds.
    static timespec SleepInterval(double seconds);
    // The scheduling priority a level maps to, given the thread's start priority and the policy's range.
    static int PriorityForLevel(int level, int startPriority, int minimumPriority, int maximumPriority);

    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThread(ThreadID thread);
    static void InitializeMainThreadID();

private:
    friend void* ThreadEntry(void* thread);

    pthread_t m_Thread;
    int m_StartPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_Entry;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    int m_PriorityLevel;
    std::string m_Name;
};

// Start routine of every Thread; its argument is the Thread.
void* ThreadEntry(void* thread);

// The main thread's identity; 0 until Thread::InitializeMainThreadID runs at pre-initialisation.
extern Thread::ThreadID MainThreadID;

inline bool CurrentThreadIsMainThread()
{
    return Thread::EqualsCurrentThread(MainThreadID);
}

// The processors the calling thread may run on (its CPU affinity, as taskset sets it), else the
// processors online; at least 1. The job scheduler starts one worker fewer.
int GetProcessorCount();
