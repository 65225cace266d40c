using System;
using System.Runtime.Serialization;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // MirelEngine.Object as scripts see it: equality in which a destroyed object equals null,
    // names and descriptions, copies, immediate destruction and the search by type.
    [TestFixture]
    public class ObjectBindingTests
    {
        // A second wrapper of the same engine object, as a reload or a lookup by ID would make one.
        static GameObject SecondWrapperOf(GameObject original)
        {
            var twin = (GameObject)FormatterServices.GetUninitializedObject(typeof(GameObject));
            Native.SetWrapperInstanceID(twin, original.GetInstanceID());
            return twin;
        }

        [Test]
        public void EqualityTreatsDestroyedObjectsAsNullAndComparesLiveOnesByInstanceID()
        {
            var live = new GameObject("live");
            var other = new GameObject("other");
            var dead = new GameObject("dead");
            var alsoDead = new GameObject("also dead");
            Object.DestroyImmediate(dead);
            Object.DestroyImmediate(alsoDead);
            GameObject twin = SecondWrapperOf(live);
            var cases = new[]
            {
                new { name = "live == null", lhs = (Object)live, rhs = (Object)null, equal = false },
                new { name = "dead == null", lhs = (Object)dead, rhs = (Object)null, equal = true },
                new { name = "null == dead", lhs = (Object)null, rhs = (Object)dead, equal = true },
                new { name = "two dead objects", lhs = (Object)dead, rhs = (Object)alsoDead, equal = true },
                new { name = "live == dead", lhs = (Object)live, rhs = (Object)dead, equal = false },
                new { name = "two wrappers of one object", lhs = (Object)live, rhs = (Object)twin, equal = true },
                new { name = "two live objects", lhs = (Object)live, rhs = (Object)other, equal = false },
            };
            foreach (var c in cases)
            {
                Assert.AreEqual(c.equal, c.lhs == c.rhs, c.name + " (==)");
                Assert.AreEqual(!c.equal, c.lhs != c.rhs, c.name + " (!=)");
                if (!ReferenceEquals(c.lhs, null))
                    Assert.AreEqual(c.equal, c.lhs.Equals(c.rhs), c.name + " (Equals)");
            }
            Assert.IsTrue((bool)live);
            Assert.IsFalse((bool)dead);
            Assert.IsTrue(dead.Equals("not an engine object"), "a dead object equals anything that counts as null");
            Assert.IsFalse(live.Equals("not an engine object"));
            Object.DestroyImmediate(live);
            Object.DestroyImmediate(other);
        }

        [Test]
        public void InstanceIDAndHashCodeOutliveTheObject()
        {
            var gameObject = new GameObject("short lived");
            int id = gameObject.GetInstanceID();
            Assert.AreNotEqual(0, id);
            Object.DestroyImmediate(gameObject);
            Assert.AreEqual(id, gameObject.GetInstanceID());
            Assert.AreEqual(id, gameObject.GetHashCode());
        }

        [Test]
        public void NamesAndDescriptions()
        {
            var gameObject = new GameObject("crate");
            Assert.AreEqual("crate", gameObject.name);
            Assert.AreEqual("crate (MirelEngine.GameObject)", gameObject.ToString());
            Assert.AreEqual("crate (MirelEngine.Transform)", gameObject.transform.ToString(), "a component carries its game object's name");
            gameObject.name = "barrel";
            Assert.AreEqual("barrel", gameObject.transform.name);
            // A null name reaches the engine as "", which a game object refuses: it keeps its name.
            gameObject.name = null;
            Assert.AreEqual("barrel", gameObject.name);
            Object.DestroyImmediate(gameObject);
            Assert.AreEqual("null", gameObject.ToString(), "a destroyed object describes itself instead of raising");
            var error = Assert.Throws<NullReferenceException>(() => { string unused = gameObject.name; });
            Assert.AreEqual("", error.Message);
            Assert.Throws<NullReferenceException>(() => gameObject.name = "again");
        }

        [Test]
        public void InstantiateCopiesTheHierarchyAndPlacesTheCopy()
        {
            var original = new GameObject("truck");
            var wheel = new GameObject("wheel");
            wheel.transform.parent = original.transform;
            wheel.transform.localPosition = new Vector3(1.0f, 0.0f, 0.0f);

            var copy = (GameObject)Object.Instantiate(original);
            Assert.AreEqual("truck(Clone)", copy.name);
            Assert.AreNotEqual(original.GetInstanceID(), copy.GetInstanceID());
            Assert.AreEqual(1, copy.transform.childCount);
            Assert.AreEqual("wheel", copy.transform.GetChild(0).name);
            Assert.IsTrue(wheel.transform != copy.transform.GetChild(0), "the child is a copy too");

            var placed = (GameObject)Object.Instantiate(original, new Vector3(0.0f, 5.0f, 0.0f), Quaternion.Euler(0.0f, 90.0f, 0.0f));
            Vector3 wheelPosition = placed.transform.GetChild(0).position;
            Assert.AreEqual(0.0f, wheelPosition.x, 1e-5f);
            Assert.AreEqual(5.0f, wheelPosition.y, 1e-5f);
            Assert.AreEqual(-1.0f, wheelPosition.z, 1e-5f, "the child follows the copy's rotation");

            Object.DestroyImmediate(copy);
            Object.DestroyImmediate(placed);
            Object.DestroyImmediate(original);
        }

        [Test]
        public void InstantiateRejectsNullButLeavesDestroyedSourcesToTheEngine()
        {
            var nullSource = Assert.Throws<ArgumentException>(() => Object.Instantiate(null));
            var nullPrefab = Assert.Throws<ArgumentException>(() => Object.Instantiate(null, Vector3.zero, Quaternion.identity));
            Assert.AreNotEqual(nullSource.Message, nullPrefab.Message, "each overload has its own text");

            var destroyed = new GameObject("gone");
            Object.DestroyImmediate(destroyed);
            var engine = Assert.Throws<NullReferenceException>(() => Object.Instantiate(destroyed));
            Assert.AreEqual("", engine.Message);
            Assert.Throws<NullReferenceException>(() => Object.Instantiate(destroyed, Vector3.zero, Quaternion.identity));
        }

        [Test]
        public void DestroyImmediateDestroysDuringTheCallAndIgnoresNullAndTheAssetFlag()
        {
            var first = new GameObject("first");
            var second = new GameObject("second");
            Transform child = new GameObject("child").transform;
            child.parent = first.transform;
            Object.DestroyImmediate(first);
            Assert.IsTrue(first == null);
            Assert.IsTrue(child == null, "the hierarchy goes with it");
            Object.DestroyImmediate(second, true);
            Assert.IsTrue(second == null, "the allow-assets flag changes nothing");
            Object.DestroyImmediate(null);
            Object.DestroyImmediate(first);
            Object.Destroy(null);
            Object.Destroy(first);
            Object.DontDestroyOnLoad(null);
            Object.DontDestroyOnLoad(first);
        }

        [Test]
        public void FindObjectsOfTypeListsActiveSceneObjectsInInstanceIDOrder()
        {
            var a = new GameObject("find a");
            var b = new GameObject("find b");
            var hidden = new GameObject("find hidden");
            hidden.SetActive(false);

            Object[] found = Object.FindObjectsOfType(typeof(Transform));
            Assert.IsInstanceOf<Transform[]>(found, "the array has the requested element type");
            int indexA = Array.IndexOf(found, a.transform);
            int indexB = Array.IndexOf(found, b.transform);
            Assert.GreaterOrEqual(indexA, 0);
            Assert.GreaterOrEqual(indexB, 0);
            Assert.AreEqual(-1, Array.IndexOf(found, hidden.transform), "components of inactive objects are skipped");
            for (int i = 1; i < found.Length; ++i)
                Assert.Less(found[i - 1].GetInstanceID(), found[i].GetInstanceID());
            Assert.AreEqual(-1, Array.IndexOf(Object.FindObjectsOfType(typeof(GameObject)), hidden));

            Assert.IsNull(Object.FindObjectOfType(typeof(MonoBehaviour)), "no instances: null, no indexing");
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
            Object.DestroyImmediate(hidden);
        }

        [Test]
        public void FindObjectsOfTypeLogsAndReturnsNullForTypesThatAreNoEngineObjects()
        {
            Native.WatchLog();
            try
            {
                Assert.IsNull(Object.FindObjectsOfType(typeof(string)));
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual("FindAllObjectsOfType: The type has to be derived from MirelEngine.Object. Type is String.",
                                Native.WatchedLogMessage());
                Assert.AreEqual(1, Native.WatchedLogMode());
                Assert.IsNull(Object.FindObjectsOfType(null));
                Assert.AreEqual("FindAllObjectsOfType: Invalid Type", Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
        }
    }
}
