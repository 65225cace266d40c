#include "Runtime/Utilities/JobScheduler.h"

#include "Runtime/Utilities/LogAssert.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace
{
JobScheduler* s_JobScheduler = nullptr;
std::atomic<JobScheduler::WorkerIdleHook> s_WorkerIdleHook{nullptr};

const int kSpinsBeforeSleep = 4000;

int RoundUpToCapacityStep(int count)
{
    int step = JobScheduler::kGroupCapacityStep;
    return (count + step - 1) / step * step;
}
} // namespace

int JobScheduler::WorkerCountForProcessorCount(int processorCount)
{
    return std::max(0, std::min(processorCount - 1, (int)kMaximumWorkers));
}

void JobScheduler::SetWorkerIdleHookForTests(WorkerIdleHook hook)
{
    s_WorkerIdleHook.store(hook);
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_GroupCount(std::max(groupCount, 0))
    , m_WorkerCount(std::min(workerCount, (int)kMaximumWorkers))
    , m_Quit(false)
    , m_IdleWorkers(0)
    , m_LastGroup(0)
{
    m_Groups.reset(new JobGroup[m_GroupCount]);
    if (m_WorkerCount > 0)
    {
        m_Workers.reset(new Thread[m_WorkerCount]);
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetName("MirelWorker");
            m_Workers[i].Run(&JobScheduler::WorkLoop, this, 0, firstProcessor == -1 ? -1 : firstProcessor + i);
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        m_Quit.store(true, std::memory_order_seq_cst);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_WorkerSemaphore.Post();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
    }
}

int JobScheduler::GetJobCapacity(int group) const
{
    return IsValidGroup(group) ? (int)m_Groups[group].jobs.size() : 0;
}

bool JobScheduler::TryBeginGroup(bool waitForDetach, int maximumJobs, int& groupIndex)
{
    m_Lock.Lock();
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (group.pending.load() != -1)
            continue;
        if (!waitForDetach && group.attachedWorkers != 0)
            continue;

        // Reserve it before letting go of the lock, so that no other caller takes it meanwhile.
        group.pending.store(1);
        while (group.attachedWorkers != 0)
        {
            // Attached workers find nothing left here and detach the next time they take the lock.
            m_Lock.Unlock();
            sched_yield();
            m_Lock.Lock();
        }
        group.jobCount.store(0);
        group.nextJob.store(0);
        group.maximumJobs = std::max(maximumJobs, 0);
        int room = RoundUpToCapacityStep(group.maximumJobs);
        if ((int)group.jobs.size() < room)
            group.jobs.resize(room);
        m_Lock.Unlock();
        groupIndex = i;
        return true;
    }
    m_Lock.Unlock();
    return false;
}

int JobScheduler::BeginGroup(int maximumJobs)
{
    int group = -1;
    if (TryBeginGroup(false, maximumJobs, group) || TryBeginGroup(true, maximumJobs, group))
        return group;
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(int groupIndex, JobFunction function, void* userData, int* result)
{
    if (m_WorkerCount <= 0)
    {
        int value = function(userData);
        if (result)
            *result = value;
        return true;
    }
    // A group that was not begun (pending -1) is as bad as a number outside the table: counting
    // a job into it would leave it unusable for good.
    if (!IsValidGroup(groupIndex) || m_Groups[groupIndex].pending.load() < 1)
    {
        ErrorString("Invalid job group ID");
        return false;
    }
    JobGroup& group = m_Groups[groupIndex];
    int index = group.jobCount.load();
    if (index >= group.maximumJobs)
    {
        // Growing the array here could move jobs that workers are reading.
        ErrorString("JobScheduler: more jobs submitted than the group was begun with");
        return false;
    }

    group.pending.fetch_add(1);
    group.jobs[index] = Job{function, userData, result};
    group.jobCount.fetch_add(1);

    AwakeIdleWorkers(group.jobCount.load() - group.nextJob.load());
    return true;
}

void JobScheduler::AwakeIdleWorkers(int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (m_IdleWorkers.load() <= 0)
            return;
        if (m_IdleWorkers.fetch_sub(1) - 1 < 0)
        {
            m_IdleWorkers.fetch_add(1);
            return;
        }
        m_WorkerSemaphore.Post();
    }
}

bool JobScheduler::FetchJobInGroup(int groupIndex, Job& job)
{
    JobGroup& group = m_Groups[groupIndex];
    int next = group.nextJob.load();
    for (;;)
    {
        if (next >= group.jobCount.load())
            return false;
        if (group.nextJob.compare_exchange_weak(next, next + 1))
        {
            job = group.jobs[next];
            return true;
        }
    }
}

bool JobScheduler::FetchNextJob(int& currentGroup, Job& job)
{
    // Staying on the group being worked on needs no lock: this worker is attached to it, so it
    // cannot be begun anew underneath.
    if (currentGroup != -1 && currentGroup == m_LastGroup.load() && FetchJobInGroup(currentGroup, job))
        return true;

    m_Lock.Lock();
    if (currentGroup != -1)
        m_Groups[currentGroup].attachedWorkers--;
    int start = m_LastGroup.load();
    for (int i = 0; i < m_GroupCount; ++i)
    {
        int candidate = (start + i) % m_GroupCount;
        if (FetchJobInGroup(candidate, job))
        {
            m_Groups[candidate].attachedWorkers++;
            m_LastGroup.store(candidate);
            currentGroup = candidate;
            m_Lock.Unlock();
            return true;
        }
    }
    currentGroup = -1;
    m_Lock.Unlock();
    return false;
}

void JobScheduler::ProcessJob(const Job& job, int groupIndex)
{
    int value = job.function(job.userData);
    // The result needs no fence of its own: the decrement below is a release, and the waiter reads
    // the count (or takes the semaphore posted after it) before it reads the result.
    if (job.result)
        *job.result = value;
    JobGroup& group = m_Groups[groupIndex];
    if (group.pending.fetch_sub(1) - 1 == 0)
        group.semaphore.Post();
}

bool JobScheduler::AnyJobUnclaimed() const
{
    for (int i = 0; i < m_GroupCount; ++i)
        if (m_Groups[i].nextJob.load() < m_Groups[i].jobCount.load())
            return true;
    return false;
}

void* JobScheduler::WorkLoop(void* data)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(data);
    int currentGroup = -1;
    Job job;
    while (!scheduler->m_Quit.load())
    {
        if (scheduler->FetchNextJob(currentGroup, job))
        {
            scheduler->ProcessJob(job, currentGroup);
            continue;
        }

        // Jobs of a batch usually arrive faster than a sleeping worker can be woken, so look
        // for new work a little while before going to sleep.
        bool found = false;
        for (int spin = 0; spin < kSpinsBeforeSleep && !found; ++spin)
        {
            __builtin_ia32_pause();
            found = scheduler->AnyJobUnclaimed();
        }
        if (found)
            continue;

        if (WorkerIdleHook hook = s_WorkerIdleHook.load())
            hook();

        scheduler->m_IdleWorkers.fetch_add(1);
        // A job submitted after the failed fetch but before the increment above found no idle
        // worker to wake. Look again, and if there is work, take the idle mark back instead of
        // sleeping through it. When a submitter has already taken the mark (and posted), the wait
        // below returns at once.
        if (scheduler->AnyJobUnclaimed())
        {
            int idle = scheduler->m_IdleWorkers.load();
            while (idle > 0 && !scheduler->m_IdleWorkers.compare_exchange_weak(idle, idle - 1))
            {
            }
            if (idle > 0)
                continue;
        }
        scheduler->m_WorkerSemaphore.Wait();
    }
    return nullptr;
}

void JobScheduler::WaitForGroup(int groupIndex)
{
    if (!IsValidGroup(groupIndex) || m_Groups[groupIndex].pending.load() < 1)
    {
        ErrorString("Invalid job group ID");
        return;
    }
    JobGroup& group = m_Groups[groupIndex];
    if (group.pending.fetch_sub(1) - 1 > 0)
    {
        m_LastGroup.store(groupIndex);
        Job job;
        while (FetchJobInGroup(groupIndex, job))
            ProcessJob(job, groupIndex);
        // The jobs still running are usually about to end: watch the count a little while
        // before sleeping, as a sleeping waiter wakes well after the post. Whoever finishes the
        // last job posts all the same, and the wait below takes that post.
        for (int spin = 0; spin < kSpinsBeforeSleep && group.pending.load() > 0; ++spin)
            __builtin_ia32_pause();
        group.semaphore.Wait();
    }
    group.pending.fetch_sub(1);
}

void CreateJobScheduler()
{
    if (s_JobScheduler)
        return;
    int workers = JobScheduler::WorkerCountForProcessorCount(GetProcessorCount());
    s_JobScheduler = new JobScheduler(workers, 4, -1);
}

void DestroyJobScheduler()
{
    delete s_JobScheduler;
    s_JobScheduler = nullptr;
}

JobScheduler* GetJobScheduler()
{
    return s_JobScheduler;
}
