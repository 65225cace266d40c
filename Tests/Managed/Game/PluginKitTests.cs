using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Threading;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

// A manager as the plug-ins write them: receivers named like the native half's messages, static
// events whose accessors lock on the class.
public class KitTestManager : PluginManagerBase
{
    static Action<string> s_TextArrived;
    static Action s_NothingArrived;

    public static KitTestManager LastReceiver;

    public static event Action<string> TextArrived
    {
        add { lock (typeof(KitTestManager)) s_TextArrived += value; }
        remove { lock (typeof(KitTestManager)) s_TextArrived -= value; }
    }

    public static event Action NothingArrived
    {
        add { lock (typeof(KitTestManager)) s_NothingArrived += value; }
        remove { lock (typeof(KitTestManager)) s_NothingArrived -= value; }
    }

    public static int TextHandlers
    {
        get { lock (typeof(KitTestManager)) return s_TextArrived == null ? 0 : s_TextArrived.GetInvocationList().Length; }
    }

    public static void ClearEvents()
    {
        lock (typeof(KitTestManager))
        {
            s_TextArrived = null;
            s_NothingArrived = null;
        }
    }

    public void didSendText(string text)
    {
        LastReceiver = this;
        Action<string> handler = s_TextArrived;
        if (handler != null)
            handler(text);
    }

    public void didSendNothing(string ignored)
    {
        LastReceiver = this;
        Action handler = s_NothingArrived;
        if (handler != null)
            handler();
    }
}

// A manager that makes itself below the kit's host object.
public class KitSelfMadeManager : PluginManagerBase {}

namespace MirelGameTests
{
    class PlainRecord
    {
        [HashtableField("id")] public int Id = 7;
        [HashtableField("name")] string name = "n";
        public string NotStored = "x";
        public string Name { get { return name; } }
    }

    class DerivedRecord : PlainRecord
    {
        [HashtableField("child", typeof(PlainRecord))] public PlainRecord Child = new PlainRecord();
        [HashtableField("items", typeof(PlainRecord), true)] public List<PlainRecord> Items = new List<PlainRecord> { new PlainRecord(), null };
        [HashtableField("plain", null, true)] public int[] Plain = { 1, 2, 3 };
        [HashtableField("none", null, true)] public int[] None = null;
    }

    [TestFixture]
    public class PluginKitTests
    {
        readonly List<Object> created = new List<Object>();

        GameObject Make(string name)
        {
            var made = new GameObject(name);
            created.Add(made);
            return made;
        }

        static void DestroyAll(Type type)
        {
            foreach (Object found in Object.FindObjectsOfType(type))
                Object.DestroyImmediate(((Component)found).gameObject);
        }

        static void ForgetHost()
        {
            typeof(PluginManagerBase).GetField("s_HostObject", BindingFlags.Static | BindingFlags.NonPublic).SetValue(null, null);
        }

        [SetUp]
        public void Clean()
        {
            KitTestManager.ClearEvents();
            KitTestManager.LastReceiver = null;
        }

        [TearDown]
        public void DestroyCreated()
        {
            Frames.UnwatchLog();
            foreach (Object made in created)
                if (made != null)
                    Object.DestroyImmediate(made);
            created.Clear();
            KitTestManager.ClearEvents();
        }

        [Test]
        public void ReceiversPassTextsAsTheyCameAndDropThemForEventsWithoutPayload()
        {
            GameObject holder = Make("SomeOtherName");
            holder.AddComponent(typeof(KitTestManager));
            Assert.AreEqual("KitTestManager", holder.name, "Awake renames the object after the class");

            var texts = new List<string>();
            int bare = 0;
            KitTestManager.TextArrived += texts.Add;
            KitTestManager.NothingArrived += () => ++bare;
            GameObject.Find("KitTestManager").SendMessage("didSendText", "");
            GameObject.Find("KitTestManager").SendMessage("didSendText", "{\"a\": 1}");
            GameObject.Find("KitTestManager").SendMessage("didSendNothing", "dropped");
            CollectionAssert.AreEqual(new[] { "", "{\"a\": 1}" }, texts);
            Assert.AreEqual(1, bare);

            // No subscriber: nothing happens.
            KitTestManager.ClearEvents();
            Assert.DoesNotThrow(() => holder.GetComponent<KitTestManager>().didSendText("x"));
        }

        [Test]
        public void TwoManagersOfOneClassBothTakeTheNameAndTheFirstFoundReceives()
        {
            GameObject first = Make("A");
            GameObject second = Make("B");
            first.AddComponent(typeof(KitTestManager));
            second.AddComponent(typeof(KitTestManager));
            Assert.AreEqual("KitTestManager", first.name);
            Assert.AreEqual("KitTestManager", second.name);

            int calls = 0;
            KitTestManager.TextArrived += text => ++calls;
            GameObject found = GameObject.Find("KitTestManager");
            found.SendMessage("didSendText", "t");
            Assert.AreEqual(1, calls);
            Assert.AreSame(found.GetComponent<KitTestManager>(), KitTestManager.LastReceiver);
        }

        [Test]
        public void ASubscribersExceptionLeavesTheReceiverAndLaterSubscribersAreSkipped()
        {
            GameObject holder = Make("M");
            var manager = (KitTestManager)holder.AddComponent(typeof(KitTestManager));
            int later = 0;
            KitTestManager.TextArrived += text => { throw new InvalidOperationException("subscriber failed"); };
            KitTestManager.TextArrived += text => ++later;
            var thrown = Assert.Throws<InvalidOperationException>(() => manager.didSendText("x"));
            Assert.AreEqual("subscriber failed", thrown.Message);
            Assert.AreEqual(0, later);
        }

        [Test]
        public void InitializeMakesOneManagerBelowOneHostAndAFailureIsOneWarning()
        {
            DestroyAll(typeof(KitSelfMadeManager));
            PluginManagerBase.Initialize(typeof(KitSelfMadeManager));
            PluginManagerBase.Initialize(typeof(KitSelfMadeManager));
            Object[] managers = Object.FindObjectsOfType(typeof(KitSelfMadeManager));
            Assert.AreEqual(1, managers.Length);
            var manager = (KitSelfMadeManager)managers[0];
            GameObject host = PluginManagerBase.GetHostObject();
            Assert.AreEqual(PluginManagerBase.HostName, host.name);
            Assert.AreEqual(9, PluginManagerBase.HostName.Length);
            Assert.AreEqual(10, PluginManagerBase.HostLookup.Length);
            Assert.AreEqual(host.transform, manager.transform.parent);
            Assert.AreEqual("KitSelfMadeManager", manager.gameObject.name);

            Frames.WatchLog();
            PluginManagerBase.Initialize(null);
            Assert.AreEqual(1, Frames.WatchedWarnings());
            Assert.AreEqual(0, Frames.WatchedErrors());
            StringAssert.Contains(PluginManagerBase.InitializeWarningPrefix, Frames.WatchedMessages());
            Frames.UnwatchLog();
            DestroyAll(typeof(KitSelfMadeManager));
        }

        [Test]
        public void ADestroyedHostIsMadeAgainAndALostReferenceFindsTheHostByItsPath()
        {
            GameObject host = PluginManagerBase.GetHostObject();
            Assert.AreSame(host, PluginManagerBase.GetHostObject());
            Object.DestroyImmediate(host);
            GameObject again = PluginManagerBase.GetHostObject();
            Assert.IsTrue(again != null);
            Assert.AreEqual(PluginManagerBase.HostName, again.name);

            ForgetHost();
            Assert.AreSame(again, PluginManagerBase.GetHostObject(), "the path lookup finds the object made under the name");
            Assert.AreEqual(1, CountNamed(PluginManagerBase.HostName));
        }

        static int CountNamed(string name)
        {
            int count = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                if (found.name == name)
                    ++count;
            return count;
        }

        [Test]
        public void TheMainThreadQueueRunsASnapshotAndStaysOnAfterAnEmptyFrame()
        {
            PluginManagerBase.EnsureMainThreadQueue();
            MainThreadQueue queue = PluginManagerBase.MainThreadQueue;
            Assert.IsTrue(queue != null);
            var ran = new List<string>();

            queue.Enqueue(() => { ran.Add("first"); queue.Enqueue(() => ran.Add("enqueued by first")); });
            queue.Enqueue(() => { throw new InvalidOperationException("one action fails"); });
            queue.Enqueue(() => ran.Add("after the failing one"));
            Frames.WatchLog();
            Frames.Run(1, 0.02);
            Assert.AreEqual(1, Frames.WatchedErrors());
            Frames.UnwatchLog();
            CollectionAssert.AreEqual(new[] { "first", "after the failing one" }, ran);
            Frames.Run(1, 0.02);
            CollectionAssert.AreEqual(new[] { "first", "after the failing one", "enqueued by first" }, ran);

            // An action that waits for a thread which enqueues ends (the lock is not held while it runs).
            queue.Enqueue(() => {
                var worker = new Thread(() => queue.Enqueue(() => ran.Add("from the worker")));
                worker.Start();
                ran.Add(worker.Join(5000) ? "joined" : "stuck");
            });
            Frames.Run(1, 0.02);
            Frames.Run(3, 0.02); // quiet frames
            Assert.IsTrue(queue.enabled);
            queue.Enqueue(() => ran.Add("after quiet frames"));
            Frames.Run(1, 0.02);
            CollectionAssert.AreEqual(new[] { "first", "after the failing one", "enqueued by first", "joined",
                                              "from the worker", "after quiet frames" }, ran);
        }

        [Test]
        public void EventAccessorsLoseNoHandlerWithEightThreads()
        {
            // Each add copies the whole handler list, so the work grows with the square of the
            // handlers: 4000 keep eight threads racing without taking minutes under the sanitizer.
            const int threads = 8, perThread = 500;
            var workers = new List<Thread>();
            for (int t = 0; t < threads; ++t)
            {
                workers.Add(new Thread(() => {
                    var mine = new List<Action<string>>();
                    for (int i = 0; i < perThread; ++i)
                    {
                        Action<string> handler = text => {};
                        mine.Add(handler);
                        KitTestManager.TextArrived += handler;
                    }
                    for (int i = 0; i < perThread; i += 2)
                        KitTestManager.TextArrived -= mine[i];
                }));
            }
            foreach (Thread worker in workers)
                worker.Start();
            foreach (Thread worker in workers)
                Assert.IsTrue(worker.Join(30000));
            Assert.AreEqual(threads * perThread / 2, KitTestManager.TextHandlers);
        }

        [Test]
        public void ObjectsBecomeTablesOfTheirAttributedFields()
        {
            Assert.AreEqual(0, HashtableFieldAttribute.ObjectToHashtable("a text").Count);
            Assert.AreEqual(0, HashtableFieldAttribute.ObjectToHashtable(new object()).Count);
            Assert.AreEqual(0, HashtableFieldAttribute.ObjectToHashtable(null).Count);

            Hashtable own = HashtableFieldAttribute.ObjectToHashtable(new PlainRecord());
            CollectionAssert.AreEquivalent(new[] { "id", "name" }, own.Keys, "public and private fields");
            Assert.AreEqual("n", own["name"]);
            // The fields of the object's type: a base class's private field is not one of them.
            Hashtable table = HashtableFieldAttribute.ObjectToHashtable(new DerivedRecord());
            CollectionAssert.AreEquivalent(new[] { "id", "child", "items", "plain", "none" }, table.Keys);
            Assert.AreEqual(7, table["id"]);
            Assert.AreEqual(7, ((Hashtable)table["child"])["id"]);
            var items = (ArrayList)table["items"];
            Assert.AreEqual(2, items.Count);
            Assert.AreEqual("n", ((Hashtable)items[0])["name"]);
            Assert.AreEqual(0, ((Hashtable)items[1]).Count);
            var plain = (ArrayList)table["plain"];
            Assert.AreEqual(3, plain.Count);
            foreach (object element in plain)
                Assert.AreEqual(0, ((Hashtable)element).Count, "plain values have no attributed fields");
            Assert.AreEqual(0, ((ArrayList)table["none"]).Count);
            Assert.AreEqual("{\"id\":7}", JsonTable.Encode(new Hashtable { { "id", table["id"] } }));
        }
    }
}
