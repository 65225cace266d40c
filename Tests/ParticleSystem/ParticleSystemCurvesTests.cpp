// Min-max curves, their polynomial forms and ranges, gradients and the per-particle random
// factors, against closed forms, the generator itself, the keyframed curve and Eigen's solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <unsupported/Eigen/Polynomials>

#include "Runtime/Particles/ParticleSystemCurves.h"

namespace
{
// An empty list gives Assign an empty range, so the result is a curve with no key; the "no key"
// case further down relies on that.
AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    std::vector<Keyframe> list(keys);
    curve.Assign(list.data(), list.data() + list.size());
    return curve;
}
} // namespace

TEST(ParticleRandom, TheFirstOutputInClosedFormIsTheGeneratorsFirstStep)
{
    // 1812433253³ and the seeding's constant part, both modulo 2³².
    EXPECT_EQ(1790253981u, uint32_t(1812433253ull * 1812433253ull * 1812433253ull));
    // With m = 1812433253, applying s → m·s + 1 three times gives m³·s + m² + m + 1, so this is
    // the part that does not depend on the seed. The cube above wraps past 2⁶⁴, but 2³² divides
    // 2⁶⁴, so its low 32 bits stay exact.
    EXPECT_EQ(1900727103u, uint32_t(1812433253ull * 1812433253ull + 1812433253ull + 1ull));
    // The edges of the 32-bit range, where a product or shift in the wrong width would show, and
    // last a seed of 7 shifted by the start-speed offset, the form a module's draw takes.
    const uint32_t seeds[] = {0u, 1u, 42u, 0x80000000u, 0xFFFFFFFFu, 0x96AA4DE3u + 7u};
    for (uint32_t seed : seeds)
    {
        SCOPED_TRACE(seed);
        // A fresh generator for each seed, because the closed form covers only the first output
        // after seeding.
        Rand generator(seed);
        EXPECT_EQ(generator.Get(), FirstRandomOutput(seed));
    }
}

TEST(ParticleRandom, TheByteIsBits15To22AndTheFloatMayBeExactlyOne)
{
    // Every bit outside 15 to 22 is set here, so a wrong shift or a missing mask changes the
    // result. The next check turns it round: the byte's own bits are clear, with set bits on both
    // sides.
    EXPECT_EQ(0xABu, RandomOutputToByte((0xABu << 15) | 0x7FFFu | 0xFF800000u));
    EXPECT_EQ(0x00u, RandomOutputToByte(0xFF007FFFu));
    EXPECT_EQ(1.0f, RandomOutputToFloat(0x007FFFFFu));
    // The top nine bits play no part: this input gives the same 1 as the one above, and the next
    // one, which has only those nine bits set, gives 0.
    EXPECT_EQ(1.0f, RandomOutputToFloat(0xFFFFFFFFu));
    EXPECT_EQ(0.0f, RandomOutputToFloat(0xFF800000u));
    // The multiplier's bit pattern is 0x34000001, one step above 2⁻²³.
    const float multiplier = 1.1920930e-7f;
    // The bits are compared because that one step decides the top of the range. (2²³ − 1)·2⁻²³·(1
    // + 2⁻²³) is 1 − 2⁻⁴⁶, which rounds to 1.0f; with exactly 2⁻²³ the largest result would be 1 −
    // 2⁻²³. Code that uses the factor must therefore accept 1 itself.
    uint32_t bits;
    std::memcpy(&bits, &multiplier, sizeof(bits));
    EXPECT_EQ(0x34000001u, bits);
    // The random factor of a seed is the float of the first output of seed + offset.
    Rand generator(12345u + kRandomOffsetSizeOverLifetime);
    EXPECT_EQ(RandomOutputToFloat(generator.Get()), Random01FromSeed(12345u, kRandomOffsetSizeOverLifetime));
}

TEST(ParticleRandom, TheModuleOffsetsAreTheThirteenConstants)
{
    // The expected values are written out as literals, since a module's random factor is derived
    // from seed + offset: another offset gives the same particle seed different numbers.
    const struct { uint32_t offset, expected; } kCases[] = {
        {kRandomOffsetStartSpeed, 0x96AA4DE3u},         {kRandomOffsetVelocityOverLifetime, 0xE0FBD834u},
        {kRandomOffsetForceOverLifetime, 0x12460F3Bu},  {kRandomOffsetLimitVelocity, 0x13371337u},
        {kRandomOffsetRotationOverLifetime, 0x6AED452Eu}, {kRandomOffsetRotationBySpeed, 0xDEC4AEA1u},
        {kRandomOffsetColorOverLifetime, 0x591BC05Cu},  {kRandomOffsetColorBySpeed, 0x40EB95E4u},
        {kRandomOffsetSizeOverLifetime, 0x8D2C8431u},   {kRandomOffsetSizeBySpeed, 0xF3857F6Fu},
        {kRandomOffsetTextureSheetFrame, 0x13740583u},  {kRandomOffsetTextureSheetRow, 0xAF502044u},
        {kRandomOffsetMeshChoice, 0xBC524E5Fu},
    };
    std::vector<uint32_t> seen;
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.expected, c.offset);
        seen.push_back(c.offset);
    }
    // adjacent_find compares neighbours only, so the offsets are sorted first to bring equal ones
    // together.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end())) << "each module draws its own numbers";
}

TEST(MinMaxCurve, ANewCurveIsTheConstantOneWithFlatCurves)
{
    MinMaxCurve curve;
    EXPECT_EQ(kMinMaxConstant, curve.state);
    EXPECT_EQ(1.0f, curve.scalar);
    // The flag is clear for a constant, yet the polynomial forms already hold the same flat 1 and
    // 0 as the curves, as the last two checks show.
    EXPECT_FALSE(curve.IsOptimized());
    ASSERT_EQ(2, curve.maxCurve.GetKeyCount());
    EXPECT_EQ(1.0f, curve.maxCurve.GetKey(1).value);
    EXPECT_EQ(0.0f, curve.minCurve.GetKey(0).value);
    EXPECT_EQ(AnimationCurve::kInternalClamp, curve.maxCurve.GetPreInfinityInternal());
    EXPECT_EQ(1.0f, curve.maxPolynomial.Evaluate(0.7f));
    EXPECT_EQ(0.0f, curve.minPolynomial.Evaluate(0.7f));
}

// Four states, each with the optimized flag set (curves of up to 3 keys) and clear (4 keys).
TEST(MinMaxCurve, EvaluatesEachStateAlikeWithAndWithoutTheOptimizedForm)
{
    const AnimationCurve rising = CurveOf({Keyframe(0.0f, 0.0f, 0.0f, 2.0f), Keyframe(1.0f, 2.0f, 2.0f, 0.0f)});
    const AnimationCurve falling = CurveOf({Keyframe(0.0f, 1.0f), Keyframe(0.5f, 0.5f, -1.0f, -1.0f), Keyframe(1.0f, 0.0f)});
    const AnimationCurve fourKeysUp = CurveOf({Keyframe(0.0f, 0.0f, 0.0f, 2.0f), Keyframe(0.25f, 0.5f, 2.0f, 2.0f),
                                               Keyframe(0.5f, 1.0f, 2.0f, 2.0f), Keyframe(1.0f, 2.0f, 2.0f, 0.0f)});
    const AnimationCurve fourKeysDown = CurveOf({Keyframe(0.0f, 1.0f), Keyframe(0.25f, 0.75f, -1.0f, -1.0f),
                                                 Keyframe(0.5f, 0.5f, -1.0f, -1.0f), Keyframe(1.0f, 0.0f)});
    for (bool optimizable : {true, false})
    {
        SCOPED_TRACE(optimizable ? "optimized" : "through the curves");
        const AnimationCurve& max = optimizable ? rising : fourKeysUp;
        const AnimationCurve& min = optimizable ? falling : fourKeysDown;

        MinMaxCurve constant;
        constant.SetConstant(3.5f);
        for (float t : {0.0f, 0.4f, 1.0f})
            for (float r : {0.0f, 0.3f, 1.0f})
                EXPECT_EQ(3.5f, constant.Evaluate(t, r));

        MinMaxCurve curve;
        curve.SetCurve(2.0f, max);
        EXPECT_EQ(optimizable, curve.IsOptimized());
        // The random factor must make no difference in this state, so both of its ends are held
        // against the same expected value.
        for (float t : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f})
            for (float r : {0.0f, 1.0f})
                EXPECT_NEAR(2.0f * max.Evaluate(t), curve.Evaluate(t, r), 1e-5f) << t;

        MinMaxCurve random;
        // The minimum curve comes first. Factor 0 picks it and factor 1 the maximum: at t = 0.5
        // the curves are 0.5 and 1, so r = 0.25 gives 0.5·(0.25·1 + 0.75·0.5) = 0.3125.
        random.SetRandomCurves(0.5f, min, max);
        EXPECT_EQ(optimizable, random.IsOptimized());
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            for (float r : {0.0f, 0.25f, 1.0f})
                EXPECT_NEAR(0.5f * (r * max.Evaluate(t) + (1.0f - r) * min.Evaluate(t)), random.Evaluate(t, r), 1e-5f);

        MinMaxCurve constants;
        constants.SetRandomConstants(2.0f, 6.0f);
        // The scalar multiplies the random constants as well: 1.5·2 = 3 at factor 0, 1.5·6 = 9 at
        // factor 1 and 1.5·4 = 6 halfway. The time has no influence.
        constants.scalar = 1.5f;
        EXPECT_EQ(1.5f * 2.0f, constants.Evaluate(0.3f, 0.0f));
        EXPECT_EQ(1.5f * 6.0f, constants.Evaluate(0.3f, 1.0f));
        EXPECT_FLOAT_EQ(1.5f * 4.0f, constants.Evaluate(0.8f, 0.5f));
    }
}

TEST(MinMaxCurve, RandomCurvesAgreeWithTheKeyframedCurveWithin1e5)
{
    // A fixed seed, so a trial that fails comes up again with the same keys on the next run.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // Keeps the middle key well away from 0 and 1, so neither of the two segments becomes too
    // short to compare within the tolerance.
    std::uniform_real_distribution<float> middle(0.1f, 0.9f);
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(trial);
        AnimationCurve curves[2];
        // Even trials build curves of two keys, odd ones of three, so both the single-segment and
        // the split form are covered. The outer keys sit exactly at 0 and 1, which the optimized
        // form needs.
        for (AnimationCurve& curve : curves)
        {
            std::vector<Keyframe> keys = {Keyframe(0.0f, value(engine), value(engine), value(engine))};
            if (trial % 2)
                keys.push_back(Keyframe(middle(engine), value(engine), value(engine), value(engine)));
            keys.push_back(Keyframe(1.0f, value(engine), value(engine), value(engine)));
            curve.Assign(keys.data(), keys.data() + keys.size());
        }
        MinMaxCurve curve;
        curve.SetRandomCurves(1.25f, curves[0], curves[1]);
        ASSERT_TRUE(curve.IsOptimized());
        // Steps of 1/64 are exact in a float, so both ends of the interval are really hit.
        for (int i = 0; i <= 64; ++i)
        {
            const float t = float(i) / 64.0f;
            const float expected = 1.25f * (0.4f * curves[1].Evaluate(t) + 0.6f * curves[0].Evaluate(t));
            // The error allowed is absolute up to a magnitude of 1 and relative above it, since
            // float rounding grows with the value.
            ASSERT_NEAR(expected, curve.Evaluate(t, 0.4f), 1e-5f * std::max(1.0f, std::fabs(expected))) << t;
        }
    }
}

TEST(MinMaxCurve, QualificationForTheTwoSegmentForm)
{
    // The split is the time at which the first segment hands over to the second: the middle key's
    // time with three keys, 1 when one segment covers everything. The end keys may miss 0 and 1 by
    // a small tolerance: 0.00005 passes, 0.0002 does not.
    const struct
    {
        const char* name;
        AnimationCurve curve;
        bool qualifies;
        float split;
    } kCases[] = {
        {"no key", CurveOf({}), true, 1.0f},
        {"one key", CurveOf({Keyframe(0.3f, 2.0f)}), true, 1.0f},
        {"keys at 0 and 1", CurveOf({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}), true, 1.0f},
        {"keys at 0, 0.5 and 1", CurveOf({Keyframe(0.0f, 0.0f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.0f)}), true, 0.5f},
        {"first key at 0.00005", CurveOf({Keyframe(0.00005f, 0.0f), Keyframe(1.0f, 1.0f)}), true, 1.0f},
        {"first key at 0.0002", CurveOf({Keyframe(0.0002f, 0.0f), Keyframe(1.0f, 1.0f)}), false, 0.0f},
        {"last key at 0.9998", CurveOf({Keyframe(0.0f, 0.0f), Keyframe(0.9998f, 1.0f)}), false, 0.0f},
        {"four keys", CurveOf({Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, 0.0f), Keyframe(1.0f, 1.0f)}), false, 0.0f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.qualifies, CanOptimizeCurve(c.curve));
        OptimizedPolynomialCurve form;
        // A value that no qualifying case expects, so a write by a refused build cannot go
        // unnoticed.
        form.split = -7.0f;
        EXPECT_EQ(c.qualifies, BuildOptimizedPolynomialCurve(form, c.curve, 1.0f));
        EXPECT_EQ(c.qualifies ? c.split : -7.0f, form.split) << "a refused curve leaves the output untouched";
    }
    // A curve that qualifies with its first key just after 0 still is not evaluated through the
    // form: the form would read its first segment at t, the curve at t − 0.00005.
    MinMaxCurve nearlyAtZero;
    nearlyAtZero.SetCurve(1.0f, CurveOf({Keyframe(0.00005f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f)}));
    // IsOptimized therefore asks for more than CanOptimizeCurve, which accepts these key times in
    // the table above; the one cannot stand in for the other.
    EXPECT_FALSE(nearlyAtZero.IsOptimized());

    // One key: both constants hold the scaled value.
    OptimizedPolynomialCurve single;
    // The key's time of 0.3 does not matter: 2·3 = 6 is returned before it and after it.
    ASSERT_TRUE(BuildOptimizedPolynomialCurve(single, CurveOf({Keyframe(0.3f, 2.0f)}), 3.0f));
    EXPECT_EQ(6.0f, single.Evaluate(0.1f));
    EXPECT_EQ(6.0f, single.Evaluate(1.0f));
}

TEST(PolynomialCurve, KeysAt02And08GiveThreeSegmentsEndingAt101)
{
    const AnimationCurve curve = CurveOf({Keyframe(0.2f, 1.0f), Keyframe(0.8f, 3.0f)});
    PolynomialCurve form;
    ASSERT_TRUE(BuildPolynomialCurve(form, curve, 2.0f));
    ASSERT_EQ(3, form.segmentCount);
    EXPECT_EQ(0.2f, form.endTimes[0]);
    EXPECT_EQ(0.8f, form.endTimes[1]);
    // The last end time lies beyond 1, so t = 1 still falls inside a segment.
    EXPECT_EQ(1.01f, form.endTimes[2]);
    // Constant at the first key, the Hermite cubic between, constant at the last key; all × 2.
    EXPECT_EQ(2.0f, form.segments[0][3]);
    // Coefficients run from the cubic term at index 0 to the constant at index 3, so a flat
    // segment has only its last one set.
    EXPECT_EQ(0.0f, form.segments[0][0]);
    EXPECT_EQ(6.0f, form.segments[2][3]);
    AnimationCurve::Cache cache;
    // The keyframed curve's own coefficients for the segment from key 0 to key 1. Doubling a float
    // is exact, so they can be compared for equality.
    curve.CalculateCacheData(cache, 0, 1, 0.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(2.0f * cache.coeff[k], form.segments[1][k]);
}

TEST(PolynomialCurve, CurvesNeedingMoreThanEightSegmentsAreRefusedAndIntegrateThroughTheCurve)
{
    // Nine keys from 0.05 to 0.85 touch neither end of the interval, so a flat piece is needed on
    // each side: 10 segments against a limit of 8.
    std::vector<Keyframe> keys;
    for (int i = 0; i < 9; ++i)
        keys.push_back(Keyframe(0.05f + 0.1f * float(i), 2.0f)); // 8 cubic segments + 2 constants
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    PolynomialCurve form;
    EXPECT_FALSE(BuildPolynomialCurve(form, curve, 1.0f));
    MinMaxCurve minMax;
    minMax.SetCurve(1.0f, curve);
    EXPECT_FALSE(minMax.IsOptimized());
    const std::pair<float, float> integral = minMax.FindMinMaxIntegrated();
    EXPECT_NEAR(0.0f, integral.first, 1e-6f);
    EXPECT_NEAR(2.0f, integral.second, 1e-4f) << "a flat 2 over the unit interval";
    // A flat 2 integrates to 2t and then to t², which is 1 at t = 1.
    const std::pair<float, float> twice = minMax.FindMinMaxDoubleIntegrated();
    EXPECT_NEAR(1.0f, twice.second, 1e-3f);
}

TEST(MinMaxCurve, AConstantIntegratesToItsRangeOnceAndTwice)
{
    for (float c : {1.0f, 2.5f})
    {
        SCOPED_TRACE(c);
        MinMaxCurve curve;
        curve.SetConstant(c);
        const std::pair<float, float> once = curve.FindMinMaxIntegrated();
        // An integral starts from 0 at t = 0, so for a positive constant that is the lowest value:
        // c·t runs up to c and c·t²/2 up to c/2, for 2.5 to 2.5 and 1.25.
        EXPECT_EQ(0.0f, once.first);
        EXPECT_NEAR(c, once.second, 1e-6f);
        const std::pair<float, float> twice = curve.FindMinMaxDoubleIntegrated();
        EXPECT_EQ(0.0f, twice.first);
        EXPECT_NEAR(c / 2.0f, twice.second, 1e-6f);
    }
}

TEST(MinMaxCurve, IntegratedRangesFollowTheAnalyticIntegralOfALine)
{
    // v(t) = 2t − 1 integrates to t² − t, lowest −1/4 at t = 1/2 and 0 at both ends; twice to
    // t³/3 − t²/2, which falls to −1/6 at t = 1.
    const AnimationCurve line = CurveOf({Keyframe(0.0f, -1.0f, 2.0f, 2.0f), Keyframe(1.0f, 1.0f, 2.0f, 2.0f)});
    MinMaxCurve optimized;
    optimized.SetCurve(1.0f, line);
    ASSERT_TRUE(optimized.IsOptimized());
    MinMaxCurve general = optimized;
    // Clearing the flag on a copy sends the same curve down the general path, so the two paths can
    // be compared.
    general.optimized = 0;
    for (const MinMaxCurve* curve : {&optimized, &general})
    {
        SCOPED_TRACE(curve == &optimized ? "optimized" : "general");
        const std::pair<float, float> once = curve->FindMinMaxIntegrated();
        EXPECT_NEAR(-0.25f, once.first, 1e-5f);
        // The general form's last segment runs on to 1.01.
        EXPECT_NEAR(curve == &optimized ? 0.0f : 1.01f * 1.01f - 1.01f, once.second, 1e-5f);
        // The overrun to 1.01 does not move this minimum: the slope t² − t is negative before t =
        // 1 and positive after it, so the lowest point stays at t = 1.
        const std::pair<float, float> twice = curve->FindMinMaxDoubleIntegrated();
        EXPECT_NEAR(-1.0f / 6.0f, twice.first, 1e-5f);
        EXPECT_EQ(0.0f, twice.second);
    }
}

TEST(MinMaxCurve, RangesWidenAtTheCurvesExtremesAndANegativeScalarReversesTheEnds)
{
    // A hump: 0 at both ends with slopes ±4, so its top lies inside the segment: 1 at t = 0.5.
    const AnimationCurve hump = CurveOf({Keyframe(0.0f, 0.0f, 4.0f, 4.0f), Keyframe(1.0f, 0.0f, -4.0f, -4.0f)});
    // An inverted, empty range: the first value merged into it becomes both ends.
    std::pair<float, float> range(INFINITY, -INFINITY);
    FindCurveMinMax(hump, range);
    EXPECT_FLOAT_EQ(0.0f, range.first);
    EXPECT_FLOAT_EQ(1.0f, range.second);

    MinMaxCurve random;
    random.SetRandomCurves(-2.0f, CurveOf({Keyframe(0.0f, -1.0f), Keyframe(1.0f, -1.0f)}), hump);
    // With a negative scalar, first is the larger number, so a caller cannot count on first ≤
    // second.
    const std::pair<float, float> reversed = random.FindMinMax();
    EXPECT_FLOAT_EQ(2.0f, reversed.first) << "the minimum −1 times −2";
    EXPECT_FLOAT_EQ(-2.0f, reversed.second) << "the maximum 1 times −2";

    MinMaxCurve constant;
    constant.SetConstant(3.0f);
    EXPECT_EQ(std::make_pair(3.0f, 3.0f), constant.FindMinMax()) << "the flat maximum curve times the scalar";
}

TEST(SolveCubic, RootsMatchEigensPolynomialSolver)
{
    const struct { double a, b, c, d; } kCases[] = {
        {1, -6, 11, -6},     // 1, 2, 3
        {2, 0, -2, 0},       // −1, 0, 1
        {1, 0, 0, -8},       // one real root, 2
        {1, 1, 1, 1},        // one real root, −1
        {0.5, -0.2, -3, 0.7},
        {-3, 1, 4, -1.5},
        {1e-3, 2, -3, 1},    // cubic term above the 1e-4 threshold
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        double roots[3];
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        // Eigen takes the coefficients from the lowest degree up, the reverse of SolveCubic's
        // arguments.
        Eigen::Vector4d coefficients(c.d, c.c, c.b, c.a);
        Eigen::PolynomialSolver<double, 3> solver(coefficients);
        std::vector<double> expected;
        // The second argument is the largest imaginary part that still counts as real.
        solver.realRoots(expected, 1e-9);
        std::sort(expected.begin(), expected.end());
        std::vector<double> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        // The counts must agree before the roots are paired by index. The last case has roots near
        // 0.5, 1 and −2001.5, which is why the tolerance below grows with the root: about 0.002
        // for the large one.
        ASSERT_EQ(expected.size(), found.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(expected[i], found[i], 1e-6 * std::max(1.0, std::fabs(expected[i])));
    }
}

TEST(SolveCubic, SmallLeadingTermsFallBackToTheQuadraticAndTheLine)
{
    double roots[3];
    ASSERT_EQ(2, SolveCubic(0.0, 1.0, -3.0, 2.0, roots));
    // x² − 3x + 2 has the roots 1 and 2; checking their sum leaves the order free.
    EXPECT_DOUBLE_EQ(3.0, roots[0] + roots[1]);
    EXPECT_EQ(0, SolveCubic(0.0, 1.0, 0.0, 1.0, roots)) << "x² + 1 has no real root";
    ASSERT_EQ(1, SolveCubic(0.0, 0.0, 2.0, -1.0, roots));
    EXPECT_DOUBLE_EQ(0.5, roots[0]);
    // Solved literally, 1e-6·x + 1 would give −1000000; a slope this small counts as zero instead.
    EXPECT_EQ(0, SolveCubic(0.0, 0.0, 1e-6, 1.0, roots)) << "a constant has no root";
}

TEST(MinMaxGradient, TheByteLerpStopsOneShortOfTheTarget)
{
    const struct { uint32_t from, to, fraction, expected; } kCases[] = {
        {0x00000000u, 0xFFFFFFFFu, 0u, 0x00000000u},
        {0x00000000u, 0xFFFFFFFFu, 255u, 0xFEFEFEFEu},
        {0x00000000u, 0xFFFFFFFFu, 128u, 0x7F7F7F7Fu},
        {0xFFFFFFFFu, 0x00000000u, 128u, 0x7F7F7F7Fu}, // falling channels: 255 + floor(−255·128/256)
        {0x10FF2080u, 0x20003040u, 64u, 0x14BF2470u},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(c.expected, LerpPackedColor(c.from, c.to, c.fraction));
        // Per channel it is a + floor((b − a)·f / 256).
        for (int shift = 0; shift < 32; shift += 8)
        {
            // Signed, because b − a is negative on a falling channel.
            const int a = int((c.from >> shift) & 0xFF), b = int((c.to >> shift) & 0xFF);
            // The floor is taken on a double because integer division rounds toward zero. From
            // 0xFF to 0x00 at 64 the step is −63.75: floor gives −64 and 0xBF, truncation would
            // give 0xC0.
            const int expected = a + int(std::floor(double((b - a) * int(c.fraction)) / 256.0));
            EXPECT_EQ(uint32_t(expected), (LerpPackedColor(c.from, c.to, c.fraction) >> shift) & 0xFF);
        }
    }
}

TEST(MinMaxGradient, EvaluatesEachState)
{
    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(0, 0, 0, 0);
    gradient.maxColor = ColorRGBA32(200, 100, 50, 255);
    EXPECT_EQ(gradient.maxColor, gradient.Evaluate(0.3f, 0));

    // For gradients this state mixes the two plain colours, while kMinMaxRandomConstants below
    // mixes the two gradients. The last argument is a fraction of 256: 128 gives 200·128/256 =
    // 100, and 127.5 is cut to 127.
    gradient.state = kMinMaxRandomCurves;
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), gradient.Evaluate(0.3f, 0));
    EXPECT_EQ(ColorRGBA32(100, 50, 25, 127), gradient.Evaluate(0.3f, 128));

    gradient.state = kMinMaxCurve;
    gradient.maxGradient.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    gradient.maxGradient.m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    EXPECT_EQ(gradient.maxGradient.Evaluate(0.5f), gradient.Evaluate(0.5f, 0));

    gradient.state = kMinMaxRandomConstants;
    // With a minimum gradient of zero throughout, the result is the maximum gradient's colour at
    // weight 64/256, which shows which end the fraction leans to.
    gradient.minGradient.m_Keys[0] = gradient.minGradient.m_Keys[1] = ColorRGBA32(0, 0, 0, 0);
    const ColorRGBA32 top = gradient.maxGradient.Evaluate(0.25f);
    EXPECT_EQ(ColorRGBA32(LerpPackedColor(0u, top.GetUInt32(), 64)), gradient.Evaluate(0.25f, 64));
}

TEST(OptimizedGradient, MatchesTheGradientAtItsKeysAndIsWhiteWithOneKey)
{
    GradientEvaluationCache single{};
    single.count = 1;
    // A colour that is plainly not white, so the check shows that the only key's colour is
    // ignored.
    single.colors[0] = 0x11223344u;
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), EvaluateOptimizedGradient(single, 0.5f));

    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBA32(0, 0, 0, 0);
    gradient.m_Keys[1] = ColorRGBA32(255, 128, 64, 255);
    gradient.m_NumColorKeys = 2;
    gradient.m_NumAlphaKeys = 2;
    GradientEvaluationCache cache;
    Gradient::BuildEvaluationCache(gradient, cache);
    EXPECT_EQ(gradient.Evaluate(0.0f), EvaluateOptimizedGradient(cache, 0.0f));
    EXPECT_EQ(gradient.Evaluate(1.0f), EvaluateOptimizedGradient(cache, 1.0f));
    EXPECT_EQ(gradient.Evaluate(0.0f), EvaluateOptimizedGradient(cache, -3.0f)) << "times below 0 clamp";
    EXPECT_EQ(gradient.Evaluate(0.0f), EvaluateOptimizedGradient(cache, NAN)) << "NaN counts as 0";
    EXPECT_EQ(gradient.Evaluate(1.0f), EvaluateOptimizedGradient(cache, 7.0f));
    // Halfway: fraction (257·32768) >> 16 = 128 of 256.
    const ColorRGBA32 half = EvaluateOptimizedGradient(cache, 0.5f);
    EXPECT_EQ(ColorRGBA32(LerpPackedColor(cache.colors[0], cache.colors[1], 128)), half);
    EXPECT_EQ(127, half.r);

    // Fraction 0 stands for the second cache, here white from its single key, and 255 leans to the
    // first. Falling channels do arrive, since floor rounds them down: green goes from 255 to 128
    // as 255 + floor(−126.5) = 128.
    const ColorRGBA32 pair = EvaluateOptimizedGradientPair(cache, single, 1.0f, 255);
    EXPECT_EQ(ColorRGBA32(LerpPackedColor(0xFFFFFFFFu, cache.colors[1], 255)), pair);
}
