using System;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    public interface IHitTarget
    {
    }

    // A script component that records the messages it receives in one shared log.
    public class HitReceiver : MonoBehaviour, IHitTarget
    {
        public static string Log = "";

        void OnHit(object value)
        {
            Log += name + ":" + (value == null ? "null" : value.ToString()) + ";";
        }

        void OnPing()
        {
            Log += name + ":ping;";
        }

        void OnHitThenDestroy()
        {
            Log += name + ":destroying;";
            Object.DestroyImmediate(gameObject);
        }
    }

    public class OtherScript : MonoBehaviour
    {
    }

    // Detaches its parent's children while the parent's hierarchy is being deactivated, which the
    // engine refuses child by child.
    public class DetachParentOnDisable : MonoBehaviour
    {
        public static int Calls;

        void OnDisable()
        {
            ++Calls;
            if (transform.parent != null)
                transform.parent.DetachChildren();
        }
    }

    // Script components seen through the object bindings: added and found by their managed type
    // (an interface too), by name and by type search, destroyed, and reached by the messages.
    [TestFixture]
    public class ScriptComponentBindingTests
    {
        GameObject root;

        [SetUp]
        public void CreateRoot()
        {
            HitReceiver.Log = "";
            root = new GameObject("root");
        }

        [TearDown]
        public void DestroyRoot()
        {
            Object.DestroyImmediate(root);
        }

        GameObject ChildWithReceiver(string name, GameObject parent)
        {
            var child = new GameObject(name);
            child.transform.parent = parent.transform;
            child.AddComponent<HitReceiver>();
            return child;
        }

        [Test]
        public void AddedScriptIsFoundByItsClassItsInterfaceItsNameAndItsBase()
        {
            HitReceiver receiver = root.AddComponent<HitReceiver>();
            Assert.IsNotNull(receiver);
            Assert.AreSame(root, receiver.gameObject);
            Assert.AreSame(receiver, root.GetComponent(typeof(HitReceiver)));
            Assert.AreSame(receiver, root.GetComponent<HitReceiver>());
            Assert.AreSame(receiver, root.GetComponent(typeof(IHitTarget)), "an interface finds the script implementing it");
            Assert.AreSame(receiver, root.GetComponent<IHitTarget>());
            Assert.AreSame(receiver, root.GetComponent("HitReceiver"));
            Assert.AreSame(receiver, root.GetComponent(typeof(MonoBehaviour)));
            Assert.AreSame(receiver, receiver.transform.GetComponent<HitReceiver>());
            Assert.IsNull(root.GetComponent(typeof(OtherScript)));
            Assert.IsNull(root.GetComponent("OtherScript"));

            OtherScript other = (OtherScript)root.AddComponent(typeof(OtherScript));
            Assert.IsNotNull(other);
            HitReceiver[] receivers = root.GetComponents<HitReceiver>();
            Assert.AreEqual(typeof(HitReceiver[]), receivers.GetType());
            Assert.AreEqual(1, receivers.Length);
            Assert.AreEqual(2, root.GetComponents(typeof(MonoBehaviour)).Length);
            Assert.AreEqual(3, root.GetComponents(typeof(Component)).Length);
            Assert.AreEqual("root (MirelTests.HitReceiver)", receiver.ToString());
            GameObject child = ChildWithReceiver("child", root);
            IHitTarget[] targets = root.GetComponentsInChildren<IHitTarget>();
            Assert.AreEqual(2, targets.Length, "an interface as the element type of a child search");
            Assert.AreSame(child.GetComponent<HitReceiver>(), targets[1]);
        }

        [Test]
        public void FindObjectsOfTypeTellsScriptClassesApart()
        {
            HitReceiver receiver = root.AddComponent<HitReceiver>();
            OtherScript other = root.AddComponent<OtherScript>();
            Object[] receivers = Object.FindObjectsOfType(typeof(HitReceiver));
            Assert.AreEqual(typeof(HitReceiver[]), receivers.GetType());
            CollectionAssert.Contains(receivers, receiver);
            CollectionAssert.DoesNotContain(receivers, other);
            Assert.AreSame(other, Object.FindObjectOfType(typeof(OtherScript)));
        }

        [Test]
        public void DestroyedScriptEqualsNullAndAScriptOfAnotherClassIsNoT()
        {
            HitReceiver receiver = root.AddComponent<HitReceiver>();
            Object.DestroyImmediate(receiver);
            Assert.IsTrue(receiver == null);
            Assert.IsNull(root.GetComponent<HitReceiver>());
            Assert.IsNull(root.GetComponent<OtherScript>(), "GetComponent<T> answers null for what is not a T");
        }

        [Test]
        public void DestroyStopsTheScriptAtOnceButLeavesItLiveForTheFrame()
        {
            HitReceiver receiver = root.AddComponent<HitReceiver>();
            Assert.IsTrue(receiver.enabled);
            Object.Destroy(receiver);
            Assert.IsFalse(receiver.enabled, "no script call may reach it before the destruction");
            Assert.IsTrue(receiver != null, "it is destroyed with the frame's delayed calls");
        }

        [Test]
        public void MessagesReachTheScriptsOfTheObjectItsChildrenOrItsAncestors()
        {
            root.AddComponent<HitReceiver>();
            GameObject child = ChildWithReceiver("child", root);
            GameObject grandchild = ChildWithReceiver("grandchild", child);
            var cases = new[]
            {
                new { name = "SendMessage", send = (Action)(() => child.SendMessage("OnHit", 1)), log = "child:1;" },
                new { name = "Component.SendMessage", send = (Action)(() => child.transform.SendMessage("OnHit", "x")), log = "child:x;" },
                new { name = "BroadcastMessage", send = (Action)(() => root.BroadcastMessage("OnHit", 2)),
                      log = "root:2;child:2;grandchild:2;" },
                new { name = "SendMessageUpwards", send = (Action)(() => grandchild.SendMessageUpwards("OnPing")),
                      log = "grandchild:ping;child:ping;root:ping;" },
                new { name = "a null value", send = (Action)(() => child.SendMessage("OnHit", null)), log = "" },
                new { name = "Component.BroadcastMessage", send = (Action)(() => child.transform.BroadcastMessage("OnHit", 3)),
                      log = "child:3;grandchild:3;" },
                new { name = "Component.SendMessageUpwards", send = (Action)(() => child.transform.SendMessageUpwards("OnHit", 4)),
                      log = "child:4;root:4;" },
                new { name = "no such method", send = (Action)(() => root.BroadcastMessage("Missing", MessageOptions.RequireReceiver)), log = "" },
            };
            foreach (var c in cases)
            {
                HitReceiver.Log = "";
                c.send();
                Assert.AreEqual(c.log, HitReceiver.Log, c.name);
            }
            HitReceiver.Log = "";
            child.SetActive(false);
            root.BroadcastMessage("OnHit", 5);
            Assert.AreEqual("root:5;", HitReceiver.Log, "an inactive object receives nothing");
        }

        [Test]
        public void DetachChildrenThatTheEngineRefusesEndsAndKeepsTheChildren()
        {
            var first = new GameObject("first");
            first.transform.parent = root.transform;
            first.AddComponent<DetachParentOnDisable>();
            var second = new GameObject("second");
            second.transform.parent = root.transform;
            DetachParentOnDisable.Calls = 0;
            Native.WatchLog();
            try
            {
                root.SetActive(false);
                Assert.AreEqual(1, DetachParentOnDisable.Calls);
                Assert.AreEqual("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                                Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
            Assert.AreEqual(2, root.transform.childCount, "every refused child stays where it was");
            Assert.AreSame(root.transform, first.transform.parent);
            Assert.AreSame(root.transform, second.transform.parent);
        }

        [Test]
        public void AReceiverThatDestroysItsObjectEndsTheDelivery()
        {
            root.AddComponent<HitReceiver>();
            root.AddComponent<HitReceiver>();
            GameObject doomed = root;
            doomed.SendMessage("OnHitThenDestroy");
            Assert.AreEqual("root:destroying;", HitReceiver.Log);
            Assert.IsTrue(doomed == null);
        }
    }
}
