using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // Receives animation events; every call is recorded with the argument it got.
    public class EventReceiver : MonoBehaviour
    {
        public readonly List<string> calls = new List<string>();
        public readonly List<object> arguments = new List<object>();
        public AnimationEvent keptEvent;
        public bool eventLiveDuringCall;

        void Record(string name, object argument)
        {
            calls.Add(name);
            arguments.Add(argument);
        }

        void NoArgument() { Record("NoArgument", null); }
        void TakesFloat(float value) { Record("TakesFloat", value); }
        void TakesInt(int value) { Record("TakesInt", value); }
        void TakesString(string value) { Record("TakesString", value); }
        void TakesEnum(WrapMode value) { Record("TakesEnum", value); }
        void TakesObject(Object value) { Record("TakesObject", value); }
        void TakesGameObject(GameObject value) { Record("TakesGameObject", value); }
        void TakesEvent(AnimationEvent value)
        {
            Record("TakesEvent", value);
            keptEvent = value;
            eventLiveDuringCall = AnimationEventTests.NativeRecord(value) != IntPtr.Zero;
        }
        void TakesTwo(int first, int second) { Record("TakesTwo", first); }
        void TakesArray(int[] values) { Record("TakesArray", values); }
        void TakesDouble(double value) { Record("TakesDouble", value); }
        void Throws() { Record("Throws", null); throw new InvalidOperationException("from the handler"); }
    }

    // A second receiver class, to show that other behaviours are still called after one fails.
    public class OtherEventReceiver : MonoBehaviour
    {
        public readonly List<string> calls = new List<string>();
        void TakesTwo() { calls.Add("TakesTwo"); }
        void Throws() { calls.Add("Throws"); }
        void Ordered(int value) { calls.Add("Ordered " + value); }
    }

    // Animation events dispatched to real scripts: the argument each method signature receives,
    // the error an unsuitable signature logs, and the order a clip fires events added at equal times.
    [TestFixture]
    public class AnimationEventTests
    {
        const string kUnsuitable = "Failed to call AnimationEvent {0} of class {1}.\nThe function must have either 0 or 1 " +
                                   "parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.";

        readonly List<Object> created = new List<Object>();

        [TearDown]
        public void DestroyCreated()
        {
            foreach (Object target in created)
                if (target != null)
                    Object.DestroyImmediate(target);
            created.Clear();
        }

        internal static IntPtr NativeRecord(AnimationEvent e)
        {
            return (IntPtr)typeof(AnimationEvent).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(e);
        }

        Animation AnimatedObject(string name)
        {
            var gameObject = new GameObject(name);
            created.Add(gameObject);
            return gameObject.AddComponent<Animation>();
        }

        [Test]
        public void EachSignatureReceivesItsArgumentOrLogsTheError()
        {
            Animation animation = AnimatedObject("receiver");
            EventReceiver receiver = animation.gameObject.AddComponent<EventReceiver>();
            var target = new GameObject("target");
            created.Add(target);

            // Method, the object reference of the event, the argument expected (null: the method is
            // not called and the error is logged).
            var rows = new[]
            {
                new { method = "NoArgument", reference = (Object)null, expected = (object)"called", logs = false },
                new { method = "TakesFloat", reference = (Object)null, expected = (object)2.5f, logs = false },
                new { method = "TakesInt", reference = (Object)null, expected = (object)4, logs = false },
                new { method = "TakesString", reference = (Object)null, expected = (object)"left foot", logs = false },
                new { method = "TakesEnum", reference = (Object)null, expected = (object)WrapMode.PingPong, logs = false },
                new { method = "TakesObject", reference = (Object)target, expected = (object)target, logs = false },
                new { method = "TakesObject", reference = (Object)null, expected = (object)"null", logs = false },
                new { method = "TakesGameObject", reference = (Object)target, expected = (object)target, logs = false },
                new { method = "TakesTwo", reference = (Object)null, expected = (object)null, logs = true },
                new { method = "TakesArray", reference = (Object)null, expected = (object)null, logs = true },
                new { method = "TakesDouble", reference = (Object)null, expected = (object)null, logs = true },
            };
            foreach (var row in rows)
            {
                receiver.calls.Clear();
                receiver.arguments.Clear();
                Native.WatchLog();
                bool fired;
                try
                {
                    fired = Native.FireAnimationEvent(animation, row.method, 2.5f, 4, "left foot", row.reference);
                }
                finally
                {
                    Native.UnwatchLog();
                }
                Assert.IsTrue(fired, row.method);
                if (row.logs)
                {
                    CollectionAssert.IsEmpty(receiver.calls, row.method + " is not called");
                    Assert.AreEqual(1, Native.WatchedLogCount(), row.method);
                    Assert.AreEqual(string.Format(kUnsuitable, row.method, "EventReceiver"), Native.WatchedLogMessage());
                    Assert.AreEqual(1, Native.WatchedLogMode() & 1, row.method + " logs an error");
                    Assert.AreEqual(receiver.GetInstanceID(), Native.WatchedLogInstanceID(), row.method);
                    continue;
                }
                Assert.AreEqual(0, Native.WatchedLogCount(), row.method + " logs nothing");
                CollectionAssert.AreEqual(new[] { row.method }, receiver.calls);
                object received = receiver.arguments[0];
                if ((row.expected as string) == "called")
                    Assert.IsNull(received, row.method);
                else if ((row.expected as string) == "null")
                    Assert.IsNull(received, row.method + " with an empty reference");
                else
                    Assert.AreEqual(row.expected, received, row.method);
            }
        }

        [Test]
        public void AReceivedEventIsDetachedAfterTheCall()
        {
            Animation animation = AnimatedObject("receiver");
            EventReceiver receiver = animation.gameObject.AddComponent<EventReceiver>();
            Assert.IsTrue(Native.FireAnimationEvent(animation, "TakesEvent", 0, 0, "", null));
            Assert.IsNotNull(receiver.keptEvent);
            Assert.IsTrue(receiver.eventLiveDuringCall, "the handler sees the clip's record");
            Assert.AreEqual(IntPtr.Zero, NativeRecord(receiver.keptEvent), "kept after the call, it refers to nothing");
            var clip = new AnimationClip();
            created.Add(clip);
            Assert.Throws<NullReferenceException>(() => clip.AddEvent(receiver.keptEvent));
            Assert.Throws<NullReferenceException>(() => clip.AddEvent(null));
        }

        [Test]
        public void EveryBehaviourIsCalledInComponentOrderAndAFailureSkipsOnlyItsOwn()
        {
            Animation animation = AnimatedObject("receivers");
            EventReceiver first = animation.gameObject.AddComponent<EventReceiver>();
            OtherEventReceiver second = animation.gameObject.AddComponent<OtherEventReceiver>();

            Native.WatchLog();
            try
            {
                Assert.IsTrue(Native.FireAnimationEvent(animation, "TakesTwo", 0, 0, "", null));
                Assert.AreEqual(1, Native.WatchedLogCount(), "one error, from the first receiver");
                CollectionAssert.IsEmpty(first.calls);
                CollectionAssert.AreEqual(new[] { "TakesTwo" }, second.calls);

                // The first handler's exception is logged and the walk goes on to the second.
                Native.WatchConsole();
                bool fired = Native.FireAnimationEvent(animation, "Throws", 0, 0, "", null);
                string console = Native.UnwatchConsole();
                Assert.IsTrue(fired);
                CollectionAssert.AreEqual(new[] { "Throws" }, first.calls);
                CollectionAssert.AreEqual(new[] { "TakesTwo", "Throws" }, second.calls);
                StringAssert.Contains("InvalidOperationException: from the handler", console);

                // A method neither has is skipped silently.
                int entries = Native.WatchedLogCount();
                Assert.IsTrue(Native.FireAnimationEvent(animation, "Missing", 0, 0, "", null));
                Assert.AreEqual(entries, Native.WatchedLogCount());

                // An inactive GameObject receives nothing.
                animation.gameObject.SetActive(false);
                Assert.IsFalse(Native.FireAnimationEvent(animation, "NoArgument", 0, 0, "", null));
                animation.gameObject.SetActive(true);
                CollectionAssert.AreEqual(new[] { "Throws" }, first.calls);
            }
            finally
            {
                Native.UnwatchLog();
            }
        }

        [Test]
        public void APlayingStateFiresEventsAddedAtEqualTimesNewestFirst()
        {
            Animation animation = AnimatedObject("ordered");
            OtherEventReceiver receiver = animation.gameObject.AddComponent<OtherEventReceiver>();
            var clip = new AnimationClip();
            created.Add(clip);
            clip.name = "Steps";
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 2, 1));
            Native.AddClipEvent(clip, 1.0f, "Ordered", 1);
            Native.AddClipEvent(clip, 1.0f, "Ordered", 2);
            Native.AddClipEvent(clip, 0.5f, "Ordered", 3);
            animation.AddClip(clip, "Steps");
            animation.Play("Steps");
            Native.UpdateAnimation(animation, 1.5);
            CollectionAssert.AreEqual(new[] { "Ordered 3", "Ordered 2", "Ordered 1" }, receiver.calls);
        }
    }
}
