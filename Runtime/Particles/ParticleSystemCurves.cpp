/*
 * Turns animation curves into polynomials over a time from 0 to 1, and finds the range of a curve,
 * its integral and its double integral. MinMaxCurve holds a scalar and two curves; its setters
 * change them and then rebuild the two-segment forms, which Evaluate prefers to the curves when
 * they fit. For integrated ranges, longer curves use the general form with running offsets, and
 * those too long even for that are summed numerically. Integrating a form rewrites its
 * coefficients in place, so the range finders work on copies. Gradients blend packed colors with
 * integer arithmetic.
 */
#include "Runtime/Particles/ParticleSystemCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// From a start of (infinity, -infinity) the first value sets both ends; a start of (0, 0) keeps 0
// inside the range.
void Widen(std::pair<float, float>& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

// Coefficients run from the cubic term down to the constant, and x counts from the segment's own
// start.
float Horner(const float* s, float x) { return ((s[0] * x + s[1]) * x + s[2]) * x + s[3]; }
// The integral form x·(k3 + x·(k2 + x·(k1 + x·k0))) of coefficients already divided by 4, 3, 2, 1.
float IntegralForm(const float* s, float x) { return x * (s[3] + x * (s[2] + x * (s[1] + x * s[0]))); }
// Expects coefficients prepared by DoubleIntegrateCoefficients. A constant 2 is then stored as 1,
// and x = 3 gives 3 * 3 * 1 = 9, the double integral of 2.
float DoubleIntegralForm(const float* s, float x) { return x * x * (s[3] + x * (s[2] + x * (s[1] + x * s[0]))); }

void IntegrateCoefficients(float* s)
{
    s[0] *= 0.25f;
    s[1] /= 3.0f;
    s[2] *= 0.5f;
}
// Integrating x^3 twice gives x^5 / 20, x^2 gives x^4 / 12, x gives x^3 / 6 and a constant gives
// x^2 / 2, hence the four divisors. It must run once, on plain coefficients.
void DoubleIntegrateCoefficients(float* s)
{
    s[0] /= 20.0f;
    s[1] /= 12.0f;
    s[2] /= 6.0f;
    s[3] /= 2.0f;
}

// The Hermite cubic of keys (lhs, lhs + 1) as (cubic, quadratic, linear, constant).
void SegmentCoefficients(const AnimationCurve& curve, int lhs, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, lhs + 1, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

// std::pow returns NaN for a negative base with a fractional exponent, so the sign is handled
// apart.
double SignedCubeRoot(double x) { return x < 0.0 ? -std::pow(-x, 1.0 / 3.0) : std::pow(x, 1.0 / 3.0); }

// Roots of b·x² + c·x + d, appended at roots[count]; returns the new count.
int SolveQuadratic(double b, double c, double d, double* roots, int count)
{
    // Dividing by a tiny b would blow the roots up, so the equation is treated as linear. When c
    // is tiny as well no root is reported, even if every x would solve it.
    if (std::fabs(b) < 1e-5)
    {
        if (std::fabs(c) > 1e-5)
            roots[count++] = -d / c;
        return count;
    }
    const double discriminant = c * c - 4.0 * b * d;
    if (discriminant < 0.0)
        return count;
    const double s = std::sqrt(discriminant);
    roots[count++] = (-c + s) / (2.0 * b);
    roots[count++] = (-c - s) / (2.0 * b);
    return count;
}

// The range of an integrated form: widened at every root of the segment's own cubic (the
// derivative of its integral) inside the segment, and at each segment's end.
template<class Form>
void WidenIntegratedRange(const Form& integrated, const float (*original)[4], const float* starts, const float* ends,
                          int segmentCount, std::pair<float, float>& range)
{
    for (int i = 0; i < segmentCount; ++i)
    {
        const float length = ends[i] - starts[i];
        // A two-key curve has its split at 1, so its second segment has no length and is skipped.
        if (length <= 0.0f)
            continue;
        double roots[3];
        // The running integral can turn only where the curve itself crosses zero, so the roots
        // come from the coefficients as they were before integration. They count from the
        // segment's start, which is why starts[i] is added for the lookup.
        const int count = SolveCubic(original[i][0], original[i][1], original[i][2], original[i][3], roots);
        for (int r = 0; r < count; ++r)
            if (roots[r] > 0.0 && roots[r] < length)
                Widen(range, integrated.EvaluateIntegrated(starts[i] + float(roots[r])));
        Widen(range, integrated.EvaluateIntegrated(ends[i]));
    }
}

// Curves too long for the polynomial form integrate numerically through the curve itself:
// trapezoids over a fine grid, sampling the running integral (or its integral).
std::pair<float, float> IntegrateByCurve(const AnimationCurve& curve, float scale, bool twice)
{
    const int kSamples = 2000; // a multiple of 20: the double integral is sampled every 0.05
    // Both integrals are 0 at time 0, so 0 belongs to the range from the beginning.
    std::pair<float, float> range(0.0f, 0.0f);
    double integral = 0.0, doubleIntegral = 0.0;
    double previous = curve.EvaluateWithoutCache(0.0f) * scale;
    for (int i = 1; i <= kSamples; ++i)
    {
        const double t = double(i) / kSamples;
        const double value = curve.EvaluateWithoutCache(float(t)) * scale;
        const double before = integral;
        // One trapezoid of width 1 / 2000. The double integral applies the same rule to the
        // running integral, which is why its value before this step was kept.
        integral += 0.5 * (previous + value) / kSamples;
        doubleIntegral += 0.5 * (before + integral) / kSamples;
        previous = value;
        if (!twice)
            Widen(range, float(integral));
        else if (i % (kSamples / 20) == 0)
            Widen(range, float(doubleIntegral));
    }
    return range;
}
} // namespace

// ---- optimized form -----------------------------------------------------------------------------

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // The first term stops growing at the split and the second is 0 until then, so no branch is
    // needed. Integrate must have run once. A constant 2 split at 0.25 gives 0.5 + 1.5 = 2 at t =
    // 1.
    return IntegralForm(segments[0], std::min(t, split)) + IntegralForm(segments[1], std::max(t - split, 0.0f));
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    // Past the split, the integral reached there keeps adding its value per unit of time, which is
    // the last term. A constant 2 split at 0.5 gives 0.25 + 0.25 + 1 * 0.5 = 1 at t = 1, equal to
    // 2 * 1 / 2.
    const float c = std::max(t - split, 0.0f);
    return DoubleIntegralForm(segments[0], std::min(t, split)) + DoubleIntegralForm(segments[1], c) + integralAtSplit * c;
}

void OptimizedPolynomialCurve::Integrate()
{
    IntegrateCoefficients(segments[0]);
    IntegrateCoefficients(segments[1]);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    // The second segment's double integral grows by the first's integral at the split per unit time.
    float integrated[4];
    // A single integral needs other divisors than a double one, so the value at the split is taken
    // from a copy before segments[0] is rewritten.
    std::memcpy(integrated, segments[0], sizeof(integrated));
    IntegrateCoefficients(integrated);
    integralAtSplit = IntegralForm(integrated, split);
    DoubleIntegrateCoefficients(segments[0]);
    DoubleIntegrateCoefficients(segments[1]);
}

// Two segments hold at most three keys. Fewer than two keys make a constant, which has no end
// times to check; otherwise the end keys must lie within 1e-4 of 0 and 1.
bool CanOptimizeCurve(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count > 3)
        return false;
    if (count < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(count - 1).time - 1.0f) <= 1e-4f;
}

bool BuildOptimizedPolynomialCurve(OptimizedPolynomialCurve& output, const AnimationCurve& curve, float scale)
{
    if (!CanOptimizeCurve(curve))
        return false;
    // Clearing first makes an empty curve evaluate to 0 and leaves only the constant term to fill
    // for a single key. A refused curve has returned above with output untouched.
    std::memset(output.segments, 0, sizeof(output.segments));
    output.split = 1.0f;
    output.integralAtSplit = 0.0f;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        output.segments[0][3] = output.segments[1][3] = scale * curve.GetKey(0).value;
        return true;
    }
    // Two keys make one segment; the second repeats it.
    SegmentCoefficients(curve, 0, output.segments[0]);
    if (count == 3)
        SegmentCoefficients(curve, 1, output.segments[1]);
    else
        std::memcpy(output.segments[1], output.segments[0], sizeof(output.segments[1]));
    for (float* s : output.segments)
        for (int k = 0; k < 4; ++k)
            s[k] *= scale;
    output.split = count == 3 ? curve.GetKey(1).time : 1.0f;
    return true;
}

// ---- general form -------------------------------------------------------------------------------

int PolynomialCurve::FindSegment(float t) const
{
    // A time equal to an end belongs to the segment ending there, and times past the last end use
    // the last segment. A form whose build failed has no segments and yields -1, so it must not be
    // evaluated.
    for (int i = 0; i < segmentCount; ++i)
        if (endTimes[i] >= t)
            return i;
    return segmentCount - 1;
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    const int i = FindSegment(t);
    // The offset is the integral of the earlier segments, so only the current one is evaluated.
    // With 2 up to 0.25 and 4 after it, the second offset is 0.5 and t = 0.5 gives 0.5 + 4 * 0.25
    // = 1.5.
    return integralOffsets[i] + IntegralForm(segments[i], t - SegmentStart(i));
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = FindSegment(t);
    const float x = t - SegmentStart(i);
    // Three parts: the double integral up to the segment's start, the integral reached there times
    // x, and the segment's own double integral.
    return doubleIntegralOffsets[i] + integralOffsets[i] * x + DoubleIntegralForm(segments[i], x);
}

void PolynomialCurve::Integrate()
{
    integralOffsets[0] = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
        IntegrateCoefficients(segments[i]);
    // Runs after the coefficients have been divided, as IntegralForm expects. Each offset builds
    // on the one before, so the order must ascend.
    for (int i = 1; i < segmentCount; ++i)
        integralOffsets[i] = integralOffsets[i - 1] + IntegralForm(segments[i - 1], endTimes[i - 1] - SegmentStart(i - 1));
}

void PolynomialCurve::DoubleIntegrate()
{
    // The integral offsets come from the single integral, before the coefficients change.
    integralOffsets[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        float integrated[4];
        std::memcpy(integrated, segments[i - 1], sizeof(integrated));
        IntegrateCoefficients(integrated);
        integralOffsets[i] = integralOffsets[i - 1] + IntegralForm(integrated, endTimes[i - 1] - SegmentStart(i - 1));
    }
    for (int i = 0; i < segmentCount; ++i)
        DoubleIntegrateCoefficients(segments[i]);
    doubleIntegralOffsets[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float length = endTimes[i - 1] - SegmentStart(i - 1);
        // The same three parts as in EvaluateDoubleIntegrated, taken at the end of the previous
        // segment.
        doubleIntegralOffsets[i] =
            doubleIntegralOffsets[i - 1] + integralOffsets[i - 1] * length + DoubleIntegralForm(segments[i - 1], length);
    }
}

bool BuildPolynomialCurve(PolynomialCurve& output, const AnimationCurve& curve, float scale)
{
    // PolynomialCurve must stay plain data for this. The zeros also serve the constant pieces
    // below, which set only their last coefficient.
    std::memset(&output, 0, sizeof(output));
    output.segmentCount = 1;
    // The last segment ends a little past 1, so that t = 1 still falls inside it.
    output.endTimes[0] = 1.01f;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        output.segments[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    const bool leadingConstant = curve.GetKey(0).time != 0.0f;
    const bool trailingConstant = curve.GetKey(count - 1).time != 1.0f;
    // Flat pieces fill the time before the first key and after the last. Keys at 0.2, 0.5 and 0.8
    // need 2 + 1 + 1 = 4 segments, ending at 0.2, 0.5, 0.8 and 1.01.
    const int needed = (count - 1) + (leadingConstant ? 1 : 0) + (trailingConstant ? 1 : 0);
    if (needed > PolynomialCurve::kMaxSegments)
    {
        output.segmentCount = 0;
        return false;
    }
    int n = 0;
    if (leadingConstant)
    {
        // Stored unscaled, because the loop at the end multiplies each segment by scale.
        output.segments[n][3] = curve.GetKey(0).value;
        output.endTimes[n++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < count; ++i)
    {
        SegmentCoefficients(curve, i, output.segments[n]);
        output.endTimes[n++] = curve.GetKey(i + 1).time;
    }
    if (trailingConstant)
    {
        output.segments[n][3] = curve.GetKey(count - 1).value;
        output.endTimes[n++] = 1.01f;
    }
    output.segmentCount = n;
    output.endTimes[n - 1] = 1.01f;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            output.segments[i][k] *= scale;
    return true;
}

// ---- range finding ------------------------------------------------------------------------------

void FindCurveMinMax(const AnimationCurve& curve, std::pair<float, float>& range)
{
    // An empty curve leaves the range as the caller started it.
    const int count = curve.GetKeyCount();
    if (count == 0)
        return;
    Widen(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < count; ++i)
    {
        float s[4];
        SegmentCoefficients(curve, i, s);
        const float start = curve.GetKey(i).time;
        const float end = curve.GetKey(i + 1).time;
        // Extremes inside the segment lie where the derivative 3a·x² + 2b·x + c vanishes.
        const float qa = 3.0f * s[0], qb = 2.0f * s[1], qc = s[2];
        float roots[2];
        int rootCount = 0;
        // A curve with no cubic term has a linear derivative. For 4x - 4x^2, qb is -8 and qc is 4,
        // so the root is 0.5; the value there is 1, though the curve is 0 at both x = 0 and x = 1.
        if (std::fabs(qa) < 1e-5f)
        {
            if (std::fabs(qb) > 1e-5f)
                roots[rootCount++] = -qc / qb;
        }
        else
        {
            const float discriminant = qb * qb - 4.0f * qa * qc;
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                roots[rootCount++] = (-qb + root) / (2.0f * qa);
                roots[rootCount++] = (-qb - root) / (2.0f * qa);
            }
        }
        for (int r = 0; r < rootCount; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < end)
                Widen(range, Horner(s, roots[r]));
        Widen(range, Horner(s, end - start));
    }
}

// Writes the real roots of a*x^3 + b*x^2 + c*x + d and returns how many. One comes from a closed
// formula, the others from the quadratic left after dividing it out. For x^3 - 6x^2 + 11x - 6, p
// is -1 and q is 0; the trigonometric form gives y = 1, so x = 3, and x^2 - 3x + 2 then gives 2
// and 1. A repeated root can appear twice.
int SolveCubic(double a, double b, double c, double d, double roots[3])
{
    // Dividing by a tiny leading coefficient would inflate the others, so the equation is solved
    // as a quadratic.
    if (std::fabs(a) < 1e-4)
        return SolveQuadratic(b, c, d, roots, 0);
    b /= a;
    c /= a;
    d /= a;
    // x = y − b/3 turns the cubic into y³ + p·y + q.
    const double p = c - b * b / 3.0;
    const double q = 2.0 * b * b * b / 27.0 - b * c / 3.0 + d;
    const double discriminant = q * q / 4.0 + p * p * p / 27.0;
    double y;
    if (discriminant >= 0.0)
    {
        const double s = std::sqrt(discriminant);
        y = SignedCubeRoot(-q / 2.0 + s) + SignedCubeRoot(-q / 2.0 - s);
    }
    else
    {
        // Three real roots: the trigonometric form; p is negative here.
        const double r = std::sqrt(-p * p * p / 27.0);
        // Rounding can carry the ratio just past 1 or -1, where acos returns NaN.
        const double cosine = std::max(-1.0, std::min(1.0, -q / (2.0 * r)));
        y = 2.0 * SignedCubeRoot(r) * std::cos(std::acos(cosine) / 3.0);
    }
    const double x = y - b / 3.0;
    roots[0] = x;
    // Dividing (x − root) out of x³ + b·x² + c·x + d leaves x² + (b + root)·x + (c + root·(b + root)).
    const double qb = b + x;
    const double qc = c + x * qb;
    const double qd = qb * qb - 4.0 * qc;
    if (qd < 0.0)
        return 1;
    const double s = std::sqrt(qd);
    roots[1] = (-qb + s) / 2.0;
    roots[2] = (-qb - s) / 2.0;
    return 3;
}

// ---- MinMaxCurve --------------------------------------------------------------------------------

namespace
{
// Keys at exactly 0 and 1 let a constant pass FormEqualsCurve, so it gets a polynomial form as
// well.
void AssignFlatCurve(AnimationCurve& curve, float value)
{
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
    curve.SetPreInfinityInternal(AnimationCurve::kInternalClamp);
    curve.SetPostInfinityInternal(AnimationCurve::kInternalClamp);
}
} // namespace

MinMaxCurve::MinMaxCurve() : scalar(1.0f), state(kMinMaxConstant), optimized(0)
{
    AssignFlatCurve(maxCurve, 1.0f);
    AssignFlatCurve(minCurve, 0.0f);
    BuildOptimizedPolynomialCurve(maxPolynomial, maxCurve, 1.0f);
    BuildOptimizedPolynomialCurve(minPolynomial, minCurve, 1.0f);
}

// The value goes into scalar over a curve flat at 1, so code that multiplies the two, such as
// FindMinMax, still arrives at value.
void MinMaxCurve::SetConstant(float value)
{
    state = kMinMaxConstant;
    scalar = value;
    AssignFlatCurve(maxCurve, 1.0f);
    RebuildPolynomialForms();
}

void MinMaxCurve::SetCurve(float scale, const AnimationCurve& curve)
{
    state = kMinMaxCurve;
    scalar = scale;
    maxCurve = curve;
    RebuildPolynomialForms();
}

void MinMaxCurve::SetRandomCurves(float scale, const AnimationCurve& min, const AnimationCurve& max)
{
    state = kMinMaxRandomCurves;
    scalar = scale;
    minCurve = min;
    maxCurve = max;
    RebuildPolynomialForms();
}

// Here the values live in the curves and scalar is 1; Evaluate reads them back from the first key
// of each.
void MinMaxCurve::SetRandomConstants(float min, float max)
{
    state = kMinMaxRandomConstants;
    scalar = 1.0f;
    AssignFlatCurve(minCurve, min);
    AssignFlatCurve(maxCurve, max);
    RebuildPolynomialForms();
}

namespace
{
// The two-segment form evaluates its first segment at t, not at t minus the first key's time: it
// equals the curve only when the end keys lie exactly at 0 and 1.
bool FormEqualsCurve(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    return count < 2 || (curve.GetKey(0).time == 0.0f && curve.GetKey(count - 1).time == 1.0f);
}
} // namespace

// Has to run after a change to state, scalar or either curve, because the polynomials have scalar
// multiplied in.
void MinMaxCurve::RebuildPolynomialForms()
{
    // In state 1 both forms hold the maximum curve, so that Evaluate's lerp gives it back.
    const AnimationCurve& lower = state == kMinMaxCurve ? maxCurve : minCurve;
    // Built in locals, so the polynomial members change only when both builds succeed; otherwise
    // only optimized is cleared.
    OptimizedPolynomialCurve max, min;
    const bool built = FormEqualsCurve(maxCurve) && FormEqualsCurve(lower) &&
                       BuildOptimizedPolynomialCurve(max, maxCurve, scalar) && BuildOptimizedPolynomialCurve(min, lower, scalar);
    if (built)
    {
        maxPolynomial = max;
        minPolynomial = min;
    }
    optimized = built ? 1 : 0;
}

// random runs from 0 for the minimum to 1 for the maximum. After SetRandomConstants(2, 6), a
// random of 0.25 gives 0.75 * 2 + 0.25 * 6 = 3, whatever t is.
float MinMaxCurve::Evaluate(float t, float random) const
{
    if (state == kMinMaxRandomConstants)
    {
        const float min = minCurve.GetKeyCount() > 0 ? minCurve.GetKey(0).value : 0.0f;
        const float max = maxCurve.GetKeyCount() > 0 ? maxCurve.GetKey(0).value : 0.0f;
        return (1.0f - random) * (scalar * min) + random * (scalar * max);
    }
    if (state == kMinMaxConstant)
        return scalar;
    if (IsOptimized())
        return (1.0f - random) * minPolynomial.Evaluate(t) + random * maxPolynomial.Evaluate(t);
    const float max = maxCurve.Evaluate(t) * scalar;
    if (state == kMinMaxCurve)
        return max;
    const float min = minCurve.Evaluate(t) * scalar;
    return random * max + (1.0f - random) * min;
}

std::pair<float, float> MinMaxCurve::FindMinMax() const
{
    std::pair<float, float> range(kInfinity, -kInfinity);
    FindCurveMinMax(maxCurve, range);
    // In the other states Evaluate takes nothing from minCurve, which may still hold keys from an
    // earlier setting.
    if (state == kMinMaxRandomCurves || state == kMinMaxRandomConstants)
        FindCurveMinMax(minCurve, range);
    // A negative scalar leaves the ends reversed; callers that need order sort them.
    return std::pair<float, float>(range.first * scalar, range.second * scalar);
}

bool BuildPolynomialCurvePair(PolynomialCurve& max, PolynomialCurve& min, const MinMaxCurve& curve)
{
    const bool random = curve.state == kMinMaxRandomCurves || curve.state == kMinMaxRandomConstants;
    // Both builds run before their results are combined, so min is filled in even when max fails.
    // Outside the random states both outputs hold the maximum curve.
    const bool maxBuilt = BuildPolynomialCurve(max, curve.maxCurve, curve.scalar);
    const bool minBuilt = BuildPolynomialCurve(min, random ? curve.minCurve : curve.maxCurve, curve.scalar);
    return maxBuilt && minBuilt;
}

namespace
{
// Joins the ranges of the integrals of both bounding curves; 0 is included because an integral
// starts there. In the polynomial forms a single integral is examined at its turning points, while
// a double one is sampled at 20 steps of 0.05.
std::pair<float, float> FindIntegratedRange(const MinMaxCurve& curve, bool twice)
{
    std::pair<float, float> result(0.0f, 0.0f);
    auto join = [&result](const std::pair<float, float>& range) {
        Widen(result, range.first);
        Widen(result, range.second);
    };
    const float kSampleStep = 0.05f;
    if (curve.IsOptimized())
    {
        for (const OptimizedPolynomialCurve* source : {&curve.maxPolynomial, &curve.minPolynomial})
        {
            // Integration rewrites this copy, while source keeps the plain coefficients whose
            // roots mark the turning points.
            OptimizedPolynomialCurve form = *source;
            std::pair<float, float> range(0.0f, 0.0f);
            if (twice)
            {
                form.DoubleIntegrate();
                for (int i = 1; i <= 20; ++i)
                    Widen(range, form.EvaluateDoubleIntegrated(float(i) * kSampleStep));
            }
            else
            {
                form.Integrate();
                const float starts[2] = {0.0f, source->split};
                const float ends[2] = {source->split, 1.0f};
                WidenIntegratedRange(form, source->segments, starts, ends, 2, range);
            }
            join(range);
        }
        return result;
    }
    PolynomialCurve forms[2];
    if (!BuildPolynomialCurvePair(forms[0], forms[1], curve))
    {
        // More than 8 segments: integrate through the curves.
        const bool random = curve.state == kMinMaxRandomCurves || curve.state == kMinMaxRandomConstants;
        join(IntegrateByCurve(curve.maxCurve, curve.scalar, twice));
        join(IntegrateByCurve(random ? curve.minCurve : curve.maxCurve, curve.scalar, twice));
        return result;
    }
    for (PolynomialCurve& form : forms)
    {
        std::pair<float, float> range(0.0f, 0.0f);
        if (twice)
        {
            form.DoubleIntegrate();
            for (int i = 1; i <= 20; ++i)
                Widen(range, form.EvaluateDoubleIntegrated(float(i) * kSampleStep));
        }
        else
        {
            const PolynomialCurve original = form;
            form.Integrate();
            float starts[PolynomialCurve::kMaxSegments];
            for (int i = 0; i < form.segmentCount; ++i)
                starts[i] = form.SegmentStart(i);
            WidenIntegratedRange(form, original.segments, starts, form.endTimes, form.segmentCount, range);
        }
        join(range);
    }
    return result;
}
} // namespace

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated() const { return FindIntegratedRange(*this, false); }
std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated() const { return FindIntegratedRange(*this, true); }

// ---- gradients ----------------------------------------------------------------------------------

uint32_t LerpPackedColor(uint32_t from, uint32_t to, uint32_t fraction)
{
    // Each channel as a 16-bit lane: the product wraps in the lane and the shifted low byte added
    // to the start is the channel's result, a + floor((b − a)·f / 256).
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = int((from >> shift) & 0xFF);
        const int b = int((to >> shift) & 0xFF);
        // A falling channel works through the wrap: from 200 to 100 at 128 the product is -12800,
        // the lane 52736 and its high byte 206; 200 + 206 = 406 leaves 150 after the mask. At 255
        // the blend stops just short, so 0 to 255 gives 254.
        const uint32_t lane = uint32_t((b - a) * int(fraction)) & 0xFFFFu;
        result |= ((uint32_t(a) + (lane >> 8)) & 0xFFu) << shift;
    }
    return result;
}

ColorRGBA32 EvaluateOptimizedGradient(const GradientEvaluationCache& gradient, float t)
{
    // Fewer than two keys leave no span to blend, so the answer is opaque white.
    if (gradient.count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    float scaled;
    // Written as a negation so that NaN also ends up at 0, which t <= 0 would let through.
    if (!(t > 0.0f))
        scaled = 0.0f;
    else if (t > 1.0f)
        scaled = 65535.0f;
    else
        scaled = t * 65535.0f;
    // Adding 0.5 before the cast rounds to the nearest step: t = 0.5 gives 32768.
    uint32_t time = uint32_t(scaled + 0.5f);
    // Clamping to the first and last key keeps the color constant beyond them, and keeps the
    // unsigned subtraction below from wrapping.
    time = std::max(time, gradient.times[0]);
    time = std::min(time, gradient.times[gradient.count - 1]);
    int i = 0;
    // Stopping at count - 2 keeps i + 1 a valid key. A time equal to an inner key stays in the
    // span that ends there.
    while (i + 2 < gradient.count && gradient.times[i + 1] < time)
        ++i;
    // inverseSpans is indexed by the span's end key. Dropping 16 bits leaves the position within
    // the span in 256ths, the unit LerpPackedColor takes.
    const uint32_t fraction = (gradient.inverseSpans[i + 1] * (time - gradient.times[i])) >> 16;
    return ColorRGBA32(LerpPackedColor(gradient.colors[i], gradient.colors[i + 1], fraction));
}

ColorRGBA32 EvaluateOptimizedGradientPair(const GradientEvaluationCache& max, const GradientEvaluationCache& min,
                                          float t, uint8_t randomByte)
{
    // Both gradients are read at the same t and then blended channel by channel, with randomByte /
    // 256 as the share of the maximum.
    const uint32_t low = EvaluateOptimizedGradient(min, t).GetUInt32();
    const uint32_t high = EvaluateOptimizedGradient(max, t).GetUInt32();
    return ColorRGBA32(LerpPackedColor(low, high, randomByte));
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), state(kMinMaxConstant)
{
}

// kMinMaxRandomCurves blends the two plain colors and ignores t, while kMinMaxRandomConstants
// evaluates both gradients at t before blending. kMinMaxConstant has no case of its own and
// reaches maxColor through the default.
ColorRGBA32 MinMaxGradient::Evaluate(float t, uint8_t randomByte) const
{
    switch (state)
    {
    case kMinMaxRandomCurves:
        return ColorRGBA32(LerpPackedColor(minColor.GetUInt32(), maxColor.GetUInt32(), randomByte));
    case kMinMaxCurve:
        return maxGradient.Evaluate(t);
    case kMinMaxRandomConstants:
        return ColorRGBA32(
            LerpPackedColor(minGradient.Evaluate(t).GetUInt32(), maxGradient.Evaluate(t).GetUInt32(), randomByte));
    default:
        return maxColor;
    }
}
