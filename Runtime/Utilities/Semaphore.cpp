/*
 * Wraps an unnamed POSIX semaphore shared by the threads of one process and logs each failing call
 * with its errno.
 */
#include "Runtime/Utilities/Semaphore.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>

namespace
{
void ReportSemaphoreFailure(const char* action, int error)
{
    ErrorString(Format("Failed to %s a semaphore (errno:%d)\n", action, error));
}
} // namespace

Semaphore::Semaphore()
{
    // The result is kept so that the destructor does not destroy a semaphore that was never
    // initialised.
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
    if (!m_Created)
        ReportSemaphoreFailure("open", errno);
}

Semaphore::~Semaphore()
{
    if (m_Created && sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close", errno);
}

void Semaphore::Post()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to", errno);
}

void Semaphore::Wait()
{
    for (;;)
    {
        if (sem_wait(&m_Semaphore) == 0)
            return;
        // Copied at once, since later library calls may overwrite errno.
        int error = errno;
        if (error == EINTR)
            continue;
        ReportSemaphoreFailure("wait on", error);
        // The caller carries on here without having taken a count.
        return;
    }
}
