// Gradient: a colour ramp of up to eight colour keys and eight alpha keys at 16-bit times in [0, 1],
// evaluated with 8-bit weights, with a small lookup record for particle colour.
#pragma once

#include "Runtime/Utilities/Color.h"

#include <cstdint>

// Precomputed gradient for fast evaluation in particle updates: one colour per distinct key time.
struct GradientEvaluationCache
{
    uint32_t colors[16];       // packed ColorRGBA32 words
    uint32_t times[16];        // 0..65535, ascending
    uint32_t inverseSpans[16]; // entry k ≥ 1: 0x1000000 / (times[k] - times[k-1]) + 1 (a span of 0 counts as 1); entry 0 unused
    int count;                 // 1..16
};

class Gradient
{
public:
    enum { kMaxKeys = 8 };

    // Key i's red, green and blue belong to colour key i, its alpha to alpha key i.
    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys]; // 0 = start, 65535 = end; keys in use ascending
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys; // 2..8 after loading
    uint8_t m_NumAlphaKeys; // 2..8 after loading

    // White, opaque, two keys at 0 and 65535.
    Gradient();

    // Packed colour at time (clamped to [0, 1]).
    ColorRGBA32 Evaluate(float time) const;
    static ColorRGBA32 Evaluate(const Gradient& gradient, float time) { return gradient.Evaluate(time); }
    static void BuildEvaluationCache(const Gradient& gradient, GradientEvaluationCache& cache);

    // Brings key counts read from a file into 2..8: fewer than two keys become a constant two-key ramp
    // at times 0 and 65535; more than the arrays hold are cut to eight.
    void ValidateKeyCounts();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

static_assert(sizeof(Gradient) == 66, "the gradient record is 66 bytes of data");

template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
    transfer.Align();
    if (transfer.IsReading())
        ValidateKeyCounts();
}
