// The managed heap liveness walk: every managed object reachable from given roots (one object, or
// the static fields of the loaded script assemblies), reporting those of a filter class. The
// unused-asset collection uses it with MirelEngine.Object to learn which engine objects scripts
// still refer to.
//
// The walk goes through the runtime's public reflection (fields, arrays, static data) and keeps
// its visit marks in a set of its own: this runtime's collector owns the object header bits. It
// allocates no managed memory, so the calling thread never starts a collection; managed threads
// other than the caller must not run managed code between begin and end (the engine calls it on
// the main thread, while no script runs).
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>

struct LivenessWalkState;
// Receives the reported objects in batches of at most 64.
typedef void (*LivenessCallback)(MonoObject** objects, int count, void* userData);

// A null filter reports every reachable object.
LivenessWalkState* mirel_liveness_begin(MonoClass* filter, uint32_t expectedObjectCount, LivenessCallback callback,
                                        void* userData);
// Walks from the static fields of the classes of the loaded assemblies (the core library's
// excepted) and reports what this walk reached first.
void mirel_liveness_walk_statics(LivenessWalkState* state);
// Walks from the root (which is not itself reported unless reached again) and reports.
void mirel_liveness_walk_root(MonoObject* root, LivenessWalkState* state);
// Frees the state; every object is reported at most once between begin and end.
void mirel_liveness_end(LivenessWalkState* state);
