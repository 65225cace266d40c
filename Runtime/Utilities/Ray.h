// Ray: an origin and a unit direction (queries take the distance separately).
#pragma once

#include "Runtime/Utilities/Vector3.h"

struct Ray
{
    Vector3f origin;
    Vector3f direction;  // unit length

    Ray() = default;
    Ray(const Vector3f& rayOrigin, const Vector3f& rayDirection) : origin(rayOrigin), direction(rayDirection) {}
    Vector3f GetPoint(float distance) const { return origin + direction * distance; }
};
