using System;
using System.Collections.Generic;
using System.Globalization;
using LitJson;
using MirelEngine;
using NUnit.Framework;
using PromoNest;
using Object = MirelEngine.Object;
using Binding = PromoNest.PromoNestBinding;

// Stands in for the manager: hands each native event to its request, as the manager does, and
// keeps the cancel confirmations.
public class PromoNestTestReceiver : MonoBehaviour
{
    public static readonly List<string> Received = new List<string>();

    public void HandleNativeEvent(string text)
    {
        Received.Add("HandleNativeEvent " + text);
        JsonData message = JsonMapper.ToObject(text);
        Binding.IPromoNestRequest request = Binding.GetRequestWithHash((int)message["hash"]);
        if (request != null)
            request.TriggerEvent((string)message["name"], message["data"]);
    }

    public void RequestCancelSuccess(string hash) { Received.Add("RequestCancelSuccess " + hash); }
    public void RequestCancelFailed(string hash) { Received.Add("RequestCancelFailed " + hash); }
}

namespace MirelGameTests
{
    // Every listener call as "Name(hash[,argument])", in order.
    public class RecordingPromoNestListener : IPromoNestListener
    {
        public readonly List<string> Calls = new List<string>();

        void Add(string name, int hash, object argument)
        {
            Calls.Add(name + "(" + hash.ToString(CultureInfo.InvariantCulture) + (argument == null ? "" : "," + argument) + ")");
        }

        public void OnRequestFinished(int hashCode) { Add("OnRequestFinished", hashCode, null); }
        public void OnOpenSucceeded(int hashCode) { Add("OnOpenSucceeded", hashCode, null); }
        public void OnPreloadSucceeded(int hashCode) { Add("OnPreloadSucceeded", hashCode, null); }
        public void OnOpenFailed(int hashCode, Error error) { Add("OnOpenFailed", hashCode, error.code + ":" + error.description); }
        public void OnContentWillShow(int hashCode) { Add("OnContentWillShow", hashCode, null); }
        public void OnContentShown(int hashCode) { Add("OnContentShown", hashCode, null); }
        public void OnBadgeChanged(int hashCode, string badge) { Add("OnBadgeChanged", hashCode, badge); }
        public void OnRewardUnlocked(int hashCode, Reward reward)
        {
            Add("OnRewardUnlocked", hashCode, reward.receipt + ":" + reward.name + ":" + reward.quantity);
        }
        public void OnWidgetClosed() { Calls.Add("OnWidgetClosed()"); }
        public void OnWidgetFailed(int hashCode, Error error) { Add("OnWidgetFailed", hashCode, error.code + ":" + error.description); }
        public void OnContentClosed(int hashCode, DismissType dismissType) { Add("OnContentClosed", hashCode, (int)dismissType); }
        public void OnContentFailed(int hashCode, Error error) { Add("OnContentFailed", hashCode, error.code + ":" + error.description); }
        public void OnMetadataFailed(int hashCode, Error error) { Add("OnMetadataFailed", hashCode, error.code + ":" + error.description); }
    }

    [TestFixture]
    public class PromoNestBindingTests
    {
        const string TestToken = "tok-4f1a-test";
        const string TestSecret = "sec-9b2c-test";
        RecordingPromoNestListener listener;
        readonly List<int> made = new List<int>();

        [SetUp]
        public void Begin()
        {
            listener = new RecordingPromoNestListener();
            Binding.Listener = listener;
            Binding.SetKeys(TestToken, TestSecret);
            Native.TakePromoNestCalls();
            PromoNestTestReceiver.Received.Clear();
            Frames.WatchLog();
        }

        [TearDown]
        public void End()
        {
            Frames.UnwatchLog();
            Native.AnswerEditor(false);
            Binding.Listener = null;
            foreach (int hash in made)
                Binding.ClearRequestWithHash(hash);
            made.Clear();
            GameObject receiver = GameObject.Find(Binding.ManagerName);
            if (receiver != null)
                Object.DestroyImmediate(receiver);
        }

        int Send(int type, string placement, bool flag = false)
        {
            int hash = Binding.SendRequest(type, placement, flag);
            made.Add(hash);
            return hash;
        }

        static string H(int hash) { return hash.ToString(CultureInfo.InvariantCulture); }

        [Test]
        public void AnUnknownTypeCreatesNothingAndEachRequestHasItsOwnIdentityAndEntry()
        {
            int before = Binding.LiveRequestCount;
            Assert.AreEqual(0, Binding.SendRequest(5, "level_end"));
            Assert.AreEqual(0, Binding.SendRequest(-1, "level_end"));
            Assert.AreEqual(before, Binding.LiveRequestCount);
            Assert.AreEqual("", Native.TakePromoNestCalls());

            int first = Send(2, "level_end");
            int second = Send(2, "level_end");
            Assert.AreNotEqual(first, second);
            Assert.AreNotEqual(0, first);
            Assert.AreEqual(before + 2, Binding.LiveRequestCount);
            Assert.AreNotSame(Binding.GetRequestWithHash(first), Binding.GetRequestWithHash(second));
            Assert.AreEqual(first, Binding.GetRequestWithHash(first).HashCode);
            Assert.AreEqual("level_end", Binding.GetRequestWithHash(second).Placement);
            Binding.ClearRequestWithHash(first);
            Assert.IsNull(Binding.GetRequestWithHash(first));
            Assert.IsNotNull(Binding.GetRequestWithHash(second), "clearing one leaves the other");
            Binding.ClearRequestWithHash(first); // again: nothing to remove, nothing thrown
            Assert.IsNull(Binding.GetRequestWithHash(987654321));
        }

        [Test]
        public void AHundredThousandLiveRequestsNeverShareAnIdentity()
        {
            var seen = new HashSet<int>();
            int before = Binding.LiveRequestCount;
            for (int i = 0; i < 100000; ++i)
            {
                var request = new Binding.ContentRequest("p");
                Assert.IsTrue(seen.Add(request.HashCode), "identity repeated");
                made.Add(request.HashCode);
            }
            Assert.AreEqual(before + 100000, Binding.LiveRequestCount, "every request in its own slot");
            Assert.IsFalse(seen.Contains(0));
        }

        [Test]
        public void EachRequestGoesToItsEntryWithTheCredentialsWhichNeverReachTheLog()
        {
            int open = Binding.Open("device-1");
            made.Add(open);
            int openPlain = Binding.Open();
            made.Add(openPlain);
            int metadata = Send(1, "main_menu");
            int content = Send(2, "level_end", true);
            int preload = Send(3, "level_start");
            int widget = Send(4, "ignored");
            Binding.CancelRequest(content);
            string t = "|" + TestToken + "|" + TestSecret + "|";
            Assert.AreEqual("Open|" + H(open) + t + "device-1;Open|" + H(openPlain) + t + ";Metadata|" + H(metadata) + t +
                            "main_menu;Content|" + H(content) + t + "level_end|1;Preload|" + H(preload) + t +
                            "level_start;Content|" + H(widget) + t + Binding.DefaultPlacement + "|0;Cancel|" + H(content),
                            Native.TakePromoNestCalls());
            string log = Frames.WatchedMessages();
            StringAssert.DoesNotContain(TestToken, log);
            StringAssert.DoesNotContain(TestSecret, log);
            Assert.AreEqual(0, listener.Calls.Count, "sending calls no listener operation");
        }

        [Test]
        public void KeysChangeOnlyWhenBothAreGiven()
        {
            foreach (string[] pair in new[] { new[] { "", "s2" }, new[] { "t2", "" }, new[] { null, "s2" }, new[] { "t2", null },
                                              new string[] { null, null } })
            {
                Binding.SetKeys(pair[0], pair[1]);
                Send(3, "p");
                StringAssert.Contains("|" + TestToken + "|" + TestSecret + "|p", Native.TakePromoNestCalls());
            }
            Binding.SetKeys("t2", "s2");
            Send(3, "p");
            StringAssert.Contains("|t2|s2|p", Native.TakePromoNestCalls());
        }

        [Test]
        public void TheOptOutStatusIsTheNativeHalfsOutsideTheEditorAndKeptInTheEditor()
        {
            Binding.OptOutStatus = true;
            Assert.IsTrue(Binding.OptOutStatus);
            Binding.OptOutStatus = false;
            Assert.IsFalse(Binding.OptOutStatus);
            Assert.AreEqual("SetOptOut|1;SetOptOut|0", Native.TakePromoNestCalls());
            Native.AnswerEditor(true);
            Binding.OptOutStatus = true;
            Assert.IsTrue(Binding.OptOutStatus);
            Binding.OptOutStatus = false;
            Assert.IsFalse(Binding.OptOutStatus);
            Assert.AreEqual("", Native.TakePromoNestCalls(), "the editor keeps it itself");
        }

        // Which of a request's six events each event name raises, per class.
        [Test]
        public void TriggerEventRaisesTheClassesOwnEvents()
        {
            string[] names = { "success", "error", "willdisplay", "diddisplay", "dismiss", "reward", "gotcontent", "Success", "other" };
            var cases = new[]
            {
                new { Request = (Binding.IPromoNestRequest)new Binding.OpenRequest(""),
                      Raised = "success:OnSuccess;error:OnError" },
                new { Request = (Binding.IPromoNestRequest)new Binding.MetadataRequest("m"),
                      Raised = "success:OnSuccess;error:OnError;willdisplay:OnWillDisplay;diddisplay:OnDidDisplay" },
                new { Request = (Binding.IPromoNestRequest)new Binding.ContentRequest("c"),
                      Raised = "error:OnError;willdisplay:OnWillDisplay;diddisplay:OnDidDisplay;dismiss:OnDismiss;reward:OnReward" },
                new { Request = (Binding.IPromoNestRequest)new Binding.ContentPreloadRequest("p"),
                      Raised = "error:OnError;gotcontent:OnSuccess" },
            };
            JsonData data = JsonMapper.ToObject("{\"k\":1}");
            foreach (var test in cases)
            {
                made.Add(test.Request.HashCode);
                var raised = new List<string>();
                string current = null;
                Binding.IPromoNestRequest request = test.Request;
                PromoNestRequestDataHandler withData = (r, d) => { Assert.AreSame(request, r); Assert.AreSame(data, d); };
                request.OnSuccess += (r, d) => raised.Add(current + ":OnSuccess");
                request.OnError += (r, d) => raised.Add(current + ":OnError");
                request.OnWillDisplay += r => raised.Add(current + ":OnWillDisplay");
                request.OnDidDisplay += r => raised.Add(current + ":OnDidDisplay");
                request.OnDismiss += (r, d) => raised.Add(current + ":OnDismiss");
                request.OnReward += (r, d) => raised.Add(current + ":OnReward");
                request.OnSuccess += withData;
                request.OnSuccess -= withData;
                foreach (string name in names)
                {
                    current = name;
                    request.TriggerEvent(name, data);
                }
                Assert.AreEqual(test.Raised, string.Join(";", raised.ToArray()), request.GetType().Name);
            }
            // Every handler removed: raising finds the do-nothing one.
            var bare = new Binding.ContentRequest("c");
            made.Add(bare.HashCode);
            PromoNestRequestDataHandler one = (r, d) => Assert.Fail("removed");
            bare.OnDismiss += one;
            bare.OnDismiss -= one;
            bare.TriggerEvent("dismiss", null);
        }

        // The listener calls each request type's events make, with the records read from the data.
        [Test]
        public void EachTypesEventsBecomeItsListenerCalls()
        {
            var cases = new[]
            {
                new { Type = 0, Name = "success", Data = "{}", Calls = "OnRequestFinished(#);OnOpenSucceeded(#)" },
                new { Type = 0, Name = "error", Data = "{\"code\":-3,\"description\":\"no network\"}",
                      Calls = "OnRequestFinished(#);OnOpenFailed(#,-3:no network)" },
                new { Type = 0, Name = "dismiss", Data = "{}", Calls = "" },
                new { Type = 1, Name = "success", Data = "{\"notification\":{\"type\":\"badge\",\"value\":\"7\"}}",
                      Calls = "OnBadgeChanged(#,7)" },
                new { Type = 1, Name = "success", Data = "{\"notification\":{\"type\":\"count\",\"value\":\"7\"}}", Calls = "" },
                new { Type = 1, Name = "success", Data = "{}", Calls = "" },
                new { Type = 1, Name = "success", Data = "{\"notification\":{\"type\":\"badge\",\"value\":7}}",
                      Calls = "OnBadgeChanged(#,)" },
                new { Type = 1, Name = "error", Data = "{\"description\":\"down\"}",
                      Calls = "OnRequestFinished(#);OnMetadataFailed(#,0:down)" },
                new { Type = 1, Name = "willdisplay", Data = "{}", Calls = "OnRequestFinished(#);OnContentWillShow(#)" },
                new { Type = 1, Name = "diddisplay", Data = "{}", Calls = "OnContentShown(#)" },
                new { Type = 2, Name = "error", Data = "{\"code\":\"5\",\"description\":3}",
                      Calls = "OnRequestFinished(#);OnContentFailed(#,0:)" },
                new { Type = 2, Name = "dismiss", Data = "{\"type\":\"PHPublisherNoContentTriggeredDismiss\"}",
                      Calls = "OnContentClosed(#,3)" },
                new { Type = 2, Name = "dismiss", Data = "{\"type\":\"PHPublisherNativeCloseButtonTriggeredDismiss\"}",
                      Calls = "OnContentClosed(#,1)" },
                new { Type = 2, Name = "dismiss", Data = "{\"type\":\"SomethingElse\"}", Calls = "OnContentClosed(#,0)" },
                new { Type = 2, Name = "dismiss", Data = "{\"type\":\"1\"}", Calls = "OnContentClosed(#,0)" },
                new { Type = 2, Name = "dismiss", Data = "{\"type\":\"phpublishernocontenttriggereddismiss\"}",
                      Calls = "OnContentClosed(#,0)" },
                new { Type = 2, Name = "dismiss", Data = "[]", Calls = "OnContentClosed(#,0)" },
                new { Type = 2, Name = "reward", Data = "{\"name\":\"Coins\",\"quantity\":5,\"receipt\":\"r1\"}",
                      Calls = "OnRewardUnlocked(#,r1:Coins:5)" },
                new { Type = 2, Name = "reward", Data = "{\"name\":\"Coins\",\"quantity\":5.5}",
                      Calls = "OnRewardUnlocked(#,:Coins:0)" },
                new { Type = 2, Name = "willdisplay", Data = "{}", Calls = "OnRequestFinished(#);OnContentWillShow(#)" },
                new { Type = 2, Name = "diddisplay", Data = "{}", Calls = "OnContentShown(#)" },
                new { Type = 3, Name = "gotcontent", Data = "{\"placement\":\"p\"}", Calls = "OnRequestFinished(#);OnPreloadSucceeded(#)" },
                new { Type = 3, Name = "error", Data = "{\"code\":2}", Calls = "OnRequestFinished(#);OnContentFailed(#,2:)" },
                new { Type = 3, Name = "dismiss", Data = "{}", Calls = "" },
                new { Type = 4, Name = "error", Data = "{\"code\":1,\"description\":\"x\"}",
                      Calls = "OnRequestFinished(#);OnWidgetFailed(#,1:x)" },
                new { Type = 4, Name = "dismiss", Data = "{\"type\":\"PHPublisherContentUnitTriggeredDismiss\"}", Calls = "OnWidgetClosed()" },
                new { Type = 4, Name = "reward", Data = "{\"name\":\"Coins\",\"quantity\":5}", Calls = "" },
                new { Type = 4, Name = "willdisplay", Data = "{}", Calls = "OnRequestFinished(#);OnContentWillShow(#)" },
                new { Type = 4, Name = "diddisplay", Data = "{}", Calls = "OnContentShown(#)" },
            };
            foreach (var test in cases)
            {
                listener.Calls.Clear();
                int hash = Send(test.Type, "p");
                Assert.DoesNotThrow(() => Binding.GetRequestWithHash(hash).TriggerEvent(test.Name, JsonMapper.ToObject(test.Data)));
                Assert.AreEqual(test.Calls.Replace("#", H(hash)), string.Join(";", listener.Calls.ToArray()),
                                test.Type + " " + test.Name + " " + test.Data);
            }

            // Data of no shape at all (null, a text, a number) leaves every field at its default.
            foreach (JsonData odd in new[] { null, new JsonData("x"), new JsonData(5) })
            {
                Assert.AreEqual(0, Binding.ReadError(odd).code);
                Assert.AreEqual("", Binding.ReadError(odd).description);
                Assert.AreEqual(0, Binding.ReadReward(odd).quantity);
                Assert.IsNull(Binding.ReadReward(odd).name);
                Assert.AreEqual((DismissType)0, Binding.ReadDismissType(odd));
            }

            // Without a listener the handlers do nothing.
            Binding.Listener = null;
            int quiet = Send(2, "p");
            Binding.GetRequestWithHash(quiet).TriggerEvent("reward", JsonMapper.ToObject("{\"quantity\":1}"));
        }

        [Test]
        public void TheRecordsListTheirFieldsInTheirTextForms()
        {
            Error error = Binding.ReadError(JsonMapper.ToObject("{\"description\":\"no fill\",\"code\":4}"));
            Assert.AreEqual("Error (code 4, description \"no fill\")", error.ToString());
            Reward reward = Binding.ReadReward(JsonMapper.ToObject("{\"receipt\":\"r\",\"name\":\"Coins\",\"quantity\":5}"));
            Assert.AreEqual("Reward (receipt \"r\", name \"Coins\", quantity 5)", reward.ToString());
        }

        // In the editor each request completes at once through the manager, and a cancel is confirmed.
        [Test]
        public void InTheEditorRequestsCompleteAtOnceThroughTheManager()
        {
            new GameObject(Binding.ManagerName).AddComponent(typeof(PromoNestTestReceiver));
            Native.AnswerEditor(true);
            int content = Send(2, "level_end");
            Assert.AreEqual("OnContentClosed(" + H(content) + ",0)", string.Join(";", listener.Calls.ToArray()));
            StringAssert.Contains("\"name\":\"dismiss\"", PromoNestTestReceiver.Received[0]);
            listener.Calls.Clear();
            int open = Send(0, "");
            int metadata = Send(1, "main_menu");
            int preload = Send(3, "level_start");
            Assert.AreEqual("OnRequestFinished(" + H(open) + ");OnOpenSucceeded(" + H(open) + ");OnBadgeChanged(" + H(metadata) + ",3)",
                            string.Join(";", listener.Calls.ToArray()), "the preload ends without any event");
            Assert.AreNotEqual(0, preload);
            Binding.CancelRequest(content);
            Assert.AreEqual("RequestCancelSuccess " + H(content), PromoNestTestReceiver.Received[PromoNestTestReceiver.Received.Count - 1]);
            Assert.AreEqual("", Native.TakePromoNestCalls(), "the editor calls no native entry");

            // Without the manager nothing is delivered, and nothing fails.
            Object.DestroyImmediate(GameObject.Find(Binding.ManagerName));
            listener.Calls.Clear();
            Send(2, "level_end");
            Binding.CancelRequest(content);
            Assert.AreEqual(0, listener.Calls.Count);
            Assert.AreEqual(0, Frames.WatchedErrors());
        }
    }
}
