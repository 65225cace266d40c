#include "Runtime/Physics/LocalBoundsQuery.h"

namespace
{
LocalBoundsFunction gLocalBounds = nullptr;
} // namespace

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
