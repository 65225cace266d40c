// The managed Collision record of one collision message, as one receiver sees it.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

struct Collision;

// A new managed Collision (with its ContactPoint array) for the record's current receiver side;
// null when the engine assembly has no such classes. Main thread only: it allocates managed objects.
MonoObject* CollisionRecordToScripting(const Collision& collision);
// The same for a collision message's engine record (a Collision); null for a null record. The
// program's wiring gives it to MonoBehaviour's collision messages.
MonoObject* CollisionToScripting(const void* engineRecord);
