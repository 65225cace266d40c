/*
 * Adds finished units up to the total and publishes the fraction scaled by the maximum; a zero
 * total publishes 1 instead of dividing by zero.
 */
#include "Runtime/Serialize/LoadProgress.h"

#include <algorithm>

void LoadProgress::AddProgress(float units)
{
    done = std::min(done + units, total);
    if (target)
        target->store(total == 0.0f ? 1.0f : done * maximum / total);
}
