// Plane: normal then distance, four floats; a point p is on the inner side when n·p + d ≥ 0. Frustum
// planes have unit normals, so n·p + d is a signed distance. Planes are passed as arrays.
#pragma once

#include "Runtime/Utilities/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() : normal(0.0f, 0.0f, 0.0f), distance(0.0f) {}
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    // The plane with unit normal n through point p.
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& p)
    {
        normal = n;
        distance = -Dot(n, p);
    }

    // Divides normal and distance by the normal's length, so that GetDistanceToPoint becomes metric.
    void NormalizeRobust()
    {
        float length = Magnitude(normal);
        if (length > 1e-5f)
        {
            float inverse = 1.0f / length;
            normal *= inverse;
            distance *= inverse;
        }
    }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) >= 0.0f; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(distance, "distance");
    }
};

static_assert(sizeof(Plane) == 16, "planes are passed as arrays of four floats");
