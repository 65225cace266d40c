// Native memory that a thread other than the main one lets go of, and that only the main thread may
// free: the managed runtime runs finalisers on a thread of its own, while engine records are main-
// thread data. A finaliser queues the record with the function that frees it; the main thread runs
// the queue once per frame and at shut-down. The queue is all the releasing thread touches.
#pragma once

#include <cstddef>

typedef void (*MainThreadReleaseFunction)(void* record);

// Any thread: release(record) runs later on the main thread. A null record queues nothing.
void QueueMainThreadRelease(void* record, MainThreadReleaseFunction release);

template<class Record>
void DeleteQueuedRecord(void* record)
{
    delete static_cast<Record*>(record);
}

// Any thread: the record is deleted later on the main thread.
template<class Record>
void QueueMainThreadDelete(Record* record)
{
    QueueMainThreadRelease(record, &DeleteQueuedRecord<Record>);
}

// Main thread only (elsewhere it logs an error and runs nothing): runs every release queued so
// far, also those that the releases themselves queue; returns how many ran.
size_t RunQueuedMainThreadReleases();

// Releases waiting for the main thread (any thread).
size_t GetQueuedMainThreadReleaseCount();
