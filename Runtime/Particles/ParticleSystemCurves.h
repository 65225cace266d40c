// The tunable values of particle system modules: MinMaxCurve (a constant, a curve, or a random
// value between two curves or two constants) and MinMaxGradient (the same over colours), with the
// two polynomial forms that make per-particle evaluation and integration cheap, the range finders
// the bounds use, and the per-particle random factors drawn from a particle's seed.
// Plain value code: it runs on the update jobs and on the main thread.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Player/Rand.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Gradient.h"

// Which of the four forms a MinMaxCurve or MinMaxGradient takes.
enum MinMaxState : uint16_t
{
    kMinMaxConstant = 0,       // curve: the scalar; gradient: the maximum colour
    kMinMaxCurve = 1,          // curve: the maximum curve × scalar; gradient: the maximum Gradient
    kMinMaxRandomCurves = 2,   // curve: random between two curves; gradient: between the two colours
    kMinMaxRandomConstants = 3 // curve: random between two constants; gradient: between the two Gradients
};

// Two cubic segments over normalized time: the first at t for t ≤ split, the second at t − split.
// Coefficients are (cubic, quadratic, linear, constant).
struct OptimizedPolynomialCurve
{
    float segments[2][4];
    float split;
    // The first segment's integral at the split, stored by DoubleIntegrate.
    float integralAtSplit;

    float Evaluate(float t) const
    {
        const float* s = t <= split ? segments[0] : segments[1];
        const float x = t <= split ? t : t - split;
        return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
    }
    // After Integrate / DoubleIntegrate respectively.
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    void Integrate();
    void DoubleIntegrate();
};

// Up to 8 cubic segments; segment i covers (end[i−1], end[i]] (from 0 for the first) and is
// evaluated at t minus its start. The last segment ends at 1.01.
struct PolynomialCurve
{
    enum { kMaxSegments = 8 };
    float segments[kMaxSegments][4];
    float integralOffsets[kMaxSegments];
    float doubleIntegralOffsets[kMaxSegments];
    float endTimes[kMaxSegments];
    int segmentCount;

    float SegmentStart(int i) const { return i == 0 ? 0.0f : endTimes[i - 1]; }
    int FindSegment(float t) const;
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    void Integrate();
    void DoubleIntegrate();
};

// True when the curve fits the two-segment form: 0 to 3 keys, and with 2 or 3 keys the first at
// time 0 and the last at time 1, each within 1e-4.
bool CanOptimizeCurve(const AnimationCurve& curve);
// False (output untouched) when the curve does not qualify.
bool BuildOptimizedPolynomialCurve(OptimizedPolynomialCurve& output, const AnimationCurve& curve, float scale);
// False when the curve needs more than 8 segments (output then holds nothing usable).
bool BuildPolynomialCurve(PolynomialCurve& output, const AnimationCurve& curve, float scale);
// Widens range by the values the curve takes between and at its keys.
void FindCurveMinMax(const AnimationCurve& curve, std::pair<float, float>& range);
// Real roots of a·x³ + b·x² + c·x + d, in double precision; the number of roots written.
int SolveCubic(double a, double b, double c, double d, double roots[3]);

class MinMaxCurve
{
public:
    OptimizedPolynomialCurve maxPolynomial; // maximum curve × scalar
    OptimizedPolynomialCurve minPolynomial; // minimum curve × scalar (the maximum in state 1)
    float scalar;
    MinMaxState state;
    uint8_t optimized; // bit 0: states 1 and 2 evaluate the polynomial forms
    AnimationCurve maxCurve; // state 3: its first key's value is the maximum constant
    AnimationCurve minCurve; // state 3: its first key's value is the minimum constant

    // Scalar 1, constant; curves flat at 1 (maximum) and 0 (minimum), forms built, flag clear.
    MinMaxCurve();

    // The setters keep the polynomial forms equal to the curves and set the optimized flag only
    // when both curves fit the two-segment form. Whoever edits the fields directly calls
    // RebuildPolynomialForms afterwards.
    void SetConstant(float value);
    void SetCurve(float scale, const AnimationCurve& curve);
    void SetRandomCurves(float scale, const AnimationCurve& min, const AnimationCurve& max);
    void SetRandomConstants(float min, float max);
    void RebuildPolynomialForms();

    bool IsOptimized() const { return (optimized & 1) != 0; }

    // t is normalized time, random a factor in [0, 1].
    float Evaluate(float t, float random) const;
    std::pair<float, float> FindMinMax() const;
    // Of the integral and double integral over normalized time 0..1, starting from (0, 0).
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    // Stored: the scalar, the form and both curves; the polynomial forms are rebuilt after reading.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The maximum and minimum forms of the curve, scaled by its scalar (minimum from the minimum
// curve in states 2 and 3, else from the maximum); false when either needs more than 8 segments.
bool BuildPolynomialCurvePair(PolynomialCurve& max, PolynomialCurve& min, const MinMaxCurve& curve);

class MinMaxGradient
{
public:
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    MinMaxState state;

    // Constant opaque white.
    MinMaxGradient();

    // t normalized time, randomByte 0..255 (0 gives the minimum, 255 just short of the maximum).
    ColorRGBA32 Evaluate(float t, uint8_t randomByte) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A stored form outside 0..3 is refused with an error and read as a constant.
inline MinMaxState MinMaxStateFromStored(uint16_t stored, const char* what)
{
    if (stored <= kMinMaxRandomConstants)
        return MinMaxState(stored);
    ErrorString(std::string("Particle system: ") + what + " form " + std::to_string(stored) +
                " is not one of 0 (constant), 1 (curve), 2 (random curves), 3 (random constants); read as a constant");
    return kMinMaxConstant;
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    uint16_t stored = uint16_t(state);
    transfer.Transfer(stored, "minMaxState");
    transfer.Align();
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    if (transfer.IsReading())
    {
        state = MinMaxStateFromStored(stored, "curve");
        RebuildPolynomialForms();
    }
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    uint16_t stored = uint16_t(state);
    transfer.Transfer(stored, "minMaxState");
    transfer.Align();
    if (transfer.IsReading())
        state = MinMaxStateFromStored(stored, "gradient");
}

// The lerp of packed colours by a byte: per channel a + (((b − a) × f) >> 8).
uint32_t LerpPackedColor(uint32_t from, uint32_t to, uint32_t fraction);
// Fixed-point evaluation of a built gradient cache; fewer than two keys give opaque white.
ColorRGBA32 EvaluateOptimizedGradient(const GradientEvaluationCache& gradient, float t);
ColorRGBA32 EvaluateOptimizedGradientPair(const GradientEvaluationCache& max, const GradientEvaluationCache& min,
                                          float t, uint8_t randomByte);

// Per-particle random factors: each module seeds a generator with seed + its own offset and takes
// its first outputs, so a particle's values stay the same over its life.
enum ParticleRandomOffset : uint32_t
{
    kRandomOffsetStartSpeed = 0x96AA4DE3u,
    kRandomOffsetVelocityOverLifetime = 0xE0FBD834u,
    kRandomOffsetForceOverLifetime = 0x12460F3Bu,
    kRandomOffsetLimitVelocity = 0x13371337u,
    kRandomOffsetRotationOverLifetime = 0x6AED452Eu,
    kRandomOffsetRotationBySpeed = 0xDEC4AEA1u,
    kRandomOffsetColorOverLifetime = 0x591BC05Cu,
    kRandomOffsetColorBySpeed = 0x40EB95E4u,
    kRandomOffsetSizeOverLifetime = 0x8D2C8431u,
    kRandomOffsetSizeBySpeed = 0xF3857F6Fu,
    kRandomOffsetTextureSheetFrame = 0x13740583u,
    kRandomOffsetTextureSheetRow = 0xAF502044u,
    kRandomOffsetMeshChoice = 0xBC524E5Fu,
};

// The float of a generator output: its 23 low bits over 8388607, so all ones give exactly 1.
inline float RandomOutputToFloat(uint32_t output) { return float(output & 0x7FFFFFu) * 1.1920930e-7f; }
inline uint8_t RandomOutputToByte(uint32_t output) { return uint8_t(output >> 15); }

// The first output of a generator seeded with s, without running the seeding: w = s·1790253981 +
// 1900727103 is the fourth seeding word (three steps of ×1812433253 + 1).
inline uint32_t FirstRandomOutput(uint32_t s)
{
    const uint32_t w = s * 1790253981u + 1900727103u;
    const uint32_t t = s ^ (s << 11);
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}
inline float Random01FromSeed(uint32_t seed, uint32_t offset) { return RandomOutputToFloat(FirstRandomOutput(seed + offset)); }
inline uint8_t RandomByteFromSeed(uint32_t seed, uint32_t offset) { return RandomOutputToByte(FirstRandomOutput(seed + offset)); }
