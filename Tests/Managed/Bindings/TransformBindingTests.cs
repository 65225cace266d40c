using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // MirelEngine.Transform from a script: moving and re-parenting with world poses read back,
    // the convenience members' arithmetic, the hierarchy calls and their errors.
    [TestFixture]
    public class TransformBindingTests
    {
        const float Tolerance = 1e-4f;
        readonly List<GameObject> created = new List<GameObject>();

        Transform Make(string name, Transform parent = null)
        {
            var gameObject = new GameObject(name);
            created.Add(gameObject);
            if (parent != null)
                gameObject.transform.parent = parent;
            return gameObject.transform;
        }

        [TearDown]
        public void DestroyCreated()
        {
            foreach (GameObject gameObject in created)
                Object.DestroyImmediate(gameObject);
            created.Clear();
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, Tolerance, what + " x");
            Assert.AreEqual(expected.y, actual.y, Tolerance, what + " y");
            Assert.AreEqual(expected.z, actual.z, Tolerance, what + " z");
        }

        static void AssertSameRotation(Quaternion expected, Quaternion actual, string what)
        {
            Assert.AreEqual(1.0f, Math.Abs(Quaternion.Dot(expected, actual)), Tolerance, what);
        }

        [Test]
        public void MovingAndReparentingKeepsTheWorldPose()
        {
            Transform truck = Make("truck");
            truck.position = new Vector3(1.0f, 2.0f, 3.0f);
            truck.rotation = Quaternion.Euler(0.0f, 90.0f, 0.0f);
            truck.localScale = new Vector3(2.0f, 2.0f, 2.0f);
            Transform wheel = Make("wheel", truck);
            wheel.localPosition = new Vector3(1.0f, 0.0f, 0.0f);
            AssertNear(new Vector3(1.0f, 2.0f, 1.0f), wheel.position, "scaled and turned by the parent");
            AssertNear(new Vector3(1.0f, 1.0f, 1.0f), wheel.lossyScale, "parenting kept the world scale");
            AssertNear(new Vector3(0.5f, 0.5f, 0.5f), wheel.localScale, "by halving the local scale");

            Transform trailer = Make("trailer");
            trailer.position = new Vector3(-5.0f, 0.0f, 0.0f);
            wheel.parent = trailer;
            AssertNear(new Vector3(1.0f, 2.0f, 1.0f), wheel.position, "world position kept on re-parenting");
            AssertNear(new Vector3(6.0f, 2.0f, 1.0f), wheel.localPosition, "local position recomputed");
            AssertSameRotation(Quaternion.identity, wheel.rotation, "world rotation kept from its creation");
            Assert.AreSame(trailer, wheel.parent);
            Assert.AreSame(trailer, wheel.root);

            wheel.parent = null;
            Assert.IsNull(wheel.parent);
            Assert.AreSame(wheel, wheel.root);
            AssertNear(new Vector3(1.0f, 2.0f, 1.0f), wheel.position, "world position kept on detaching");
            Assert.AreEqual(0, truck.childCount);
        }

        static Vector3 MultiplyPoint(Matrix4x4 m, Vector3 p)
        {
            Vector4 x = m.GetColumn(0), y = m.GetColumn(1), z = m.GetColumn(2), w = m.GetColumn(3);
            return new Vector3(x.x * p.x + y.x * p.y + z.x * p.z + w.x,
                               x.y * p.x + y.y * p.y + z.y * p.z + w.y,
                               x.z * p.x + y.z * p.y + z.z * p.z + w.z);
        }

        [Test]
        public void PointAndDirectionConversionsAreInverses()
        {
            Transform t = Make("frame");
            t.position = new Vector3(0.0f, 1.0f, 0.0f);
            t.eulerAngles = new Vector3(0.0f, 0.0f, 90.0f);
            t.localScale = new Vector3(3.0f, 3.0f, 3.0f);
            AssertNear(new Vector3(0.0f, 4.0f, 0.0f), t.TransformPoint(1.0f, 0.0f, 0.0f), "point: scaled, turned, moved");
            AssertNear(new Vector3(0.0f, 1.0f, 0.0f), t.TransformDirection(Vector3.right), "direction: only turned");
            AssertNear(new Vector3(1.0f, 0.0f, 0.0f), t.InverseTransformPoint(t.TransformPoint(Vector3.right)), "point round trip");
            AssertNear(new Vector3(0.0f, 0.0f, 1.0f), t.InverseTransformDirection(t.TransformDirection(0.0f, 0.0f, 1.0f)), "direction round trip");
            AssertNear(new Vector3(0.0f, 1.0f, 0.0f), t.right, "right is the turned x axis");
            AssertNear(new Vector3(-1.0f, 0.0f, 0.0f), t.up, "up is the turned y axis");
            AssertNear(new Vector3(0.0f, 0.0f, 90.0f), t.eulerAngles, "euler angles");

            Matrix4x4 toWorld = t.localToWorldMatrix;
            Matrix4x4 toLocal = t.worldToLocalMatrix;
            AssertNear(t.TransformPoint(Vector3.right), MultiplyPoint(toWorld, Vector3.right), "matrix agrees with TransformPoint");
            AssertNear(Vector3.right, MultiplyPoint(toLocal, MultiplyPoint(toWorld, Vector3.right)), "the two matrices are inverses");
        }

        [Test]
        public void TranslateAndRotateDefaultToLocalSpace()
        {
            Transform t = Make("mover");
            t.rotation = Quaternion.Euler(0.0f, 90.0f, 0.0f);
            t.Translate(new Vector3(0.0f, 0.0f, 1.0f));
            AssertNear(new Vector3(1.0f, 0.0f, 0.0f), t.position, "local forward is world x");
            t.Translate(0.0f, 0.0f, 1.0f, Space.World);
            AssertNear(new Vector3(1.0f, 0.0f, 1.0f), t.position, "world space");
            Transform other = Make("reference");
            other.rotation = Quaternion.Euler(0.0f, -90.0f, 0.0f);
            t.Translate(new Vector3(0.0f, 0.0f, 2.0f), other);
            AssertNear(new Vector3(-1.0f, 0.0f, 1.0f), t.position, "along another transform's axes");
            Object.DestroyImmediate(other.gameObject);
            t.Translate(new Vector3(0.0f, 1.0f, 0.0f), other);
            AssertNear(new Vector3(-1.0f, 1.0f, 1.0f), t.position, "a dead reference means world axes");

            Transform r = Make("rotator");
            r.rotation = Quaternion.Euler(90.0f, 0.0f, 0.0f);
            r.Rotate(0.0f, 90.0f, 0.0f);
            AssertSameRotation(Quaternion.Euler(90.0f, 0.0f, 0.0f) * Quaternion.Euler(0.0f, 90.0f, 0.0f), r.rotation, "local: on the right");
            r.rotation = Quaternion.Euler(90.0f, 0.0f, 0.0f);
            r.Rotate(new Vector3(0.0f, 90.0f, 0.0f), Space.World);
            AssertSameRotation(Quaternion.Euler(0.0f, 90.0f, 0.0f) * Quaternion.Euler(90.0f, 0.0f, 0.0f), r.rotation, "world: on the left");
            r.rotation = Quaternion.identity;
            r.Rotate(Vector3.up, 90.0f);
            AssertNear(new Vector3(1.0f, 0.0f, 0.0f), r.forward, "axis and angle");
        }

        [Test]
        public void RotateAroundMovesAndTurnsAboutTheWorldPoint()
        {
            Transform t = Make("satellite");
            t.position = new Vector3(2.0f, 0.0f, 0.0f);
            t.RotateAround(new Vector3(1.0f, 0.0f, 0.0f), Vector3.up, 90.0f);
            AssertNear(new Vector3(1.0f, 0.0f, -1.0f), t.position, "moved about the point");
            AssertNear(new Vector3(1.0f, 0.0f, 0.0f), t.forward, "turned by the same angle");
        }

        [Test]
        public void LookAtFacesTheTargetAndKeepsItsRotationForItsOwnPosition()
        {
            Transform t = Make("looker");
            t.position = new Vector3(1.0f, 1.0f, 1.0f);
            t.LookAt(new Vector3(1.0f, 1.0f, 5.0f));
            AssertNear(Vector3.forward, t.forward, "along z");
            t.rotation = Quaternion.Euler(10.0f, 20.0f, 30.0f);
            Quaternion before = t.rotation;
            t.LookAt(t.position);
            AssertSameRotation(before, t.rotation, "at its own position nothing changes");
            t.LookAt(new Vector3(1.0f, 4.0f, 1.0f));
            AssertNear(Vector3.up, t.forward, "up parallel to the direction still turns z onto it");
            Transform target = Make("target");
            target.position = new Vector3(4.0f, 1.0f, 1.0f);
            t.LookAt(target);
            AssertNear(Vector3.right, t.forward, "towards a transform");
            Object.DestroyImmediate(target.gameObject);
            t.LookAt(target);
            AssertNear(Vector3.right, t.forward, "a dead target changes nothing");
        }

        [Test]
        public void GetChildOutOfBoundsRaisesTheEngineException()
        {
            Transform parent = Make("parent");
            Transform child = Make("child", parent);
            Assert.AreSame(child, parent.GetChild(0));
            Assert.AreEqual(1, parent.GetChildCount());
            foreach (int index in new[] { -1, 1 })
            {
                var error = Assert.Throws<MirelException>(() => parent.GetChild(index), "index " + index);
                Assert.AreEqual("Transform child out of bounds", error.Message);
            }
        }

        [Test]
        public void HierarchyQueries()
        {
            Transform a = Make("a");
            Transform b = Make("b", a);
            Transform c = Make("c", b);
            Assert.IsTrue(c.IsChildOf(a));
            Assert.IsTrue(a.IsChildOf(a), "a transform is a child of itself");
            Assert.IsFalse(a.IsChildOf(c));
            var missing = Assert.Throws<NullReferenceException>(() => a.IsChildOf(null));
            Assert.AreEqual("", missing.Message);
            Assert.AreSame(c, a.Find("b/c"));
            Assert.AreSame(c, a.FindChild("b/c"));
            Assert.AreSame(b, c.Find(".."), "'..' is the parent");
            Assert.AreSame(a, c.Find("../.."));
            Assert.IsNull(a.Find("c"), "only paths below this transform");
            Assert.AreSame(a, c.root);
        }

        [Test]
        public void SettingADestroyedParentDetachesInsteadOfRaising()
        {
            Transform parent = Make("parent");
            Transform other = Make("other");
            Transform child = Make("child", parent);
            Object.DestroyImmediate(other.gameObject);
            child.parent = other;
            Assert.IsNull(child.parent);
            var error = Assert.Throws<NullReferenceException>(() => other.parent = parent);
            Assert.AreEqual("", error.Message, "but a destroyed transform cannot be moved");
        }

        [Test]
        public void ParentingBelowItselfIsRefusedQuietly()
        {
            Transform a = Make("a");
            Transform b = Make("b", a);
            a.parent = b;
            Assert.IsNull(a.parent);
            Assert.AreSame(a, b.parent);
        }

        [Test]
        public void DetachChildrenMakesEveryChildARootWhereItStands()
        {
            Transform parent = Make("parent");
            parent.position = new Vector3(0.0f, 10.0f, 0.0f);
            var children = new Transform[3];
            for (int i = 0; i < children.Length; ++i)
            {
                children[i] = Make("child " + i, parent);
                children[i].localPosition = new Vector3(i, 0.0f, 0.0f);
            }
            parent.DetachChildren();
            Assert.AreEqual(0, parent.childCount);
            for (int i = 0; i < children.Length; ++i)
            {
                Assert.IsNull(children[i].parent);
                AssertNear(new Vector3(i, 10.0f, 0.0f), children[i].position, "child " + i);
            }
        }

        [Test]
        public void HasChangedIsSetByEveryChangeAfterTheScriptClearsIt()
        {
            Transform t = Make("watched");
            Transform newParent = Make("new parent");
            var changes = new[]
            {
                new { name = "position", change = (Action)(() => t.position = new Vector3(1.0f, 0.0f, 0.0f)) },
                new { name = "local position", change = (Action)(() => t.localPosition = new Vector3(2.0f, 0.0f, 0.0f)) },
                new { name = "rotation", change = (Action)(() => t.rotation = Quaternion.Euler(0.0f, 45.0f, 0.0f)) },
                new { name = "local euler angles", change = (Action)(() => t.localEulerAngles = new Vector3(5.0f, 0.0f, 0.0f)) },
                new { name = "scale", change = (Action)(() => t.localScale = new Vector3(2.0f, 1.0f, 1.0f)) },
                new { name = "parent", change = (Action)(() => t.parent = newParent) },
            };
            foreach (var c in changes)
            {
                t.hasChanged = false;
                Assert.IsFalse(t.hasChanged, c.name);
                c.change();
                Assert.IsTrue(t.hasChanged, c.name);
            }
        }

        [Test]
        public void EnumerationWalksTheLiveChildList()
        {
            Transform empty = Make("empty");
            foreach (Transform unused in empty)
                Assert.Fail("a transform without children yields nothing");

            Transform parent = Make("parent");
            for (int i = 0; i < 4; ++i)
                Make("child " + i, parent);
            var names = new List<string>();
            foreach (Transform child in parent)
                names.Add(child.name);
            CollectionAssert.AreEqual(new[] { "child 0", "child 1", "child 2", "child 3" }, names);

            IEnumerator walk = parent.GetEnumerator();
            Assert.Throws<MirelException>(() => { object unused = walk.Current; }, "Current before MoveNext is out of bounds");
            Assert.IsTrue(walk.MoveNext());
            Assert.IsTrue(walk.MoveNext());
            walk.Reset();
            Assert.IsTrue(walk.MoveNext());
            Assert.AreEqual("child 0", ((Transform)walk.Current).name, "Reset restarts from the first child");

            // Detaching the current child moves the next one into its index, so it is skipped.
            names.Clear();
            foreach (Transform child in parent)
            {
                names.Add(child.name);
                if (child.name == "child 1")
                    child.parent = null;
            }
            CollectionAssert.AreEqual(new[] { "child 0", "child 1", "child 3" }, names);
        }
    }
}
