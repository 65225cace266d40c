using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using MirelEngine;
using NUnit.Framework;
using PromoNest;
using Object = MirelEngine.Object;
using Binding = PromoNest.PromoNestBinding;

namespace MirelGameTests
{
    // What the cross-promotion tests share: a services.json with both device-class credential pairs,
    // reachability forced through the shell's variable, the recorded native calls in a short form,
    // and objects that go with the test.
    internal sealed class PromoNestBed : IDisposable
    {
        public const string PadToken = "pad-tok-71e2";
        public const string PadSecret = "pad-sec-0c4f";
        public const string PhoneToken = "phone-tok-93ab";
        public const string PhoneSecret = "phone-sec-5d10";

        readonly List<GameObject> m_Made = new List<GameObject>();
        readonly string m_Settings;

        public PromoNestBed()
        {
            Native.AnswerEditor(false);
            Frames.SetDevice(8, "iPad3,4");
            SetReachability(2);
            m_Settings = Path.Combine(Path.GetTempPath(), "promonest-" + Guid.NewGuid().ToString("N") + ".json");
            File.WriteAllText(m_Settings, "{\"credentials\": {\"PromoNest\": {\"PadToken\": \"" + PadToken + "\", \"PadSecret\": \"" +
                                          PadSecret + "\", \"PhoneToken\": \"" + PhoneToken + "\", \"PhoneSecret\": \"" +
                                          PhoneSecret + "\"}}}");
            ServiceSettings.UseFile(m_Settings);
            PlayerPrefs.DeleteKey(PromoNestManager.LaunchCountKey);
            // Lets the destruction of an earlier test's objects pass.
            Frames.Run(2, 0.1);
            Native.TakePromoNestCalls();
            Frames.WatchLog();
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            Binding.Listener = null;
            Binding.WidgetPlacement = null;
            PlayerPrefs.DeleteKey(PromoNestManager.LaunchCountKey);
            SetReachability(-1);
            ServiceSettings.Forget();
            File.Delete(m_Settings);
            Frames.SetDevice(8, "iPad3,4");
            Native.TakePromoNestCalls();
        }

        // -1 gives the host's own answer back.
        public static void SetReachability(int reachability)
        {
            Environment.SetEnvironmentVariable("MIREL_REACHABILITY",
                                               reachability < 0 ? null : reachability.ToString(CultureInfo.InvariantCulture));
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        // A manager configured before its Awake (the object is activated after `configure`); by
        // default it neither opens nor fetches a badge by itself.
        public PromoNestManager Manager(Action<PromoNestManager> configure = null)
        {
            GameObject holder = Make("manager holder");
            holder.active = false;
            PromoNestManager manager = (PromoNestManager)holder.AddComponent(typeof(PromoNestManager));
            manager.WhenToOpen = 2;
            manager.WhenToGetNotifications = 4;
            if (configure != null)
                configure(manager);
            holder.active = true;
            return manager;
        }

        public static void Drop(PromoNestManager manager)
        {
            Object.DestroyImmediate(manager.gameObject);
        }

        // The native calls since the last take without identities and credentials: "Open <udid>",
        // "Metadata <placement>", "Content <placement> <flag>", "Preload <placement>", "Cancel".
        public static List<string> Calls()
        {
            var calls = new List<string>();
            foreach (string call in Native.TakePromoNestCalls().Split(new[] { ';' }, StringSplitOptions.RemoveEmptyEntries))
            {
                string[] parts = call.Split('|');
                string shown = parts[0];
                for (int i = 4; i < parts.Length; ++i)
                    shown += " " + parts[i];
                calls.Add(shown);
            }
            return calls;
        }

        // The identities the calls since the last take went out with, in order.
        public static List<int> SentIdentities(out List<string> calls)
        {
            var identities = new List<int>();
            calls = new List<string>();
            foreach (string call in Native.TakePromoNestCalls().Split(new[] { ';' }, StringSplitOptions.RemoveEmptyEntries))
            {
                string[] parts = call.Split('|');
                identities.Add(int.Parse(parts[1], CultureInfo.InvariantCulture));
                calls.Add(call);
            }
            return identities;
        }

        public static string Event(int hash, string name, string data = "{}")
        {
            return "{\"hash\": " + hash.ToString(CultureInfo.InvariantCulture) + ", \"name\": \"" + name + "\", \"data\": " + data + "}";
        }
    }

    [TestFixture]
    public class PromoNestManagerTests
    {
        PromoNestBed bed;

        [SetUp]
        public void Begin() { bed = new PromoNestBed(); }

        [TearDown]
        public void End() { bed.Dispose(); }

        static readonly string[] Nothing = new string[0];

        struct SuppressionCase
        {
            public string[] listed, exceptions;
            public string[] suppressedEarly; // of "level_end", "main_menu", "shop"
            public SuppressionCase(string[] listed, string[] exceptions, params string[] suppressedEarly)
            {
                this.listed = listed; this.exceptions = exceptions; this.suppressedEarly = suppressedEarly;
            }
        }

        [Test]
        public void TheFirstLaunchesSuppressContentByTheListsAndTheThirdNothing()
        {
            string[] placements = { "level_end", "main_menu", "shop" };
            SuppressionCase[] cases =
            {
                new SuppressionCase(new[] { "level_end" }, new[] { "level_end" }, "level_end"),  // the list wins
                new SuppressionCase(Nothing, new[] { "main_menu" }, "level_end", "shop"),
                new SuppressionCase(Nothing, Nothing, "level_end", "main_menu", "shop"),
                new SuppressionCase(new[] { "Level_End" }, Nothing),                             // ordinal, case counts
            };
            foreach (SuppressionCase c in cases)
            {
                PlayerPrefs.DeleteKey(PromoNestManager.LaunchCountKey);
                for (int launch = 1; launch <= 4; ++launch)
                {
                    PromoNestManager manager = bed.Manager(m =>
                    {
                        m.SuppressForLaunches = 3;
                        m.SuppressedPlacements = c.listed;
                        m.SuppressionExceptions = c.exceptions;
                    });
                    Assert.AreEqual(launch, manager.LaunchCount);
                    Assert.AreEqual(launch, PlayerPrefs.GetInt(PromoNestManager.LaunchCountKey, 0), "the count is stored");
                    var expected = new List<string>();
                    foreach (string placement in placements)
                    {
                        bool suppressed = launch < 3 && Array.IndexOf(c.suppressedEarly, placement) >= 0;
                        int hash = manager.RequestContent(placement);
                        string what = "launch " + launch + " " + placement + " listed " + string.Join(",", c.listed);
                        Assert.AreEqual(suppressed, manager.IsSuppressed(placement), what);
                        Assert.AreEqual(suppressed, hash == 0, what);
                        if (!suppressed)
                            expected.Add("Content " + placement + " 0");
                    }
                    CollectionAssert.AreEqual(expected, PromoNestBed.Calls(), "launch " + launch);
                    PromoNestBed.Drop(manager);
                }
            }
            // Without suppression no launch is counted.
            PlayerPrefs.DeleteKey(PromoNestManager.LaunchCountKey);
            PromoNestManager plain = bed.Manager();
            Assert.AreEqual(0, plain.LaunchCount);
            Assert.IsFalse(PlayerPrefs.HasKey(PromoNestManager.LaunchCountKey));
            Assert.AreNotEqual(0, plain.RequestContent("level_end"));
        }

        [Test]
        public void TheOverlayFlagIsSentAsAskedUnlessMaskedAndTheSettingServesCallsWithoutOne()
        {
            // (mask, setting) -> flags sent for RequestContent(p, true), (p, false), (p), ShowWidget()
            bool[][] cases = { new[] { false, false }, new[] { true, false }, new[] { false, true }, new[] { true, true } };
            foreach (bool[] c in cases)
            {
                PromoNestManager manager = bed.Manager(m =>
                {
                    m.MaskShowsOverlayImmediately = c[0];
                    m.showsOverlayImmediately = c[1];
                });
                manager.RequestContent("p", true);
                manager.RequestContent("p", false);
                manager.RequestContent("p");
                manager.ShowWidget();
                string setting = c[1] ? "1" : "0";
                CollectionAssert.AreEqual(new[] { "Content p " + (c[0] ? "0" : "1"), "Content p 0", "Content p " + setting,
                                                  "Content " + manager.DefaultPlacement + " " + setting },
                                          PromoNestBed.Calls(), "mask " + c[0] + " setting " + c[1]);
                PromoNestBed.Drop(manager);
            }
        }

        [Test]
        public void TheBadgeIsFetchedAtTheChosenMessageAndNeverWhenDisabled()
        {
            // WhenToGetNotifications -> metadata requests after Awake, after Start
            int[][] cases = { new[] { 0, 0, 0 }, new[] { 1, 1, 1 }, new[] { 2, 0, 1 }, new[] { 3, 1, 1 }, new[] { 4, 0, 0 } };
            foreach (int[] c in cases)
            {
                PromoNestManager manager = bed.Manager(m => m.WhenToGetNotifications = c[0]);
                Assert.AreEqual(c[1], PromoNestBed.Calls().Count, "after Awake, setting " + c[0]);
                Frames.Run(1, 0.02);
                Assert.AreEqual(c[2] - c[1], PromoNestBed.Calls().Count, "after Start, setting " + c[0]);
                int badge = manager.RequestBadge();
                Assert.AreEqual(c[0] == 0, badge == 0, "RequestBadge, setting " + c[0]);
                Assert.AreEqual(c[0] == 0, manager.RequestMetadata("main_menu") == 0);
                CollectionAssert.AreEqual(c[0] == 0 ? Nothing : new[] { "Metadata " + manager.DefaultPlacement, "Metadata main_menu" },
                                          PromoNestBed.Calls());
                PromoNestBed.Drop(manager);
            }
        }

        [Test]
        public void ABadgeArrivesAsTextAndEventAndRefreshingTwiceKeepsOneRepeat()
        {
            PromoNestManager manager = bed.Manager(m =>
            {
                m.BadgeDelay = 1.0f;
                m.BadgeInterval = 2.0f;
            });
            var badges = new List<string>();
            manager.BadgeChanged += (hash, badge) => badges.Add(badge);
            manager.StartBadgeRefresh();
            manager.StartBadgeRefresh();
            Frames.Run(22, 0.25);   // 5.5 s: refreshes at 1, 3 and 5
            List<string> sent;
            List<int> identities = PromoNestBed.SentIdentities(out sent);
            Assert.AreEqual(3, identities.Count, string.Join(";", sent.ToArray()));
            manager.HandleNativeEvent(PromoNestBed.Event(identities[2], "success",
                                                         "{\"notification\": {\"type\": \"badge\", \"value\": \"3\"}}"));
            Assert.AreEqual("3", manager.BadgeText);
            CollectionAssert.AreEqual(new[] { "3" }, badges);
            Assert.IsTrue(manager.IsPending(identities[2]), "a metadata success does not finish the request");
            Assert.IsNull(Binding.GetRequestWithHash(identities[2]), "but it leaves the registry");
            manager.ClearBadge();
            Assert.AreEqual("", manager.BadgeText);

            // A refresh without an interval writes an error and stops the repeat.
            manager.BadgeInterval = 0;
            int errors = Frames.WatchedErrors();
            manager.StartBadgeRefresh();
            Assert.AreEqual(errors + 1, Frames.WatchedErrors());
            Frames.Run(12, 0.25);
            Assert.AreEqual(0, PromoNestBed.Calls().Count);

            // At Start with setting 5.
            PromoNestManager repeating = bed.Manager(m =>
            {
                m.WhenToGetNotifications = 5;
                m.BadgeDelay = 0.5f;
                m.BadgeInterval = 1.0f;
            });
            Frames.Run(12, 0.25);   // Start in the first frame, then refreshes 0.5, 1.5 and 2.5 s later
            Assert.AreEqual(3, PromoNestBed.Calls().Count);
            PromoNestBed.Drop(repeating);
        }

        [Test]
        public void ARewardedContentStaysRegisteredOneSecondForItsDismissal()
        {
            PromoNestManager manager = bed.Manager();
            var seen = new List<string>();
            manager.RewardUnlocked += (hash, unlocked) => seen.Add("reward " + unlocked.name + " " + unlocked.quantity);
            manager.ContentClosed += (hash, type) => seen.Add("closed " + type);
            const string reward = "{\"name\": \"Coins\", \"quantity\": 5, \"receipt\": \"r-1\"}";
            const string dismiss = "{\"type\": \"PHPublisherNativeCloseButtonTriggeredDismiss\"}";

            // Within the second: both events.
            int quick = manager.RequestContent("level_end");
            manager.HandleNativeEvent(PromoNestBed.Event(quick, "reward", reward));
            Frames.Run(4, 0.2);
            manager.HandleNativeEvent(PromoNestBed.Event(quick, "dismiss", dismiss));
            CollectionAssert.AreEqual(new[] { "reward Coins 5", "closed PHPublisherNativeCloseButtonTriggeredDismiss" }, seen);
            Assert.IsNull(Binding.GetRequestWithHash(quick), "the dismissal ends it at once");

            // Later than the second: the dismissal is dropped with an error line.
            seen.Clear();
            int late = manager.RequestContent("level_end");
            manager.HandleNativeEvent(PromoNestBed.Event(late, "reward", reward));
            Frames.Run(2, 0.4);
            Assert.IsNotNull(Binding.GetRequestWithHash(late), "still registered at 0.8 s");
            Frames.Run(2, 0.4);
            Assert.IsNull(Binding.GetRequestWithHash(late), "cleared after the second");
            int errors = Frames.WatchedErrors();
            manager.HandleNativeEvent(PromoNestBed.Event(late, "dismiss", dismiss));
            CollectionAssert.AreEqual(new[] { "reward Coins 5" }, seen);
            Assert.AreEqual(errors + 1, Frames.WatchedErrors());
            StringAssert.Contains("unknown request " + late.ToString(CultureInfo.InvariantCulture), Frames.WatchedMessages());
        }

        [Test]
        public void EachEventReachesItsManagerEventAndTheFinalOnesLeaveThePendingList()
        {
            PromoNestManager manager = bed.Manager(m => m.DefaultPlacement = "games_list");
            var seen = new List<string>();
            manager.RequestFinished += h => seen.Add("finished");
            manager.OpenSucceeded += h => seen.Add("open ok");
            manager.OpenFailed += (h, e) => seen.Add("open failed " + e.code);
            manager.PreloadSucceeded += h => seen.Add("preloaded");
            manager.ContentWillShow += h => seen.Add("will show");
            manager.ContentShown += h => seen.Add("shown");
            manager.ContentFailed += (h, e) => seen.Add("content failed " + e.description);
            manager.MetadataFailed += (h, e) => seen.Add("metadata failed " + e.code);
            manager.WidgetClosed += () => seen.Add("widget closed");
            manager.WidgetFailed += (h, e) => seen.Add("widget failed " + e.code);
            const string error = "{\"code\": 7, \"description\": \"none\"}";

            // (request, events) -> manager events; every identity is checked to be the request's.
            int open = manager.OpenNotification("device-9");
            int openBad = manager.OpenNotification();
            int preload = manager.PreloadContent("level_start");
            int content = manager.RequestContent("level_end");
            int metadata = manager.RequestMetadata("main_menu");
            int widget = manager.ShowWidget();
            CollectionAssert.AreEqual(new[] { "Open device-9", "Open device-9", "Preload level_start", "Content level_end 0",
                                              "Metadata main_menu", "Content games_list 0" },
                                      PromoNestBed.Calls(), "the identifier is kept for later opens");
            Assert.AreEqual(6, manager.PendingCount);
            object[][] steps =
            {
                new object[] { open, "success", "{}", new[] { "finished", "open ok" } },
                new object[] { openBad, "error", error, new[] { "finished", "open failed 7" } },
                new object[] { preload, "gotcontent", "{\"placement\": \"level_start\"}", new[] { "finished", "preloaded" } },
                new object[] { content, "willdisplay", "{}", new[] { "finished", "will show" } },
                new object[] { content, "diddisplay", "{}", new[] { "shown" } },
                new object[] { metadata, "error", error, new[] { "finished", "metadata failed 7" } },
                new object[] { widget, "error", error, new[] { "finished", "widget failed 7" } },
            };
            foreach (object[] step in steps)
            {
                seen.Clear();
                manager.HandleNativeEvent(PromoNestBed.Event((int)step[0], (string)step[1], (string)step[2]));
                CollectionAssert.AreEqual((string[])step[3], seen, step[1] + " of " + step[0]);
                Assert.IsFalse(manager.IsPending((int)step[0]), step[1] + " leaves the pending list");
            }
            Assert.IsNotNull(Binding.GetRequestWithHash(content), "display events keep the request");
            Assert.AreEqual(0, manager.PendingCount);

            seen.Clear();
            int second = manager.ShowWidget();
            manager.HandleNativeEvent(PromoNestBed.Event(second, "dismiss", "{}"));
            CollectionAssert.AreEqual(new[] { "widget closed" }, seen);
            Assert.IsTrue(manager.IsPending(second), "a dismissal does not finish the request");
        }

        [Test]
        public void CancellingAllCancelsThePendingInOrderAndAFailedCancelKeepsTheRequest()
        {
            PromoNestManager manager = bed.Manager(m => m.CancelAllOnLevelLoad = true);
            var cancelled = new List<int>();
            var failed = new List<int>();
            manager.CancelSucceeded += cancelled.Add;
            manager.CancelFailed += failed.Add;
            int first = manager.RequestContent("a");
            int second = manager.PreloadContent("b");
            PromoNestBed.Calls();
            manager.SendMessage("OnLevelWasLoaded", 1);
            Assert.AreEqual(0, manager.PendingCount);
            Assert.AreEqual("Cancel|" + first + ";Cancel|" + second, Native.TakePromoNestCalls());

            manager.RequestCancelFailed(first.ToString(CultureInfo.InvariantCulture));
            CollectionAssert.AreEqual(new[] { first }, failed);
            Assert.IsNotNull(Binding.GetRequestWithHash(first), "a failed cancel leaves the request registered");
            var closed = new List<int>();
            manager.ContentClosed += (hash, type) => closed.Add(hash);
            manager.HandleNativeEvent(PromoNestBed.Event(first, "dismiss", "{\"type\": \"PHPublisherNoContentTriggeredDismiss\"}"));
            CollectionAssert.AreEqual(new[] { first }, closed, "its final event still arrives");

            manager.RequestCancelSuccess(second.ToString(CultureInfo.InvariantCulture));
            CollectionAssert.AreEqual(new[] { second }, cancelled);
            Assert.IsNull(Binding.GetRequestWithHash(second), "a confirmed cancel clears the request");

            // Answers without an identity are logged and dropped.
            int errors = Frames.WatchedErrors();
            manager.RequestCancelSuccess("twelve");
            manager.RequestCancelFailed("");
            manager.RequestCancelSuccess(null);
            Assert.AreEqual(errors + 3, Frames.WatchedErrors());
            CollectionAssert.AreEqual(new[] { second }, cancelled);

            // Without the setting a level load cancels nothing.
            manager.CancelAllOnLevelLoad = false;
            manager.RequestContent("c");
            PromoNestBed.Calls();
            manager.SendMessage("OnLevelWasLoaded", 2);
            Assert.AreEqual(1, manager.PendingCount);
            Assert.AreEqual("", Native.TakePromoNestCalls());
        }

        [Test]
        public void MalformedNativeEventsAreLoggedAndDropped()
        {
            PromoNestManager manager = bed.Manager();
            int content = manager.RequestContent("level_end");
            var closed = new List<int>();
            manager.ContentClosed += (hash, type) => closed.Add(hash);
            string[] texts =
            {
                "", "not json", "[1, 2]", "{\"name\": \"dismiss\"}", "{\"hash\": \"" + content + "\", \"name\": \"dismiss\"}",
                "{\"hash\": " + content + ", \"name\": \"dismiss\"", null,
            };
            foreach (string text in texts)
            {
                int errors = Frames.WatchedErrors();
                Assert.DoesNotThrow(() => manager.HandleNativeEvent(text), text);
                Assert.AreEqual(errors + 1, Frames.WatchedErrors(), text ?? "null");
            }
            Assert.AreEqual(0, closed.Count);
            Assert.IsNotNull(Binding.GetRequestWithHash(content));
            // An event without data still reaches its request.
            manager.HandleNativeEvent("{\"hash\": " + content + ", \"name\": \"dismiss\"}");
            CollectionAssert.AreEqual(new[] { content }, closed);
        }

        [Test]
        public void OfflineEveryRequestReturnsZeroAndAResumeTestsAgainThenOpensOnceStarted()
        {
            PromoNestBed.SetReachability(0);
            PromoNestManager manager = bed.Manager(m => m.WhenToOpen = 0);
            Assert.IsFalse(manager.IsReachable);
            Func<int>[] operations =
            {
                manager.OpenNotification, () => manager.OpenNotification("x"), () => manager.RequestMetadata("m"),
                manager.RequestBadge, () => manager.PreloadContent("p"), () => manager.RequestContent("c"),
                () => manager.RequestContent("c", true), manager.ShowWidget,
            };
            foreach (Func<int> operation in operations)
                Assert.AreEqual(0, operation());
            Assert.AreEqual(0, PromoNestBed.Calls().Count, "offline nothing is sent");
            Assert.AreEqual(0, manager.PendingCount);

            // A resume before Start tests the connection again but does not open.
            PromoNestBed.SetReachability(2);
            manager.SendMessage("OnApplicationPause", false);
            Assert.IsTrue(manager.IsReachable);
            Assert.AreEqual(0, PromoNestBed.Calls().Count);
            Frames.Run(1, 0.02);
            Assert.IsTrue(manager.Started);
            manager.SendMessage("OnApplicationPause", true);
            Assert.AreEqual(0, PromoNestBed.Calls().Count, "going to the background sends nothing");
            manager.SendMessage("OnApplicationPause", false);
            CollectionAssert.AreEqual(new[] { "Open x" }, PromoNestBed.Calls(), "each return counts as an open");
            foreach (Func<int> operation in operations)
                Assert.AreNotEqual(0, operation());
            Assert.AreEqual(operations.Length, PromoNestBed.Calls().Count);

            // Carrier data counts as reachable; the offline switch wins over any connection.
            PromoNestBed.SetReachability(1);
            manager.SendMessage("OnApplicationPause", false);
            Assert.IsTrue(manager.IsReachable);
            manager.OfflineBlocked = true;
            manager.SendMessage("OnApplicationPause", false);
            Assert.IsFalse(manager.IsReachable);
            PromoNestBed.Calls();
            foreach (Func<int> operation in operations)
                Assert.AreEqual(0, operation());
            Assert.AreEqual(0, PromoNestBed.Calls().Count);
        }

        [Test]
        public void TheOpenGoesOutAtTheChosenMessage()
        {
            // WhenToOpen -> opens after Awake, after Start
            int[][] cases = { new[] { 0, 1, 1 }, new[] { 1, 0, 1 }, new[] { 2, 0, 0 }, new[] { -1, 0, 0 } };
            foreach (int[] c in cases)
            {
                PromoNestManager manager = bed.Manager(m =>
                {
                    m.WhenToOpen = c[0];
                    m.customUDID = "udid-" + c[0];
                });
                Assert.AreEqual(c[1], PromoNestBed.Calls().Count, "after Awake, setting " + c[0]);
                Assert.AreEqual(c[1], manager.PendingCount);
                Frames.Run(1, 0.02);
                List<string> later = PromoNestBed.Calls();
                Assert.AreEqual(c[2] - c[1], later.Count, "after Start, setting " + c[0]);
                if (later.Count > 0)
                    Assert.AreEqual("Open udid-" + c[0], later[0]);
                Assert.AreEqual(PromoNestBinding.ManagerName, manager.gameObject.name);
                Assert.AreSame(manager, Binding.Listener);
                Assert.AreSame(manager, PromoNestManager.Instance);
                PromoNestBed.Drop(manager);
            }
        }

        [Test]
        public void TheDeviceClassChoosesTheCredentialPairWhichNeverReachesTheLog()
        {
            // (platform, model) -> pad pair; the codes 7, 10, 12, 15, 16 and 10002 are the pads.
            object[][] cases =
            {
                new object[] { 8, "iPad1,1", true }, new object[] { 8, "iPad2,1", true }, new object[] { 8, "iPad3,1", true },
                new object[] { 8, "iPad2,5", true }, new object[] { 8, "iPad3,4", true }, new object[] { 8, "iPad9,9", true },
                new object[] { 8, "iPhone5,1", false }, new object[] { 8, "iPhone3,1", false }, new object[] { 8, "iPod5,1", false },
                new object[] { 8, "iPhone9,1", false },
            };
            foreach (object[] c in cases)
            {
                Frames.SetDevice((int)c[0], (string)c[1]);
                PromoNestManager manager = bed.Manager(m => m.WhenToOpen = 0);
                bool pad = (bool)c[2];
                Assert.AreEqual(pad, PromoNestManager.IsPadGeneration(iPhone.generation), (string)c[1]);
                string expected = "|" + (pad ? PromoNestBed.PadToken : PromoNestBed.PhoneToken) + "|" +
                                  (pad ? PromoNestBed.PadSecret : PromoNestBed.PhoneSecret) + "|";
                StringAssert.Contains(expected, Native.TakePromoNestCalls(), (string)c[1]);
                PromoNestBed.Drop(manager);
            }
            // Off the handheld player the serialized pair stays, with an error line for the platform.
            Frames.SetDevice(2, "x86_64");
            int errors = Frames.WatchedErrors();
            PromoNestManager desktop = bed.Manager(m =>
            {
                m.token = "desk-tok";
                m.secret = "desk-sec";
                m.WhenToOpen = 0;
            });
            Assert.AreEqual(errors + 1, Frames.WatchedErrors());
            StringAssert.Contains("|desk-tok|desk-sec|", Native.TakePromoNestCalls());
            Assert.AreEqual("desk-tok", desktop.token);

            string log = Frames.WatchedMessages();
            foreach (string secret in new[] { PromoNestBed.PadToken, PromoNestBed.PadSecret, PromoNestBed.PhoneToken,
                                              PromoNestBed.PhoneSecret, "desk-tok", "desk-sec" })
                StringAssert.DoesNotContain(secret, log);
        }

        [Test]
        public void TheInstanceIsTheLiveManagerAndItsAbsenceIsWarnedOnce()
        {
            typeof(PromoNestManager).GetField("s_MissingWarned", System.Reflection.BindingFlags.NonPublic |
                                              System.Reflection.BindingFlags.Static).SetValue(null, false);
            int warnings = Frames.WatchedWarnings();
            Assert.IsNull(PromoNestManager.Instance);
            Assert.IsNull(PromoNestManager.Instance);
            Assert.AreEqual(warnings + 1, Frames.WatchedWarnings(), "warned once per process");

            PromoNestManager manager = bed.Manager();
            Assert.AreSame(manager, PromoNestManager.Instance);
            PromoNestBed.Drop(manager);
            Assert.IsNull(PromoNestManager.Instance, "a destroyed manager is not handed out");
            Assert.IsNull(Binding.Listener, "nor left as the binding's listener");
            PromoNestManager next = bed.Manager();
            Assert.AreSame(next, PromoNestManager.Instance);
            Assert.AreEqual(warnings + 1, Frames.WatchedWarnings());
        }

        [Test]
        public void InTheEditorEveryRequestEndsAtOnceThroughTheManager()
        {
            Native.AnswerEditor(true);
            PromoNestManager manager = bed.Manager();
            var seen = new List<string>();
            manager.OpenSucceeded += h => seen.Add("open " + (h != 0));
            manager.BadgeChanged += (h, badge) => seen.Add("badge " + badge);
            manager.ContentClosed += (h, type) => seen.Add("closed " + (int)type);
            manager.CancelSucceeded += h => seen.Add("cancelled " + (h != 0));
            int open = manager.OpenNotification();
            int badgeRequest = manager.RequestBadge();
            int content = manager.RequestContent("level_end");
            int preload = manager.PreloadContent("level_start");
            CollectionAssert.AreEqual(new[] { "open True", "badge 3", "closed 0" }, seen);
            Assert.AreEqual("", Native.TakePromoNestCalls(), "no native call in the editor");
            // The preload ignores its simulated "dismiss", so it ends without an event.
            foreach (int hash in new[] { open, badgeRequest, content, preload })
                Assert.IsNull(Binding.GetRequestWithHash(hash), "ended at once");
            Assert.AreEqual(0, manager.PendingCount, "a request ended before its operation returned is not pending");
            seen.Clear();
            manager.CancelAllPendingRequests();
            Assert.AreEqual(0, seen.Count, "nothing left to cancel");
            // A cancel is confirmed at once.
            int late = manager.ShowWidget();
            Binding.CancelRequest(late);
            CollectionAssert.AreEqual(new[] { "cancelled True" }, seen);
            Assert.AreEqual(0, manager.PendingCount);
        }

        [Test]
        public void MissingCredentialsAreLoggedByNameAndTheLastPairStays()
        {
            PromoNestManager first = bed.Manager();
            PromoNestBed.Drop(first);
            File.WriteAllText(Path.Combine(Path.GetTempPath(), "promonest-empty.json"), "{}");
            ServiceSettings.UseFile(Path.Combine(Path.GetTempPath(), "promonest-empty.json"));
            int errors = Frames.WatchedErrors();
            PromoNestManager manager = bed.Manager(m => m.WhenToOpen = 0);
            Assert.AreEqual(errors + 2, Frames.WatchedErrors(), "one line for the token, one for the secret");
            StringAssert.Contains("|" + PromoNestBed.PadToken + "|" + PromoNestBed.PadSecret + "|", Native.TakePromoNestCalls());
            Assert.AreEqual("", manager.token);
            File.Delete(Path.Combine(Path.GetTempPath(), "promonest-empty.json"));
        }
    }
}
