// Counting semaphore (initial value 0) that idle threads wait on; failures are logged, not retried.
#pragma once

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Post();
    // Waits until the count is above 0 and takes one; interruptions by signals are waited through.
    void Wait();

private:
    sem_t m_Semaphore;
    bool m_Created;
};
