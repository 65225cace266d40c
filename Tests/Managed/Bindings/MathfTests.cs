using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    [TestFixture]
    public class MathfTests
    {
        [Test]
        public void ClampTestsTheLowerBoundFirst()
        {
            float[,] cases = { { 5, 10, 1, 10 }, { 0, 10, 1, 10 }, { 0.5f, 0, 1, 0.5f }, { -3, 0, 1, 0 }, { 7, 0, 1, 1 } };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 3], Mathf.Clamp(cases[i, 0], cases[i, 1], cases[i, 2]), "case " + i);
            Assert.AreEqual(10, Mathf.Clamp(5, 10, 1));
            Assert.IsNaN(Mathf.Clamp01(float.NaN));
        }

        [Test]
        public void MinAndMaxGiveTheSecondArgumentForNaN()
        {
            Assert.AreEqual(1.0f, Mathf.Min(float.NaN, 1.0f));
            Assert.IsNaN(Mathf.Min(1.0f, float.NaN));
            Assert.AreEqual(1.0f, Mathf.Max(float.NaN, 1.0f));
            Assert.IsNaN(Mathf.Max(1.0f, float.NaN));
        }

        [Test]
        public void RoundingSendsHalvesToTheEvenNeighbour()
        {
            float[,] rounds = { { 0.5f, 0 }, { 1.5f, 2 }, { -1.5f, -2 }, { 2.5f, 2 }, { 3.5f, 4 }, { -2.5f, -2 } };
            for (int i = 0; i < rounds.GetLength(0); ++i)
                Assert.AreEqual(rounds[i, 1], Mathf.Round(rounds[i, 0]), "Round " + rounds[i, 0]);
            Assert.AreEqual(0, Mathf.RoundToInt(-0.5f));
            Assert.AreEqual(2, Mathf.RoundToInt(2.5f));
            Assert.AreEqual(-1, Mathf.FloorToInt(-0.5f));
            Assert.AreEqual(0, Mathf.CeilToInt(-0.5f));
            Assert.AreEqual(3, Mathf.CeilToInt(2.0001f));
        }

        [Test]
        public void SignOfZeroIsOneAndOfNaNMinusOne()
        {
            Assert.AreEqual(1.0f, Mathf.Sign(0.0f));
            Assert.AreEqual(1.0f, Mathf.Sign(-0.0f));
            Assert.AreEqual(-1.0f, Mathf.Sign(float.NaN));
            Assert.AreEqual(-1.0f, Mathf.Sign(-3.0f));
        }

        [Test]
        public void ApproximatelyScalesItsToleranceWithAFloor()
        {
            Assert.IsTrue(Mathf.Approximately(0.0f, 1e-38f));
            Assert.IsFalse(Mathf.Approximately(0.0f, 1e-37f));
            Assert.IsTrue(Mathf.Approximately(1.0f, 1.000001f));
            Assert.IsFalse(Mathf.Approximately(1.0f, 1.00001f));
            Assert.IsTrue(Mathf.Approximately(1e6f, 1e6f + 0.5f));
        }

        [Test]
        public void InterpolationClampsItsParameter()
        {
            Assert.AreEqual(10.0f, Mathf.Lerp(0, 10, 2));
            Assert.AreEqual(0.0f, Mathf.Lerp(0, 10, -1));
            Assert.AreEqual(0.5f, Mathf.SmoothStep(0, 1, 0.5f));
            Assert.AreEqual(1.0f, Mathf.SmoothStep(0, 1, 3.0f));
        }

        [Test]
        public void AnglesWrapIntoTheHalfOpenCircle()
        {
            float[,] cases = { { 0, 181, -179 }, { 0, 180, 180 }, { 0, -180, 180 }, { 350, 10, 20 }, { 10, 350, -20 }, { 0, 720, 0 } };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 2], Mathf.DeltaAngle(cases[i, 0], cases[i, 1]), 1e-4f, "DeltaAngle case " + i);
            Assert.AreEqual(1.0f, Mathf.PingPong(3, 2));
            Assert.AreEqual(2.0f, Mathf.Repeat(-1, 3));
            Assert.IsNaN(Mathf.Repeat(1, 0));
            Assert.IsNaN(Mathf.PingPong(1, 0));
        }

        [Test]
        public void SmoothDampStopsExactlyAtTheTarget()
        {
            float velocity = 0.0f;
            float a = Mathf.SmoothDamp(0.0f, 10.0f, ref velocity, 0.0f, Mathf.Infinity, 0.1f);
            float v2 = 0.0f;
            float b = Mathf.SmoothDamp(0.0f, 10.0f, ref v2, 0.0001f, Mathf.Infinity, 0.1f);
            Assert.AreEqual(b, a, "smoothTime 0 acts as 0.0001");
            Assert.AreEqual(velocity, v2);
            Assert.Less(a, 10.0f, "the stiffest spring still approaches from below");

            float fast = 1000.0f;
            Assert.AreEqual(10.0f, Mathf.SmoothDamp(0.0f, 10.0f, ref fast, 0.3f, Mathf.Infinity, 0.1f),
                            "a step that would pass the target ends on it");
            Assert.AreEqual(0.0f, fast);

            float still = 0.0f;
            Assert.AreEqual(3.0f, Mathf.SmoothDamp(3.0f, 10.0f, ref still, 1.0f, 0.0f, 0.1f), "maxSpeed 0 stays at current");

            float kept = 2.0f;
            Assert.AreEqual(4.0f, Mathf.SmoothDamp(4.0f, 10.0f, ref kept, 1.0f, Mathf.Infinity, 0.0f), 1e-6f);
            Assert.AreEqual(2.0f, kept, "a paused frame leaves the velocity");
        }

        [Test]
        public void SmoothDampAtTheTargetInAPausedFrameKeepsAFiniteVelocity()
        {
            // At the target with deltaTime 0 the velocity would be 0 / 0; a follower would then
            // carry NaN into its next frame.
            float velocity = 1.5f;
            Assert.AreEqual(5.0f, Mathf.SmoothDamp(5.0f, 5.0f, ref velocity, 0.3f, Mathf.Infinity, 0.0f));
            Assert.AreEqual(0.0f, velocity);
            Vector3 v = new Vector3(1, 1, 1);
            Vector3 at = new Vector3(2, 3, 4);
            Vector3 result = Vector3.SmoothDamp(at, at, ref v, 0.3f, Mathf.Infinity, 0.0f);
            Assert.IsTrue(result.Equals(at));
            Assert.IsFalse(float.IsNaN(v.x) || float.IsNaN(v.y) || float.IsNaN(v.z));
        }

        [Test]
        public void TheSmoothingShortFormsReadTheFrameTime()
        {
            Native.ResetTime();
            Native.UpdateTime();
            Native.AdvanceClock(0.1);
            Native.UpdateTime();
            float shortVelocity = 0.0f, fullVelocity = 0.0f;
            float shortForm = Mathf.SmoothDamp(0.0f, 10.0f, ref shortVelocity, 0.5f);
            float fullForm = Mathf.SmoothDamp(0.0f, 10.0f, ref fullVelocity, 0.5f, Mathf.Infinity, Time.deltaTime);
            Assert.AreEqual(fullForm, shortForm);
            Assert.AreEqual(fullVelocity, shortVelocity);
            Assert.Greater(shortForm, 0.0f);
            Native.ResetTime();
        }
    }
}
