// Runs batches of independent jobs on a fixed set of worker threads. A caller reserves a group,
// submits jobs into it and waits for it, running the group's pending jobs itself while it waits.
// Without workers every job runs at once on the submitting thread.
#pragma once

#include "Runtime/Utilities/LightweightLock.h"
#include "Runtime/Utilities/Semaphore.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>
#include <memory>

typedef int (*JobFunction)(void* userData);

struct Job
{
    JobFunction function;
    void* userData;
    int* result; // may be null; written before the job counts as finished
};

struct JobGroup
{
    // -1 when free; otherwise 1 (the waiter's share) plus the submitted jobs not yet finished.
    std::atomic<int> pending{-1};
    // Workers currently taking jobs from this group; changed under the scheduler's lock.
    int attachedWorkers = 0;
    std::atomic<int> nextJob{0};
    std::atomic<int> jobCount{0};
    // Sized when the group is begun and never resized while jobs run, so claimed entries stay put.
    dynamic_array<Job> jobs{kMemDynamicArray};
    // The most jobs the current batch may submit (the BeginGroup argument).
    int maximumJobs = 0;
    // Posted when pending reaches 0 while the waiter waits.
    Semaphore semaphore;
};

class JobScheduler
{
public:
    enum { kMaximumWorkers = 128, kGroupCapacityStep = 256 };

    // firstProcessor -1 gives every worker the hint -1, otherwise worker i gets firstProcessor + i.
    JobScheduler(int workerCount, int groupCount, int firstProcessor = -1);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // The group number, or -1 (logged) when every group is in use.
    int BeginGroup(int maximumJobs);
    // False (logged) for a bad group number or a full group; the job then does not run.
    bool SubmitJob(int group, JobFunction function, void* userData, int* result);
    // Returns when every job of the group has finished; the group is free again afterwards.
    void WaitForGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }
    // Room for jobs the group's array holds now.
    int GetJobCapacity(int group) const;

    // One worker fewer than processors, at most kMaximumWorkers, never below 0.
    static int WorkerCountForProcessorCount(int processorCount);

    // Test seam: called by a worker after it found no job and before it announces itself idle.
    typedef void (*WorkerIdleHook)();
    static void SetWorkerIdleHookForTests(WorkerIdleHook hook);

private:
    static void* WorkLoop(void* scheduler);
    bool TryBeginGroup(bool waitForDetach, int maximumJobs, int& group);
    bool FetchJobInGroup(int group, Job& job);
    bool FetchNextJob(int& currentGroup, Job& job);
    void ProcessJob(const Job& job, int group);
    void AwakeIdleWorkers(int count);
    bool AnyJobUnclaimed() const;
    bool IsValidGroup(int group) const { return group >= 0 && group < m_GroupCount; }

    std::unique_ptr<JobGroup[]> m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    std::unique_ptr<Thread[]> m_Workers;
    std::atomic<bool> m_Quit;
    // Guards group reservation and the attached-worker counts.
    LightweightLock m_Lock;
    Semaphore m_WorkerSemaphore;
    // Workers waiting or about to wait on m_WorkerSemaphore.
    std::atomic<int> m_IdleWorkers;
    // The group most recently taken up by a worker or waited on.
    std::atomic<int> m_LastGroup;
};

// The process-wide scheduler: one worker fewer than processors (at most 128), 4 groups.
void CreateJobScheduler();
void DestroyJobScheduler();
JobScheduler* GetJobScheduler();
