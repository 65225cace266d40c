using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    [TestFixture]
    public class QuaternionMatrixTests
    {
        static void AssertQuaternion(float x, float y, float z, float w, Quaternion q, string what)
        {
            Assert.AreEqual(x, q.x, 1e-6f, what + " x");
            Assert.AreEqual(y, q.y, 1e-6f, what + " y");
            Assert.AreEqual(z, q.z, 1e-6f, what + " z");
            Assert.AreEqual(w, q.w, 1e-6f, what + " w");
        }

        [Test]
        public void AngleAxisNormalisesTheAxisAndRejectsTinyOnes()
        {
            AssertQuaternion(0, 0, 0, 1, Quaternion.AngleAxis(90, Vector3.zero), "zero axis");
            float h = (float)Math.Sqrt(0.5);
            AssertQuaternion(0, h, 0, h, Quaternion.AngleAxis(90, new Vector3(0, 2, 0)), "axis of length 2");
            AssertQuaternion(0, 0, 0, 1, Quaternion.AngleAxis(90, new Vector3(0.000001f, 0, 0)), "axis of length 1e-6");
            Quaternion justLonger = Quaternion.AngleAxis(90, new Vector3(0.0000011f, 0, 0));
            AssertQuaternion(h, 0, 0, h, justLonger, "axis of length 1.1e-6");
        }

        [Test]
        public void InverseIsTheConjugateWithoutNormalising()
        {
            Quaternion inverse = Quaternion.Inverse(new Quaternion(0, 0, 0, 2));
            Assert.AreEqual(2.0f, inverse.w);
            Assert.IsTrue(1.0f / inverse.x < 0 && 1.0f / inverse.y < 0 && 1.0f / inverse.z < 0, "-0: the sign bits are flipped");
            AssertQuaternion(-1, 2, -3, 4, Quaternion.Inverse(new Quaternion(1, -2, 3, 4)), "conjugate");
        }

        [Test]
        public void SlerpClampsItsParameter()
        {
            Quaternion a = Quaternion.Euler(0, 10, 0), b = Quaternion.Euler(0, 80, 0);
            Assert.IsTrue(Quaternion.Slerp(a, b, -0.5f).Equals(Quaternion.Slerp(a, b, 0)));
            Assert.IsTrue(Quaternion.Slerp(a, b, 7).Equals(Quaternion.Slerp(a, b, 1)));
            Assert.AreEqual(45.0f, Quaternion.Slerp(a, b, 0.5f).eulerAngles.y, 1e-3f);
        }

        [Test]
        public void EulerRotatesForwardAndReadsBackInTheFullCircle()
        {
            Vector3 turned = Quaternion.Euler(0, 90, 0) * Vector3.forward;
            Assert.AreEqual(1.0f, turned.x, 1e-6f);
            Assert.AreEqual(0.0f, turned.z, 1e-6f);
            Vector3 euler = Quaternion.Euler(0, -90, 0).eulerAngles;
            Assert.AreEqual(0.0f, euler.x, 1e-3f);
            Assert.AreEqual(270.0f, euler.y, 1e-3f);
            Assert.AreEqual(0.0f, euler.z, 1e-3f);
            Assert.IsTrue(new Quaternion(0, 0, 0, 0).eulerAngles.Equals(Vector3.zero), "a zero quaternion reads as identity");
        }

        [Test]
        public void AngleUsesTheAbsoluteDot()
        {
            Quaternion q = Quaternion.Euler(20, 30, 40);
            Quaternion negated = new Quaternion(-q.x, -q.y, -q.z, -q.w);
            Assert.AreEqual(0.0f, Quaternion.Angle(q, negated), 0.05f);
            Assert.AreEqual(90.0f, Quaternion.Angle(Quaternion.identity, Quaternion.Euler(0, 90, 0)), 1e-3f);
        }

        [Test]
        public void DegenerateRotationsGiveIdentityAndOnlyAZeroForwardLogs()
        {
            Native.WatchLog();
            try
            {
                AssertQuaternion(0, 0, 0, 1, Quaternion.FromToRotation(Vector3.zero, Vector3.right), "from zero");
                Assert.AreEqual(0, Native.WatchedLogCount(), "FromToRotation logs nothing");
                AssertQuaternion(0, 0, 0, 1, Quaternion.LookRotation(Vector3.zero), "look along zero");
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual("Look rotation viewing vector is zero", Native.WatchedLogMessage());
                Assert.AreEqual(4, Native.WatchedLogMode(), "a plain log entry, not an error");
                // Up parallel to forward falls back to turning the z axis onto forward.
                Quaternion up = Quaternion.LookRotation(Vector3.up, Vector3.up);
                Vector3 forward = up * Vector3.forward;
                Assert.AreEqual(1.0f, forward.y, 1e-5f);
                Assert.AreEqual(1, Native.WatchedLogCount());
            }
            finally
            {
                Native.UnwatchLog();
            }
        }

        [Test]
        public void MatrixStorageIsColumnMajor()
        {
            Matrix4x4 m = new Matrix4x4();
            m[4] = 5.0f;
            Assert.AreEqual(5.0f, m.m01);
            Assert.AreEqual(5.0f, m[0, 1]);
            int[] bad = { -1, 16, int.MinValue };
            foreach (int index in bad)
            {
                Assert.Throws<IndexOutOfRangeException>(() => { float unused = m[index]; }, "index " + index);
                Assert.Throws<IndexOutOfRangeException>(() => m[index] = 1.0f);
            }
            Assert.Throws<IndexOutOfRangeException>(() => m.GetColumn(4));
        }

        [Test]
        public void TrsPutsThePositionInTheLastColumnAndIdentityIsNeutral()
        {
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.Euler(10, 20, 30), new Vector3(2, 2, 2));
            Assert.IsTrue(trs.GetColumn(3).Equals(new Vector4(1, 2, 3, 1)));
            Assert.IsTrue((Matrix4x4.identity * trs).Equals(trs));
            Assert.IsTrue((trs * Matrix4x4.identity).Equals(trs));
            Assert.AreEqual(trs.GetHashCode(), (Matrix4x4.identity * trs).GetHashCode());
            Assert.IsFalse(trs.Equals(Matrix4x4.identity));
        }
    }
}
