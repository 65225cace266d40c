// Recursive mutex for longer sections: its holder may lock it again (each Lock needs its Unlock).
#pragma once

#include <pthread.h>

class Mutex
{
public:
    // Holds the mutex for its scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();
    // True when another thread holds the mutex; the calling thread's own hold answers false.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};
