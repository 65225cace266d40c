/*
 * Holds one replaceable function pointer and forwards bounds queries to it, resetting the caller's
 * box first so that a missing function gives false and a default box.
 */
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Utilities/HookDeclarations.h"

namespace
{
LocalBoundsFunction gLocalBounds = nullptr;
} // namespace

DECLARE_ENGINE_HOOK(SetLocalBoundsFunction);
void SetLocalBoundsFunction(LocalBoundsFunction function)
{
    gLocalBounds = function;
}

LocalBoundsFunction GetLocalBoundsFunction()
{
    return gLocalBounds;
}

bool QueryLocalBounds(GameObject& gameObject, AABB& box)
{
    box = AABB();
    return gLocalBounds != nullptr && gLocalBounds(gameObject, box);
}
