using System;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // MirelEngine.GameObject and the Component shortcuts: creation, component lookup and addition,
    // activation, layer, tags, the searches and the exceptions scripts see.
    [TestFixture]
    public class GameObjectBindingTests
    {
        GameObject root;

        [SetUp]
        public void CreateRoot()
        {
            root = new GameObject("scene root");
        }

        [TearDown]
        public void DestroyRoot()
        {
            Object.DestroyImmediate(root);
        }

        GameObject Child(string name, GameObject parent)
        {
            var child = new GameObject(name);
            child.transform.parent = parent.transform;
            return child;
        }

        [Test]
        public void ConstructorsCreateAGameObjectWithATransformBoundToTheNewWrapper()
        {
            var unnamed = new GameObject();
            Assert.AreEqual("New Game Object", unnamed.name);
            Assert.IsNotNull(unnamed.transform);
            Assert.AreSame(unnamed, unnamed.transform.gameObject, "the constructed object is the wrapper");
            Assert.AreSame(unnamed, unnamed.gameObject);
            Assert.AreSame(unnamed.transform, unnamed.transform.transform);
            var withTypes = new GameObject("typed", typeof(Transform));
            Assert.AreEqual(1, withTypes.GetComponents(typeof(Component)).Length, "a second Transform is refused");
            Object.DestroyImmediate(unnamed);
            Object.DestroyImmediate(withTypes);
        }

        [Test]
        public void ComponentLookupByTypeExactForTransformAndByDerivationOtherwise()
        {
            Assert.AreSame(root.transform, root.GetComponent(typeof(Transform)));
            Assert.AreSame(root.transform, root.GetComponent<Transform>());
            Assert.AreSame(root.transform, root.GetComponent(typeof(Component)), "Component finds its derived classes");
            Assert.AreSame(root.transform, root.GetComponent("Transform"));
            Assert.AreSame(root.transform, root.transform.GetComponent(typeof(Transform)));
            Assert.IsNull(root.GetComponent(typeof(Behaviour)));
            Assert.IsNull(root.GetComponent<Behaviour>());
            Assert.IsNull(root.GetComponent("NoSuchComponent"));
            Assert.IsNull(root.GetComponent(typeof(string)));

            Component[] components = root.GetComponents(typeof(Component));
            Assert.AreEqual(typeof(Component[]), components.GetType());
            Assert.AreEqual(1, components.Length);
            Transform[] typed = root.GetComponents<Transform>();
            Assert.AreEqual(typeof(Transform[]), typed.GetType());
            Assert.AreEqual(0, root.transform.GetComponents(typeof(Behaviour)).Length, "an empty array, never null");
        }

        [Test]
        public void ChildSearchesGoDepthFirstAndSkipInactiveObjectsUnlessAsked()
        {
            GameObject a = Child("a", root);
            GameObject a1 = Child("a1", a);
            GameObject b = Child("b", root);
            b.SetActive(false);
            Child("b1", b);

            Transform[] active = root.GetComponentsInChildren<Transform>();
            CollectionAssert.AreEqual(new[] { "scene root", "a", "a1" }, Array.ConvertAll(active, t => t.name));
            Transform[] all = root.transform.GetComponentsInChildren<Transform>(true);
            CollectionAssert.AreEqual(new[] { "scene root", "a", "a1", "b", "b1" }, Array.ConvertAll(all, t => t.name));
            Assert.AreEqual(5, root.GetComponentsInChildren(typeof(Component), true).Length);

            // The object itself first: an inactive object's own components are skipped and its
            // children, inactive with it, give nothing either.
            Assert.AreSame(root.transform, root.GetComponentInChildren<Transform>());
            Assert.AreSame(a.transform, a.GetComponentInChildren(typeof(Transform)));
            Assert.IsNull(b.GetComponentInChildren(typeof(Transform)));
            Assert.AreSame(a1.transform, a1.transform.GetComponentInChildren<Transform>());
        }

        [Test]
        public void SetActiveAndActiveAreOneOperation()
        {
            GameObject child = Child("child", root);
            foreach (bool useProperty in new[] { false, true })
            {
                if (useProperty)
                    root.active = false;
                else
                    root.SetActive(false);
                Assert.IsFalse(root.activeSelf, "property: " + useProperty);
                Assert.IsFalse(root.active);
                Assert.IsTrue(child.activeSelf);
                Assert.IsFalse(child.activeInHierarchy);
                root.SetActive(true);
                Assert.IsTrue(child.activeInHierarchy);
            }
            root.SetActiveRecursively(false);
            Assert.IsFalse(child.activeSelf, "recursively sets every own flag");
            root.SetActiveRecursively(true);
            Assert.IsTrue(child.activeSelf);
        }

        [Test]
        public void StaticFlagNeverSticksInThePlayer()
        {
            root.isStatic = true;
            Assert.IsFalse(root.isStatic);
            Assert.IsFalse(root.isStaticBatchable);
        }

        [Test]
        public void LayerOutsideTheRangeIsRefusedByTheEngine()
        {
            root.layer = 9;
            Assert.AreEqual(9, root.layer);
            Native.WatchLog();
            try
            {
                root.layer = 32;
                Assert.AreEqual(1, Native.WatchedLogCount());
                StringAssert.StartsWith("A game object can only be in one layer", Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
            Assert.AreEqual(9, root.layer);
        }

        [Test]
        public void TagsAreReadComparedAndSearchedByName()
        {
            Assert.AreEqual("Untagged", root.tag);
            Assert.AreEqual("Untagged", root.transform.tag);
            root.tag = "Player";
            Assert.AreEqual("Player", root.tag);
            Assert.IsTrue(root.CompareTag("Player"));
            Assert.IsTrue(root.transform.CompareTag("Player"));
            Assert.IsFalse(root.CompareTag("Finish"));
            Assert.AreSame(root, GameObject.FindWithTag("Player"));
            Assert.AreSame(root, GameObject.FindGameObjectWithTag("Player"));
            GameObject[] players = GameObject.FindGameObjectsWithTag("Player");
            Assert.AreEqual(1, players.Length);
            Assert.AreSame(root, players[0]);

            root.SetActive(false);
            Assert.IsNull(GameObject.FindWithTag("Player"), "only active objects are found");
            GameObject[] none = GameObject.FindGameObjectsWithTag("Player");
            Assert.AreEqual(typeof(GameObject[]), none.GetType());
            Assert.AreEqual(0, none.Length);
        }

        [Test]
        public void UndefinedTagsRaiseTheEngineExceptionWithTheTagName()
        {
            var destroyed = new GameObject("destroyed");
            Object.DestroyImmediate(destroyed);
            var cases = new[]
            {
                new { name = "set tag", call = (TestDelegate)(() => root.tag = "Nope") },
                new { name = "GameObject.CompareTag", call = (TestDelegate)(() => root.CompareTag("Nope")) },
                new { name = "Component.CompareTag", call = (TestDelegate)(() => root.transform.CompareTag("Nope")) },
                new { name = "FindWithTag", call = (TestDelegate)(() => GameObject.FindWithTag("Nope")) },
                new { name = "FindGameObjectsWithTag", call = (TestDelegate)(() => GameObject.FindGameObjectsWithTag("Nope")) },
                new { name = "CompareTag on a destroyed object", call = (TestDelegate)(() => destroyed.CompareTag("Nope")) },
            };
            foreach (var c in cases)
            {
                var error = Assert.Throws<MirelException>(c.call, c.name);
                Assert.AreEqual("Tag: Nope is not defined!", error.Message, c.name);
            }
            Assert.AreEqual("Untagged", root.tag, "a refused tag leaves the old one");
            var dead = Assert.Throws<NullReferenceException>(() => destroyed.CompareTag("Player"));
            Assert.AreEqual("", dead.Message, "a defined tag reaches the destroyed object");
        }

        [Test]
        public void FindByNameOrPathSeesOnlyActiveObjects()
        {
            GameObject child = Child("find child", root);
            Assert.AreSame(root, GameObject.Find("scene root"));
            Assert.AreSame(child, GameObject.Find("scene root/find child"));
            Assert.AreSame(child, GameObject.Find("/scene root/find child"));
            Assert.IsNull(GameObject.Find("/find child"), "a leading slash only finds roots");
            child.SetActive(false);
            Assert.IsNull(GameObject.Find("find child"));
            Assert.IsNull(GameObject.Find(null));
        }

        [Test]
        public void AddComponentOfAnUnknownOrDuplicateClassAnswersNullAndLogsTheReason()
        {
            Native.WatchLog();
            try
            {
                Assert.IsNull(root.AddComponent("NoSuchComponent"));
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual("Can't add component because class 'NoSuchComponent' doesn't exist!", Native.WatchedLogMessage());
                Assert.AreEqual(4, Native.WatchedLogMode());
                Assert.IsNull(root.AddComponent<Transform>(), "one Transform per game object");
                Assert.AreEqual(2, Native.WatchedLogCount());
            }
            finally
            {
                Native.UnwatchLog();
            }
            Assert.AreEqual(1, root.GetComponents(typeof(Component)).Length);
        }

        [Test]
        public void StopAnimationOnlyLogsWhateverTheObject()
        {
            var destroyed = new GameObject("destroyed");
            Object.DestroyImmediate(destroyed);
            Native.WatchLog();
            try
            {
                destroyed.StopAnimation();
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", Native.WatchedLogMessage());
                Assert.AreEqual(1, Native.WatchedLogMode());
            }
            finally
            {
                Native.UnwatchLog();
            }
        }

        [Test]
        public void InstanceMembersOfADestroyedObjectRaiseAnEmptyNullReference()
        {
            var gameObject = new GameObject("doomed");
            Transform transform = gameObject.transform;
            Object.DestroyImmediate(gameObject);
            var calls = new[]
            {
                new { name = "transform", call = (TestDelegate)(() => { var t = gameObject.transform; }) },
                new { name = "GetComponent", call = (TestDelegate)(() => gameObject.GetComponent(typeof(Transform))) },
                new { name = "GetComponents", call = (TestDelegate)(() => gameObject.GetComponents(typeof(Transform))) },
                new { name = "AddComponent", call = (TestDelegate)(() => gameObject.AddComponent("Transform")) },
                new { name = "SetActive", call = (TestDelegate)(() => gameObject.SetActive(true)) },
                new { name = "layer", call = (TestDelegate)(() => { int l = gameObject.layer; }) },
                new { name = "tag", call = (TestDelegate)(() => { string t = gameObject.tag; }) },
                new { name = "SendMessage", call = (TestDelegate)(() => gameObject.SendMessage("Anything")) },
                new { name = "Component.gameObject", call = (TestDelegate)(() => { var g = transform.gameObject; }) },
                new { name = "Component.tag", call = (TestDelegate)(() => { string t = transform.tag; }) },
                new { name = "Component.SendMessage", call = (TestDelegate)(() => transform.SendMessage("Anything", null)) },
                new { name = "Transform.position", call = (TestDelegate)(() => { var p = transform.position; }) },
            };
            foreach (var c in calls)
            {
                var error = Assert.Throws<NullReferenceException>(c.call, c.name);
                Assert.AreEqual("", error.Message, c.name);
            }
        }

        [Test]
        public void MessagesToAnObjectWithoutScriptsReachNobodyAndRaiseNothing()
        {
            GameObject child = Child("listener", root);
            Native.WatchLog();
            try
            {
                root.SendMessage("OnHit");
                root.BroadcastMessage("OnHit", 3, MessageOptions.DontRequireReceiver);
                child.SendMessageUpwards("OnHit", MessageOptions.RequireReceiver);
                child.transform.SendMessage("OnHit", "text");
                Assert.AreEqual(0, Native.WatchedLogCount(), "a message nobody receives is dropped without a log");
            }
            finally
            {
                Native.UnwatchLog();
            }
        }
    }
}
