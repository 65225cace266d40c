// The managed runtime runs finalisers on a thread of its own, whenever the scheduler lets it: what
// they let go of reaches the main thread's release queue at a frame that depends on the machine.
// A reproducible run waits, before each frame, until every finaliser that the collections so far
// made due has run, so that its releases land at a frame fixed by the inputs.
#pragma once

#include <cstdint>

typedef struct _MonoImage MonoImage;

// After the runtime's start: counts the finaliser thread's rounds and the objects it finalised
// (idempotent).
void InstallManagedFinalizerCounters();
// Objects of the engine's own classes (the wrappers whose finalisers release engine records) whose
// finalisers have run so far: what a run's finalisers did that the engine can see. (How many rounds
// the thread took depends on when it woke; and the runtime's own classes are finalised as its
// conservative scan of other threads' stacks happens to find them, which nothing observes.)
uint64_t GetManagedObjectsFinalized();
// The image whose classes count as the engine's (its API assembly); until set, none count.
void CountFinalizedObjectsOfImage(MonoImage* image);
// Main thread: returns once no finaliser is due or running.
void WaitForManagedFinalizers();
