// A count of the object map's removals, for callers that keep pointers they once checked against
// the map.
#pragma once

#include <cstdint>

// Grows whenever an object leaves the map (destroyed, given another ID) or an ID is handed to
// another object: while it stands still, every pointer found under an ID is still the one the map
// gives for it.
uint32_t GetInstanceIDMapRemovalCount();
