// ColorRGBAf (four floats, 0..1 nominal) and ColorRGBA32 (four bytes packed red in the lowest byte, alpha
// in the highest): material colours, vertex colours and gradient keys.
#pragma once

#include <cmath>
#include <cstdint>

// Channels are not clamped here, so sums and products may leave 0..1; the conversion to
// ColorRGBA32 does the clamping. The default colour has alpha 0, while the three-channel
// constructor makes it 1.
struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    // Lets callers index the channels as four consecutive floats, so the declaration order r, g,
    // b, a must stay.
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    // Exact comparison: a rounding difference makes colours unequal, and a NaN channel makes a
    // colour unequal to itself. CompareApproximately allows a tolerance.
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, float s) { return ColorRGBAf(x.r * s, x.g * s, x.b * s, x.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& x) { return x * s; }
// t is not clamped: from 0.2 to 0.6, t 0.5 gives 0.4 and t 2 extrapolates to 1.0.
inline ColorRGBAf Lerp(const ColorRGBAf& x, const ColorRGBAf& y, float t) { return x + (y - x) * t; }

inline bool CompareApproximately(const ColorRGBAf& x, const ColorRGBAf& y, float epsilon = 1e-5f)
{
    // The tolerance applies to each channel separately and includes epsilon itself; a NaN channel
    // fails the test.
    return std::fabs(x.r - y.r) <= epsilon && std::fabs(x.g - y.g) <= epsilon &&
           std::fabs(x.b - y.b) <= epsilon && std::fabs(x.a - y.a) <= epsilon;
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // From the packed word: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    explicit ColorRGBA32(uint32_t packed) { SetUInt32(packed); }
    // Each channel clamped to [0, 1] and rounded to the nearest of 256 steps.
    explicit ColorRGBA32(const ColorRGBAf& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    uint32_t GetUInt32() const
    {
        // Shifts fix the layout whatever the machine's byte order: bytes 1, 2, 3, 4 give
        // 0x04030201. The casts come first because a byte promotes to signed int, where an alpha
        // of 128 or more shifted by 24 would not fit.
        return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
               (static_cast<uint32_t>(a) << 24);
    }
    void SetUInt32(uint32_t packed)
    {
        r = static_cast<uint8_t>(packed);
        g = static_cast<uint8_t>(packed >> 8);
        b = static_cast<uint8_t>(packed >> 16);
        a = static_cast<uint8_t>(packed >> 24);
    }
    // Dividing by 255, not 256, maps 255 to exactly 1.0, and ToByte turns each result back into
    // the same byte.
    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

    bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    // Serialised as one "rgba" UInt32 in the packed layout above.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        // Unpacks the word again, so a value the transfer has read into rgba reaches the channels;
        // an unchanged word restores the same bytes.
        SetUInt32(rgba);
    }

private:
    static uint8_t ToByte(float v)
    {
        // Clamping must come before the cast, since converting a float outside the byte range is
        // undefined.
        float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
        // Adding 0.5 makes the truncating cast round to nearest: 0.5 becomes 127.5, then 128,
        // while 1.0 becomes 255.5 and stays 255.
        return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is one packed word");
