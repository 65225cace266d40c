using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Bounds, Rect, Ray, Color and Color32.
    [TestFixture]
    public class SmallValueTypeTests
    {
        [Test]
        public void BoundsGrowToTheirMinimumAndMaximum()
        {
            Bounds box = new Bounds();
            box.SetMinMax(new Vector3(0, 0, 0), new Vector3(2, 4, 6));
            Assert.IsTrue(box.center.Equals(new Vector3(1, 2, 3)));
            Assert.IsTrue(box.extents.Equals(new Vector3(1, 2, 3)));
            Bounds before = box;
            box.Encapsulate(new Vector3(1, 1, 1));
            Assert.IsTrue(box.Equals(before), "a point inside changes nothing");

            Bounds inverted = new Bounds();
            inverted.extents = new Vector3(-1, -1, -1);
            inverted.Encapsulate(Vector3.zero);
            Assert.IsTrue(inverted.center.Equals(Vector3.zero));
            Assert.IsTrue(inverted.extents.Equals(Vector3.zero));

            Bounds grown = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
            grown.Encapsulate(new Bounds(new Vector3(3, 0, 0), new Vector3(2, 2, 2)));
            Assert.IsTrue(grown.min.Equals(new Vector3(-1, -1, -1)));
            Assert.IsTrue(grown.max.Equals(new Vector3(4, 1, 1)));
        }

        [Test]
        public void RectContainsItsMinimumButNotItsMaximumEdge()
        {
            Rect r = new Rect(0, 0, 10, 10);
            Assert.IsFalse(r.Contains(new Vector2(10, 5)));
            Assert.IsTrue(r.Contains(new Vector2(0, 0)));
            Assert.IsTrue(r.Contains(new Vector2(9.99f, 9.99f)));
            Assert.IsTrue(r.Contains(new Vector3(5, 5, -100)), "z is ignored");
            Assert.IsFalse(r.Contains(new Vector2(float.NaN, 5)));
            Assert.IsFalse(new Rect(10, 0, -5, 10).Contains(new Vector2(7, 5)), "a negative width holds no point");
        }

        [Test]
        public void RectEdgesMoveWithoutMovingTheOppositeEdge()
        {
            Rect r = new Rect(0, 0, 10, 10);
            r.xMin = 2;
            Assert.IsTrue(r.Equals(new Rect(2, 0, 8, 10)));
            r = new Rect(0, 0, 10, 10);
            r.xMax = 4;
            Assert.IsTrue(r.Equals(new Rect(0, 0, 4, 10)));
            r = new Rect(0, 0, 10, 10);
            r.yMin = -5;
            Assert.IsTrue(r.Equals(new Rect(0, -5, 10, 15)));
            Assert.IsTrue(Rect.MinMaxRect(1, 2, 4, 8).Equals(new Rect(1, 2, 3, 6)));
        }

        [Test]
        public void RayNormalisesItsDirection()
        {
            Assert.IsTrue(new Ray(Vector3.one, new Vector3(0, 0, 0.000001f)).direction.Equals(Vector3.zero));
            Ray ray = new Ray(Vector3.one, new Vector3(0, 0, 5));
            Assert.IsTrue(ray.direction.Equals(new Vector3(0, 0, 1)));
            Assert.IsTrue(ray.origin.Equals(Vector3.one));
        }

        [Test]
        public void Color32ClampsScalesAndTruncates()
        {
            Color32 c = new Color(1, 0.5f, -1, 2);
            Assert.AreEqual(255, c.r);
            Assert.AreEqual(127, c.g);
            Assert.AreEqual(0, c.b);
            Assert.AreEqual(255, c.a);
            Color32 nearlyWhite = new Color(0.999f, 0, 0, 0);
            Assert.AreEqual(254, nearlyWhite.r);
            Assert.AreEqual(1.0f, new Color(1, 0, 0).a);
            Vector4 v = Color.yellow;
            Assert.AreEqual(235.0f / 255.0f, v.y);
            Assert.AreEqual(4.0f / 255.0f, v.z);
        }
    }
}
