/*
 * Defines the shared vector constants and the routines that build unit and orthogonal vectors from
 * input that may be degenerate. OrthoNormalize turns to OrthoNormalVector when its second vector
 * has no usable part perpendicular to the first.
 */
#include "Runtime/Utilities/Vector3.h"

#include <limits>

const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
const Vector3f Vector3f::infinityVec(std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity());

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    float length = Magnitude(a);
    if (length > 1e-5f)
        a = a / length;
    else
        a = Vector3f(1.0f, 0.0f, 0.0f);

    // Takes out b's part along a, which works only because a has unit length by now. For a = (1,
    // 0, 0) and b = (3, 4, 0) the dot product is 3, leaving (0, 4, 0).
    b = b - a * Dot(a, b);

    length = Magnitude(b);
    if (length < 1e-5f)
        b = OrthoNormalVector(a);
    else
        b = b / length;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // Drop the smallest of the large components from the cross product so that k never divides by ~0.
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    // Here |z| is at most about 0.7071, so for a unit n the sum x² + y² is at least about 0.5 and
    // k at most about 1.414.
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& a, float& invLength)
{
    float c[3] = {a.x, a.y, a.z};
    for (float& v : c)
        if (std::fabs(v) < 1e-5f)
            v = 0.0f;

    // Dividing by the largest component keeps the squared sum in [1, 3], so nothing overflows.
    int maxIndex = 0;
    float maxValue = std::fabs(c[0]);
    if (std::fabs(c[1]) > maxValue)
    {
        maxIndex = 1;
        maxValue = std::fabs(c[1]);
    }
    if (std::fabs(c[2]) > maxValue)
    {
        maxIndex = 2;
        maxValue = std::fabs(c[2]);
    }

    if (!(maxValue > 0.0f))
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // For (0, 3, -4) the maximum is 4 at index 2, the quotients are 0 and 0.75, and s is 0.8. The
    // result is (0, 0.6, -0.8) with invLength 0.2.
    int p = (maxIndex + 1) % 3;
    int q = (maxIndex + 2) % 3;
    float quotientP = c[p] / maxValue;
    float quotientQ = c[q] / maxValue;
    float s = 1.0f / std::sqrt(quotientP * quotientP + quotientQ * quotientQ + 1.0f);

    float result[3];
    result[maxIndex] = c[maxIndex] < 0.0f ? -s : s;
    result[p] = quotientP * s;
    result[q] = quotientQ * s;
    invLength = s / maxValue;
    return Vector3f(result[0], result[1], result[2]);
}
