// Sphere: centre then radius, four floats; light ranges and cascade bounds.
#pragma once

#include "Runtime/Utilities/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() : center(0.0f, 0.0f, 0.0f), radius(0.0f) {}
    Sphere(const Vector3f& c, float r) : center(c), radius(r) {}

    // Compares squared lengths, which needs no square root. A point exactly on the surface counts
    // as inside, so a default sphere, with radius 0, still contains its own centre point.
    bool Contains(const Vector3f& p) const { return SqrMagnitude(p - center) <= radius * radius; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "center");
        transfer.Transfer(radius, "radius");
    }
};

static_assert(sizeof(Sphere) == 16, "a sphere is four consecutive floats");
