using System.Collections.Generic;
using System.Globalization;
using MirelEngine;
using NUnit.Framework;
using PromoNest;
using Object = MirelEngine.Object;
using Binding = PromoNest.PromoNestBinding;

// Records the requester's reports on the object it sits on, with that object's name.
public class PromoReportProbe : MonoBehaviour
{
    public static readonly List<string> Reports = new List<string>();

    public void OnPromoContentDismissed(DismissType type) { Reports.Add(name + " dismissed " + type); }
    public void OnPromoRewardUnlocked(Reward reward) { Reports.Add(name + " reward " + reward.name + " " + reward.quantity); }
}

namespace MirelGameTests
{
    [TestFixture]
    public class PromoNestPlacementRequesterTests
    {
        const string Dismiss = "{\"type\": \"PHPublisherContentUnitTriggeredDismiss\"}";
        const string Coins = "{\"name\": \"Coins\", \"quantity\": 5, \"receipt\": \"r-1\"}";
        PromoNestBed bed;
        PromoNestManager manager;

        [SetUp]
        public void Begin()
        {
            bed = new PromoNestBed();
            manager = bed.Manager();
            PromoReportProbe.Reports.Clear();
        }

        [TearDown]
        public void End()
        {
            bed.Dispose();
            PromoReportProbe.Reports.Clear();
        }

        // A requester for `placement` on a probed object named "requester", set up by `configure`
        // before its Awake.
        PromoNestPlacementRequester Requester(System.Action<PromoNestPlacementRequester> configure = null,
                                              string placement = "level_end")
        {
            GameObject holder = bed.Make("requester");
            holder.AddComponent(typeof(PromoReportProbe));
            holder.active = false;
            var requester = (PromoNestPlacementRequester)holder.AddComponent(typeof(PromoNestPlacementRequester));
            requester.placement = placement;
            if (configure != null)
                configure(requester);
            holder.active = true;
            return requester;
        }

        void Answer(int hash, string name, string data = "{}")
        {
            manager.HandleNativeEvent(PromoNestBed.Event(hash, name, data));
        }

        [Test]
        public void ASecondRequestBeforeTheDismissalOnlyLogsAndTheDismissalFreesTheRequester()
        {
            PromoNestPlacementRequester requester = Requester();
            requester.Request();
            int first = requester.ContentHash;
            Assert.IsTrue(requester.IsRequesting);
            requester.Request();
            CollectionAssert.AreEqual(new[] { "Content level_end 0" }, PromoNestBed.Calls());
            Assert.AreEqual(1, requester.RequestCount, "the stopped call is not counted");

            Answer(first, "dismiss", Dismiss);
            Assert.IsFalse(requester.IsRequesting);
            CollectionAssert.AreEqual(new[] { "requester dismissed PHPublisherContentUnitTriggeredDismiss" }, PromoReportProbe.Reports);
            requester.Request();
            Assert.AreNotEqual(first, requester.ContentHash);
            CollectionAssert.AreEqual(new[] { "Content level_end 0" }, PromoNestBed.Calls());
        }

        [Test]
        public void ARequestNotSentOrEndingInAnErrorLeavesTheRequesterFreeToAskAgain()
        {
            PromoNestPlacementRequester requester = Requester();

            // Offline: identity 0, nothing out, free at once.
            PromoNestBed.SetReachability(0);
            manager.UpdateReachability();
            requester.Request();
            Assert.AreEqual(0, requester.ContentHash);
            Assert.IsFalse(requester.IsRequesting);
            Assert.AreEqual(0, PromoNestBed.Calls().Count);

            // Suppressed: the same.
            PromoNestBed.SetReachability(2);
            manager.UpdateReachability();
            manager.SuppressForLaunches = 5;
            requester.Request();
            Assert.IsFalse(requester.IsRequesting);
            Assert.AreEqual(0, PromoNestBed.Calls().Count);
            manager.SuppressForLaunches = 0;

            // An error ends the request: the next one goes out.
            requester.Request();
            int failed = requester.ContentHash;
            Assert.IsTrue(requester.IsRequesting);
            Answer(failed, "error", "{\"code\": 3, \"description\": \"no fill\"}");
            Assert.IsFalse(requester.IsRequesting);
            Assert.AreEqual(0, PromoReportProbe.Reports.Count, "an error is not a dismissal");
            requester.Request();
            Assert.AreNotEqual(failed, requester.ContentHash);
            Assert.AreEqual(2, PromoNestBed.Calls().Count);
            Assert.AreEqual(4, requester.RequestCount);
        }

        [Test]
        public void WithoutAManagerTheRequestIsCountedAndNothingIsSent()
        {
            PromoNestBed.Drop(manager);
            PromoNestPlacementRequester requester = Requester();
            requester.Request();
            Assert.AreEqual(1, requester.RequestCount);
            Assert.IsFalse(requester.IsRequesting);
            Assert.AreEqual(0, PromoNestBed.Calls().Count);
        }

        struct BudgetCase
        {
            public int max, sent; public bool rewards; public int[] exhaustedAfter;
            public BudgetCase(int max, bool rewards, int sent, params int[] exhaustedAfter)
            {
                this.max = max; this.rewards = rewards; this.sent = sent; this.exhaustedAfter = exhaustedAfter;
            }
        }

        [Test]
        public void TheBudgetRetiresRightAfterARequestWithoutRewardsAndAfterADismissalOnceExceeded()
        {
            // Steps: request 1, dismiss 1, request 2, dismiss 2, request 3; 1 where the requester has
            // retired after the step. Without rewards the request test is count >= budget; after a
            // dismissal it is count > budget.
            BudgetCase[] cases =
            {
                // budget, rewards, content requests sent, retired after each step
                new BudgetCase(1, false, 1, 1, 1, 1, 1, 1),
                new BudgetCase(2, false, 2, 0, 0, 1, 1, 1),
                new BudgetCase(0, false, 1, 1, 1, 1, 1, 1),
                new BudgetCase(1, true, 2, 0, 0, 0, 1, 1),
                new BudgetCase(2, true, 3, 0, 0, 0, 0, 0),
            };
            foreach (BudgetCase c in cases)
            {
                PromoNestPlacementRequester requester = Requester(r =>
                {
                    r.LimitRequests = true;
                    r.MaxRequests = c.max;
                    r.RewardMayBeDelivered = c.rewards;
                });
                string what = "budget " + c.max + (c.rewards ? " with rewards" : "");
                int sent = 0;
                for (int step = 0; step < 5; ++step)
                {
                    if (step % 2 == 0)
                    {
                        bool wasExhausted = requester.Exhausted;
                        requester.Request();
                        int calls = PromoNestBed.Calls().Count;
                        Assert.AreEqual(wasExhausted ? 0 : 1, calls, what + " step " + step);
                        sent += calls;
                    }
                    else if (requester.IsRequesting)
                    {
                        Answer(requester.ContentHash, "dismiss", Dismiss);
                    }
                    Assert.AreEqual(c.exhaustedAfter[step] == 1, requester.Exhausted, what + " after step " + step);
                }
                Assert.AreEqual(c.sent, sent, what);
                Object.DestroyImmediate(requester.gameObject);
            }
        }

        [Test]
        public void RetiringDestroysWhatTheActionNames()
        {
            // ExhaustAction -> (component gone, object gone, root gone)
            int[] actions = { 0, 1, 2, 3 };
            foreach (int action in actions)
            {
                GameObject root = bed.Make("root " + action);
                PromoNestPlacementRequester requester = Requester(r =>
                {
                    r.LimitRequests = true;
                    r.MaxRequests = 1;
                    r.ExhaustAction = action;
                });
                GameObject holder = requester.gameObject;
                holder.transform.parent = root.transform;
                requester.Request();
                Assert.IsTrue(requester.Exhausted);
                Assert.AreEqual(1, PromoNestBed.Calls().Count, "retired right after sending");
                Frames.Run(1, 0.02);
                Assert.AreEqual(action >= 1, requester == null, "component, action " + action);
                Assert.AreEqual(action >= 2, holder == null, "object, action " + action);
                Assert.AreEqual(action == 3, root == null, "root, action " + action);
                if (requester != null)
                {
                    requester.Request();
                    Assert.AreEqual(0, PromoNestBed.Calls().Count, "a retired requester sends nothing");
                }
                PromoNestBed.Calls();
            }
        }

        [Test]
        public void RewardsKeepOneSubscriptionAndOtherRequestsEventsAreIgnored()
        {
            PromoNestPlacementRequester requester = Requester(r => r.RewardMayBeDelivered = true);
            for (int round = 0; round < 3; ++round)
            {
                requester.Request();
                Answer(requester.ContentHash, "dismiss", Dismiss);
            }
            requester.Request();
            int mine = requester.ContentHash;
            int other = manager.RequestContent("shop");
            Answer(other, "reward", Coins);
            Answer(other, "dismiss", Dismiss);
            Assert.AreEqual(3, PromoReportProbe.Reports.Count, "the three dismissals only");
            Assert.IsTrue(requester.IsRequesting, "another request's dismissal is ignored");
            PromoReportProbe.Reports.Clear();
            Answer(mine, "reward", Coins);
            Answer(mine, "dismiss", Dismiss);
            CollectionAssert.AreEqual(new[] { "requester reward Coins 5", "requester dismissed PHPublisherContentUnitTriggeredDismiss" },
                                      PromoReportProbe.Reports, "one report per reward after repeated requests");

            // Without the setting a reward is not reported.
            PromoNestPlacementRequester plain = Requester(null, "plain");
            plain.Request();
            PromoReportProbe.Reports.Clear();
            Answer(plain.ContentHash, "reward", Coins);
            Assert.AreEqual(0, PromoReportProbe.Reports.Count);
        }

        [Test]
        public void TheMessageModeChoosesWhoHearsTheReportsAndModeZeroOnlyUpdatesTheState()
        {
            // MessageMode -> which of parent, self, child hear the dismissal
            object[][] cases =
            {
                new object[] { 0, new string[0] },
                new object[] { 1, new[] { "requester" } },
                new object[] { 2, new[] { "requester", "child" } },
                new object[] { 3, new[] { "requester", "parent" } },
                new object[] { 7, new string[0] },
            };
            foreach (object[] c in cases)
            {
                int mode = (int)c[0];
                PromoNestPlacementRequester requester = Requester(r =>
                {
                    r.MessageMode = mode;
                    r.RewardMayBeDelivered = true;
                });
                GameObject parent = bed.Make("parent");
                parent.AddComponent(typeof(PromoReportProbe));
                GameObject child = bed.Make("child");
                child.AddComponent(typeof(PromoReportProbe));
                requester.transform.parent = parent.transform;
                child.transform.parent = requester.transform;
                PromoReportProbe.Reports.Clear();
                requester.Request();
                Answer(requester.ContentHash, "reward", Coins);
                Answer(requester.ContentHash, "dismiss", Dismiss);
                var heard = new List<string>();
                foreach (string report in PromoReportProbe.Reports)
                    if (report.EndsWith("PHPublisherContentUnitTriggeredDismiss"))
                        heard.Add(report.Substring(0, report.IndexOf(' ')));
                heard.Sort(string.CompareOrdinal);
                var expected = new List<string>((string[])c[1]);
                expected.Sort(string.CompareOrdinal);
                CollectionAssert.AreEqual(expected, heard, "mode " + mode);
                Assert.AreEqual(expected.Count * 2, PromoReportProbe.Reports.Count, "a reward report beside each dismissal");
                Assert.IsFalse(requester.IsRequesting, "mode " + mode + " still frees the requester");
                Object.DestroyImmediate(parent);
                PromoNestBed.Calls();
            }
        }

        [Test]
        public void RefetchingPreloadsAfterTheDismissalWhenTheConnectionTestPasses()
        {
            // (PrefetchConnection, reachability) -> preload sent after the dismissal
            int[][] cases =
            {
                new[] { 0, 2, 1 }, new[] { 0, 1, 0 }, new[] { 1, 1, 1 }, new[] { 1, 2, 0 },
                new[] { 2, 1, 1 }, new[] { 2, 2, 1 }, new[] { 2, 0, 0 }, new[] { 5, 0, 1 },
            };
            foreach (int[] c in cases)
            {
                PromoNestBed.SetReachability(2);
                manager.UpdateReachability();
                PromoNestPlacementRequester requester = Requester(r =>
                {
                    r.RefetchWhenUsed = true;
                    r.PrefetchConnection = c[0];
                });
                requester.Request();
                PromoNestBed.SetReachability(c[1]);
                // The manager keeps its own test (passed) until the next resume: only the requester's decides.
                Answer(requester.ContentHash, "dismiss", Dismiss);
                List<string> calls = PromoNestBed.Calls();
                string what = "connection " + c[0] + " reachability " + c[1];
                bool preloaded = calls.Contains("Preload level_end");
                Assert.AreEqual(c[2] == 1, preloaded, what + ": " + string.Join(";", calls.ToArray()));
                Assert.AreEqual(preloaded, requester.IsPrefetching, what);
                if (preloaded)
                {
                    int preload = requester.PreloadHash;
                    requester.Prefetch();
                    Assert.IsFalse(PromoNestBed.Calls().Contains("Preload level_end"), "one preload at a time");
                    Answer(preload, "gotcontent", "{\"placement\": \"level_end\"}");
                    Assert.IsFalse(requester.IsPrefetching, what);
                }
                Object.DestroyImmediate(requester.gameObject);
            }
            // Request(false) overrides the setting for that use.
            PromoNestBed.SetReachability(2);
            PromoNestPlacementRequester once = Requester(r => r.RefetchWhenUsed = true);
            once.Request(false);
            Answer(once.ContentHash, "dismiss", Dismiss);
            CollectionAssert.AreEqual(new[] { "Content level_end 0" }, PromoNestBed.Calls());
        }

        [Test]
        public void TheChosenEngineMessageRequestsOrPrefetches()
        {
            // (WhenToRequest, WhenToPrefetch) -> calls after the object is active, after Start
            object[][] cases =
            {
                new object[] { 0, 4, new[] { "Content level_end 0" }, new string[0] },
                new object[] { 1, 4, new string[0], new[] { "Content level_end 0" } },
                new object[] { 2, 4, new[] { "Content level_end 0" }, new string[0] },
                new object[] { 4, 0, new[] { "Preload level_end" }, new string[0] },
                new object[] { 4, 1, new string[0], new[] { "Preload level_end" } },
                new object[] { 4, 4, new string[0], new string[0] },
            };
            foreach (object[] c in cases)
            {
                PromoNestPlacementRequester requester = Requester(r =>
                {
                    r.WhenToRequest = (int)c[0];
                    r.WhenToPrefetch = (int)c[1];
                });
                string what = "request " + c[0] + " prefetch " + c[1];
                CollectionAssert.AreEqual((string[])c[2], PromoNestBed.Calls(), what + " at Awake");
                Frames.Run(1, 0.02);
                CollectionAssert.AreEqual((string[])c[3], PromoNestBed.Calls(), what + " at Start");
                Object.DestroyImmediate(requester.gameObject);
            }

            // On a level load the request goes out at once; with a delay, after it.
            PromoNestPlacementRequester loaded = Requester(r => r.WhenToRequest = 3);
            Frames.Run(1, 0.02);
            Assert.AreEqual(0, PromoNestBed.Calls().Count);
            loaded.SendMessage("OnLevelWasLoaded", 1);
            CollectionAssert.AreEqual(new[] { "Content level_end 0" }, PromoNestBed.Calls());

            Requester(r =>
            {
                r.WhenToRequest = 1;
                r.RequestDelay = 1.0f;
            }, "delayed");
            Frames.Run(3, 0.3);
            Assert.AreEqual(0, PromoNestBed.Calls().Count, "not before the delay");
            Frames.Run(3, 0.3);
            CollectionAssert.AreEqual(new[] { "Content delayed 0" }, PromoNestBed.Calls());
        }

        [Test]
        public void ADisabledRequesterNoLongerHearsItsDismissal()
        {
            PromoNestPlacementRequester requester = Requester(r => r.RewardMayBeDelivered = true);
            requester.Request();
            requester.enabled = false;
            Answer(requester.ContentHash, "reward", Coins);
            Answer(requester.ContentHash, "dismiss", Dismiss);
            Assert.AreEqual(0, PromoReportProbe.Reports.Count);
        }

        [Test]
        public void TheReportNamesAreTheNamesTableEntries()
        {
            Assert.AreEqual(GameNames.Messages.PromoDismissed, PromoNestPlacementRequester.DismissMessage);
            Assert.AreEqual(GameNames.Messages.PromoRewarded, PromoNestPlacementRequester.RewardMessage);
            Assert.AreEqual(GameNames.Preferences.CrossPromoLaunchCount, PromoNestManager.DefaultLaunchCountKey);
            Assert.AreEqual(GameNames.Messages.PromoDismissed,
                            typeof(PromoReportProbe).GetMethod(PromoNestPlacementRequester.DismissMessage).Name);
        }
    }
}
