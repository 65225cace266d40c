// The managed runtime runs finalisers on a thread of its own, whenever the scheduler lets it: what
// they let go of reaches the main thread's release queue at a frame that depends on the machine.
// A reproducible run waits, before each frame, until every finaliser that the collections so far
// made due has run, so that its releases land at a frame fixed by the inputs.
#pragma once

#include <cstdint>

// After the runtime's start: counts the finaliser thread's rounds (idempotent).
void InstallManagedFinalizerCounters();
// Rounds of finalisers the runtime has finished so far.
uint64_t GetManagedFinalizerRounds();
// Main thread: returns once no finaliser is due or running.
void WaitForManagedFinalizers();
