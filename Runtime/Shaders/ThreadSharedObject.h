// Base of objects shared between owners on several threads (property sheets, programs): an atomic
// reference count that starts at 1; the owner whose Release drops it to 0 deletes the object.
#pragma once

#include "Runtime/Utilities/MemoryManager.h"

#include <atomic>

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) : m_RefCount(1) {}
    ThreadSharedObject& operator=(const ThreadSharedObject&) { return *this; }
    virtual ~ThreadSharedObject() = default;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Objects are allocated with MIREL_NEW under kMemShader; the last release frees them.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            MIREL_DELETE(this, kMemShader);
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    std::atomic<int> m_RefCount;
};
