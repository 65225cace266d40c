// Non-recursive lock for short sections: one atomic operation when uncontended, the kernel only
// when another thread holds it.
#pragma once

#include "Runtime/Utilities/Semaphore.h"

#include <atomic>

class LightweightLock
{
public:
    LightweightLock() : m_Count(0) {}
    LightweightLock(const LightweightLock&) = delete;
    LightweightLock& operator=(const LightweightLock&) = delete;

    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_seq_cst) + 1 != 1)
            m_Semaphore.Wait();
    }

    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_seq_cst) - 1 != 0)
            m_Semaphore.Post();
    }

private:
    // Threads holding or waiting for the lock.
    std::atomic<int> m_Count;
    Semaphore m_Semaphore;
};
