using System;
using MirelEngine;
using NUnit.Framework;
using Ease = TweenEngine.EaseType;

namespace MirelGameTests
{
    // The ease curves against the published easing formulas evaluated independently in double.
    [TestFixture]
    public class TweenEasingTests
    {
        const double S = 2, E = 12, C = E - S;

        static double Pow2(double x) { return Math.Pow(2, x); }

        // The reference of each curve in double precision, from start S to end E.
        static double Reference(Ease type, double t)
        {
            double u;
            switch (type)
            {
                case Ease.easeInQuad: return C * t * t + S;
                case Ease.easeOutQuad: return -C * t * (t - 2) + S;
                case Ease.easeInOutQuad:
                    t *= 2;
                    if (t < 1) return C / 2 * t * t + S;
                    u = t - 1; return -C / 2 * (u * (u - 2) - 1) + S;
                case Ease.easeInCubic: return C * t * t * t + S;
                case Ease.easeOutCubic: u = t - 1; return C * (u * u * u + 1) + S;
                case Ease.easeInOutCubic:
                    t *= 2;
                    if (t < 1) return C / 2 * t * t * t + S;
                    u = t - 2; return C / 2 * (u * u * u + 2) + S;
                case Ease.easeInQuart: return C * Math.Pow(t, 4) + S;
                case Ease.easeOutQuart: u = t - 1; return -C * (Math.Pow(u, 4) - 1) + S;
                case Ease.easeInOutQuart:
                    t *= 2;
                    if (t < 1) return C / 2 * Math.Pow(t, 4) + S;
                    u = t - 2; return -C / 2 * (Math.Pow(u, 4) - 2) + S;
                case Ease.easeInQuint: return C * Math.Pow(t, 5) + S;
                case Ease.easeOutQuint: u = t - 1; return C * (Math.Pow(u, 5) + 1) + S;
                case Ease.easeInOutQuint:
                    t *= 2;
                    if (t < 1) return C / 2 * Math.Pow(t, 5) + S;
                    u = t - 2; return C / 2 * (Math.Pow(u, 5) + 2) + S;
                case Ease.easeInSine: return -C * Math.Cos(t * Math.PI / 2) + C + S;
                case Ease.easeOutSine: return C * Math.Sin(t * Math.PI / 2) + S;
                case Ease.easeInOutSine: return -C / 2 * (Math.Cos(Math.PI * t) - 1) + S;
                case Ease.easeInExpo: return C * Pow2(10 * (t - 1)) + S;
                case Ease.easeOutExpo: return C * (-Pow2(-10 * t) + 1) + S;
                case Ease.easeInOutExpo:
                    t *= 2;
                    if (t < 1) return C / 2 * Pow2(10 * (t - 1)) + S;
                    u = t - 1; return C / 2 * (-Pow2(-10 * u) + 2) + S;
                case Ease.easeInCirc: return -C * (Math.Sqrt(1 - t * t) - 1) + S;
                case Ease.easeOutCirc: u = t - 1; return C * Math.Sqrt(1 - u * u) + S;
                case Ease.easeInOutCirc:
                    t *= 2;
                    if (t < 1) return -C / 2 * (Math.Sqrt(1 - t * t) - 1) + S;
                    u = t - 2; return C / 2 * (Math.Sqrt(1 - u * u) + 1) + S;
                case Ease.linear: return S + C * Math.Min(1, Math.Max(0, t));
                case Ease.spring:
                {
                    double v = Math.Min(1, Math.Max(0, t));
                    v = (Math.Sin(v * Math.PI * (0.2 + 2.5 * v * v * v)) * Math.Pow(1 - v, 2.2) + v) * (1 + 1.2 * (1 - v));
                    return S + C * v;
                }
                case Ease.easeOutBounce:
                    if (t < 1 / 2.75) return C * 7.5625 * t * t + S;
                    if (t < 2 / 2.75) { u = t - 1.5 / 2.75; return C * (7.5625 * u * u + 0.75) + S; }
                    if (t < 2.5 / 2.75) { u = t - 2.25 / 2.75; return C * (7.5625 * u * u + 0.9375) + S; }
                    u = t - 2.625 / 2.75; return C * (7.5625 * u * u + 0.984375) + S;
                case Ease.easeInBack: { double k = 1.70158; return C * t * t * ((k + 1) * t - k) + S; }
                case Ease.easeOutBack: { double k = 1.70158; u = t - 1; return C * (u * u * ((k + 1) * u + k) + 1) + S; }
                case Ease.easeInOutBack:
                {
                    double k = 1.70158 * 1.525;
                    t *= 2;
                    if (t < 1) return C / 2 * (t * t * ((k + 1) * t - k)) + S;
                    u = t - 2; return C / 2 * (u * u * ((k + 1) * u + k) + 2) + S;
                }
                case Ease.easeOutElastic:
                    if (t == 0) return S;
                    if (t == 1) return E;
                    return C * Pow2(-10 * t) * Math.Sin((t - 0.3 / 4) * 2 * Math.PI / 0.3) + C + S;
            }
            throw new ArgumentException("no reference for " + type);
        }

        [Test]
        public void EveryCurveFollowsItsFormulaAtTheQuarterPoints()
        {
            float[] points = { 0f, 0.25f, 0.5f, 0.75f, 1f };
            for (int type = 0; type < 28; ++type)
            {
                TweenEngine.EaseFunction curve = TweenEngine.CurveOf((Ease)type);
                Assert.IsNotNull(curve, ((Ease)type).ToString());
                foreach (float t in points)
                {
                    double expected = Reference((Ease)type, t);
                    float actual = curve((float)S, (float)E, t);
                    // Single precision of values up to about 20.
                    Assert.AreEqual(expected, actual, 2e-5, ((Ease)type) + " at " + t);
                    // The steps' direct call lands on the same curve, to the last bit.
                    float direct = TweenEngine.EaseValue((Ease)type, (float)S, (float)E, t);
                    Assert.AreEqual(expected, direct, 2e-5, ((Ease)type) + " called directly at " + t);
                    Assert.AreEqual(actual, direct, 0, ((Ease)type) + " called directly at " + t);
                }
            }
        }

        [Test]
        public void TheExponentialCurvesStopShortOfTheirEnds()
        {
            double[,] cases =
            {
                // type, t, expected
                { (int)Ease.easeInExpo, 0, S + C / 1024 },
                { (int)Ease.easeOutExpo, 1, E - C / 1024 },
                { (int)Ease.easeInOutExpo, 0, S + C / 2048 },
                { (int)Ease.easeInOutExpo, 1, E - C / 2048 },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                Ease type = (Ease)(int)cases[i, 0];
                float actual = TweenEngine.CurveOf(type)((float)S, (float)E, (float)cases[i, 1]);
                Assert.AreEqual(cases[i, 2], actual, 1e-6, type + " at " + cases[i, 1]);
                Assert.AreNotEqual(cases[i, 1] == 0 ? (float)S : (float)E, actual, type + " does not land on the end");
            }
        }

        // The bounce touches the end at each of its thresholds and dips to its fixed heights
        // between them: wrong offsets or thresholds move both.
        [Test]
        public void TheBounceTouchesTheEndAtItsThresholdsAndDipsBetween()
        {
            TweenEngine.EaseFunction bounce = TweenEngine.CurveOf(Ease.easeOutBounce);
            Assert.AreEqual(0.36363637f, 1 / 2.75f);
            Assert.AreEqual(0.72727275f, 2 / 2.75f);
            Assert.AreEqual(0.9090909090909091, 2.5 / 2.75);
            foreach (float threshold in new[] { 0.36363637f, 0.72727275f, (float)(2.5 / 2.75), 1f })
                Assert.AreEqual(E, bounce((float)S, (float)E, threshold), 2e-5, "touches at " + threshold);
            double[,] dips = { { 1.5 / 2.75, 0.75 }, { 2.25 / 2.75, 0.9375 }, { 2.625 / 2.75, 0.984375 } };
            for (int i = 0; i < dips.GetLength(0); ++i)
                Assert.AreEqual(S + C * dips[i, 1], bounce((float)S, (float)E, (float)dips[i, 0]), 2e-5, "dip " + i);
            // Just either side of the last threshold, compared in double, the curve stays continuous.
            float below = (float)(2.5 / 2.75) - 1e-6f, above = (float)(2.5 / 2.75) + 1e-6f;
            Assert.AreEqual(bounce((float)S, (float)E, below), bounce((float)S, (float)E, above), 1e-4);
        }

        [Test]
        public void OnlyLinearAndSpringClampThePosition()
        {
            for (int type = 0; type < 28; ++type)
            {
                TweenEngine.EaseFunction curve = TweenEngine.CurveOf((Ease)type);
                float beyond = curve((float)S, (float)E, 1.5f), atEnd = curve((float)S, (float)E, 1f);
                float before = curve((float)S, (float)E, -0.5f), atStart = curve((float)S, (float)E, 0f);
                bool clamps = (Ease)type == Ease.linear || (Ease)type == Ease.spring;
                if (clamps)
                {
                    Assert.AreEqual(atEnd, beyond, ((Ease)type).ToString());
                    Assert.AreEqual(atStart, before, ((Ease)type).ToString());
                }
                else
                    Assert.IsFalse(Math.Abs(beyond - atEnd) < 1e-5, ((Ease)type) + " extrapolates past 1");
            }
        }

        [Test]
        public void AnglesTakeTheShortWayRound()
        {
            float[,] cases =
            {
                // start, end, t, expected
                { 350, 10, 0.5f, 360 },
                { 10, 350, 0.5f, 0 },
                { 0, 90, 0.5f, 45 },
                { 0, 180, 0.5f, 90 },   // exactly half a turn goes directly
                { 170, -170, 0.25f, 175 },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 3], TweenEngine.angleLerp(cases[i, 0], cases[i, 1], cases[i, 2]), 1e-4, "case " + i);
        }

        // The punch values at fixed positions, not its peak: the first maximum of the curve is
        // not at 0.075.
        [Test]
        public void ThePunchCurveDecaysThroughItsFixedValues()
        {
            float[,] cases = { { 0.075f, 1.1892f }, { 0.225f, -0.4204f }, { 0.375f, 0.1487f }, { 0f, 0f }, { 1f, 0f } };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], TweenEngine.punchCurve(2, cases[i, 0]), 1e-4, "at " + cases[i, 0]);
            double expected = 2 * Math.Pow(2, -0.75);
            Assert.AreEqual(expected, TweenEngine.punchCurve(2, 0.075f), 1e-5);
            Assert.Greater(TweenEngine.punchCurve(2, 0.06f), TweenEngine.punchCurve(2, 0.075f), "the true maximum lies before 0.075");
        }

        [Test]
        public void TypesFromPunchOnSelectNoCurve()
        {
            foreach (int type in new[] { 28, 29, 100, -1 })
                Assert.IsNull(TweenEngine.CurveOf((Ease)type), type.ToString());
        }
    }
}
