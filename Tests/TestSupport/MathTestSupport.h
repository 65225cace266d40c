// Helpers for the math tests: seeded random values, rotations and matrices, bit comparison of float
// buffers, and two small transfer visitors (one records what a Transfer function visits, one feeds values
// by field path) standing in for the serialization visitors until they exist.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace MathTest
{
class Random
{
public:
    explicit Random(uint32_t seed) : m_Engine(seed) {}

    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_Engine); }
    Vector3f Vector(float lo = -1.0f, float hi = 1.0f) { return Vector3f(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }

    Vector3f UnitVector()
    {
        for (;;)
        {
            Vector3f v = Vector();
            float length = Magnitude(v);
            if (length > 0.1f && length <= 1.0f)
                return v / length;
        }
    }

    Quaternionf Rotation()
    {
        for (;;)
        {
            Quaternionf q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
            float length = Magnitude(q);
            if (length > 0.1f && length <= 1.0f)
                return q / length;
        }
    }

    // A product of translation, rotation and a positive scale in [0.5, 2]: always invertible.
    Matrix4x4f Affine()
    {
        Matrix4x4f m;
        m.SetTRS(Vector(-10, 10), Rotation(), Vector3f(Range(0.5f, 2), Range(0.5f, 2), Range(0.5f, 2)));
        return m;
    }

    // Entries in [-1, 1] plus 4 on the diagonal: diagonally dominant, so comfortably invertible.
    Matrix4x4f WellConditioned()
    {
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m.m_Data[i] = Range(-1, 1) + (i % 5 == 0 ? 4.0f : 0.0f);
        return m;
    }

    Matrix4x4f Any(float lo = -4.0f, float hi = 4.0f)
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = Range(lo, hi);
        return m;
    }

private:
    std::mt19937 m_Engine;
};

// Whether this build lets the compiler fuse a*b+c into one rounding: a target with fused
// multiply-add, where GCC contracts by default. An SSE routine and its scalar twin then agree to
// rounding only, since the compiler fuses each where it sees fit.
#if defined(__FMA__)
constexpr bool kMayFuseMultiplyAdd = true;
#else
constexpr bool kMayFuseMultiplyAdd = false;
#endif

// True when the two buffers hold the same bits (so -0 differs from +0 and NaNs compare by payload).
inline bool SameBits(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

// Visits a Transfer function and records each leaf field as (dotted path, value).
class RecordingTransfer
{
public:
    std::vector<std::pair<std::string, double>> fields;
    int alignCalls = 0;

    template<class T>
    void Transfer(T& value, const char* name, int /*metaFlags*/ = 0)
    {
        std::string saved = m_Prefix;
        m_Prefix += (m_Prefix.empty() ? "" : ".") + std::string(name);
        if constexpr (std::is_arithmetic_v<T>)
            fields.emplace_back(m_Prefix, static_cast<double>(value));
        else
            value.Transfer(*this);
        m_Prefix = saved;
    }
    void Align() { ++alignCalls; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    int GetFlags() const { return 0; }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& f : fields)
            names.push_back(f.first);
        return names;
    }

private:
    std::string m_Prefix;
};

// Reads leaf fields by dotted path from a table; fields missing from the table keep their value.
class TableReadingTransfer
{
public:
    std::map<std::string, double> values;

    template<class T>
    void Transfer(T& value, const char* name, int /*metaFlags*/ = 0)
    {
        std::string saved = m_Prefix;
        m_Prefix += (m_Prefix.empty() ? "" : ".") + std::string(name);
        if constexpr (std::is_arithmetic_v<T>)
        {
            auto it = values.find(m_Prefix);
            if (it != values.end())
                value = static_cast<T>(it->second);
        }
        else
            value.Transfer(*this);
        m_Prefix = saved;
    }
    void Align() {}
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    int GetFlags() const { return 0; }

private:
    std::string m_Prefix;
};
} // namespace MathTest
