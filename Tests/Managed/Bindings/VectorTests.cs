using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    [TestFixture]
    public class VectorTests
    {
        [Test]
        public void EqualityUsesTheSquaredDistanceTolerance()
        {
            Vector3 a = new Vector3(1, 2, 3);
            Assert.IsTrue(a == new Vector3(1.000005f, 2, 3));
            Assert.IsFalse(a != new Vector3(1.000005f, 2, 3));
            Assert.IsFalse(a == new Vector3(1.00002f, 2, 3));
            Assert.IsTrue(a != new Vector3(1.00002f, 2, 3));
            Vector3 nan = new Vector3(float.NaN, 0, 0);
            Assert.IsFalse(nan == a);
            Assert.IsFalse(nan != a);
            Assert.IsTrue(nan.Equals(nan));
            Assert.IsFalse(a.Equals(new Vector4(1, 2, 3, 0)));
            Assert.IsTrue(new Vector2(1, 2) == new Vector2(1.000005f, 2));
        }

        [Test]
        public void HashCodesTellZeroFromMinusZero()
        {
            Assert.AreNotEqual(new Vector3(0, 0, 0).GetHashCode(), new Vector3(-0.0f, 0, 0).GetHashCode());
            Assert.IsTrue(new Vector3(0, 0, 0).Equals(new Vector3(-0.0f, 0, 0)), "but 0 equals -0");
            // bits(1) = 0x3F800000, bits(2) = 0x40000000, bits(3) = 0x40400000
            Assert.AreEqual(0x3F800000 ^ (0x40000000 << 2) ^ (0x40400000 >> 2), new Vector3(1, 2, 3).GetHashCode());
            Assert.AreEqual(unchecked((int)0xBF800000) >> 2, new Vector3(0, 0, -1).GetHashCode(), "the shift keeps the sign");
        }

        [Test]
        public void NormalizeAndClampMagnitude()
        {
            Assert.IsTrue(Vector3.Normalize(new Vector3(0.000001f, 0, 0)).Equals(Vector3.zero));
            Assert.IsTrue(Vector3.Normalize(new Vector3(0.001f, 0, 0)).Equals(new Vector3(1, 0, 0)));
            Assert.IsTrue(Vector3.Normalize(new Vector3(float.NaN, 0, 0)).Equals(Vector3.zero));
            Vector3 clamped = Vector3.ClampMagnitude(new Vector3(3, 4, 0), 2.5f);
            Assert.AreEqual(1.5f, clamped.x, 1e-6f);
            Assert.AreEqual(2.0f, clamped.y, 1e-6f);
            Assert.IsTrue(Vector3.ClampMagnitude(new Vector3(3, 4, 0), 5).Equals(new Vector3(3, 4, 0)));
            Assert.IsTrue(Vector3.Lerp(new Vector3(1, 1, 1), new Vector3(3, 5, 7), 1.5f).Equals(new Vector3(3, 5, 7)));
        }

        [Test]
        public void SumsAreEvaluatedInDoubleAndRoundedOnce()
        {
            // In float, 1e8 + 1 loses the 1 before -1e8 is added; evaluated in double the result is 1.
            Vector3 big = new Vector3(1e8f, 1, -1e8f);
            Assert.AreEqual(1.0f, Vector3.Dot(big, Vector3.one));
            Assert.AreEqual(1.0f, Quaternion.Dot(new Quaternion(1e8f, 1, -1e8f, 0), new Quaternion(1, 1, 1, 1)));
        }

        [Test]
        public void TwoAndThreeComponentVectorsConvert()
        {
            Vector2 flat = new Vector3(1, 2, 3);
            Assert.IsTrue(flat.Equals(new Vector2(1, 2)));
            Vector3 lifted = new Vector2(1, 2);
            Assert.IsTrue(lifted.Equals(new Vector3(1, 2, 0)));
        }

        [Test]
        public void ToStringUsesThePointWhateverTheCulture()
        {
            var previous = System.Threading.Thread.CurrentThread.CurrentCulture;
            try
            {
                System.Threading.Thread.CurrentThread.CurrentCulture = new System.Globalization.CultureInfo("de-DE");
                Assert.AreEqual("(1.5, 2.0, -3.0)", new Vector3(1.5f, 2, -3).ToString());
            }
            finally
            {
                System.Threading.Thread.CurrentThread.CurrentCulture = previous;
            }
        }
    }
}
