// float4 and xform: the runtime's four-lane value and its transform record (translation, rotation
// quaternion, scale), both 16-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace motivar
{
struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    float4() = default;
    float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    bool operator==(const float4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const float4& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// Identity by default: t (0, 0, 0, 0), q (0, 0, 0, 1), s (1, 1, 1, 1).
struct alignas(16) xform
{
    float4 t{0.0f, 0.0f, 0.0f, 0.0f};
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float4 s{1.0f, 1.0f, 1.0f, 1.0f};

    bool operator==(const xform& o) const { return t == o.t && q == o.q && s == o.s; }

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

static_assert(sizeof(float4) == 16 && sizeof(xform) == 48, "the runtime's value records are packed lanes");

namespace memory
{
class Allocator;
// count identity transforms, or null for 0.
xform* ConstructXformArray(Allocator& allocator, uint32_t count, size_t alignment = alignof(xform));
} // namespace memory
} // namespace motivar
