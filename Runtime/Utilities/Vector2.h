// Vector2f: the engine's two-float vector (texture coordinates, screen positions, GUI).
#pragma once

#include <cmath>

// Holds two floats and the component-wise arithmetic, products, interpolation and comparisons
// built on them. The free functions return new values and leave their arguments alone; the
// compound operators change the vector in place.
struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // The index is an offset from x and is not checked: i must be 0 or 1, and y has to stay
    // declared right after x.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    // Exact comparison: computed values belong in CompareApproximately, and a vector with a NaN
    // component is unequal even to itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& a) { return Dot(a, a); }
inline float Magnitude(const Vector2f& a) { return std::sqrt(SqrMagnitude(a)); }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
// t is not clamped: from 2 to 6, t = 0.5 gives 4 and t = 1.5 gives 8.
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t) { return a + (b - a) * t; }
// fmin and fmax return the other operand when one is NaN, so a single NaN component does not
// spread.
inline Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(std::fmin(a.x, b.x), std::fmin(a.y, b.y)); }
inline Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(std::fmax(a.x, b.x), std::fmax(a.y, b.y)); }

// The unit vector of a; a vector shorter than 1e-5 gives (0, 0) instead of dividing by almost nothing.
inline Vector2f NormalizeSafe(const Vector2f& a)
{
    float length = Magnitude(a);
    return length > 1e-5f ? a / length : Vector2f(0.0f, 0.0f);
}

// Tests each axis on its own against an absolute, inclusive tolerance. A NaN difference gives
// false.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = 1e-5f)
{
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon;
}

// Has no length check, so a must not be zero: (0, 0) would give NaN components. NormalizeSafe
// covers that case.
inline Vector2f Normalize(const Vector2f& a) { return a / Magnitude(a); }
