using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The sample listeners log every event of their manager, each with its prefix, while enabled;
    // the detached manager comes to life only through its listener.
    [TestFixture]
    public class PluginSampleListenerTests
    {
        readonly List<GameObject> made = new List<GameObject>();

        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            made.Clear();
        }

        GameObject Holder(string name)
        {
            var holder = new GameObject(name);
            made.Add(holder);
            return holder;
        }

        static void Receive(Component manager, string receiver, string text)
        {
            MethodInfo method = manager.GetType().GetMethod(receiver, BindingFlags.Instance | BindingFlags.Public);
            Assert.IsNotNull(method, receiver);
            method.Invoke(manager, new object[] { text });
        }

        // Each row: receiver, payload, the line the listener writes.
        void CheckListener(Component manager, Behaviour listener, string[][] rows)
        {
            foreach (string[] row in rows)
            {
                Frames.WatchLog();
                Receive(manager, row[0], row[1]);
                string log = Frames.WatchedMessages();
                Frames.UnwatchLog();
                StringAssert.Contains(row[2], log, row[0]);
            }
            listener.enabled = false;
            Frames.WatchLog();
            foreach (string[] row in rows)
                Receive(manager, row[0], row[1]);
            string quiet = Frames.WatchedMessages();
            Frames.UnwatchLog();
            foreach (string[] row in rows)
                StringAssert.DoesNotContain(row[2], quiet, "disabled: " + row[0]);
        }

        [Test]
        public void TheAdListenerLogsEveryManagerEventWithItsPrefix()
        {
            var manager = (Component)Holder("ads").AddComponent(typeof(AdBurstManager));
            var listener = (Behaviour)Holder("listener").AddComponent(typeof(AdBurstSampleListener));
            CheckListener(manager, listener, new[]
            {
                new[] { "didFailToLoadInterstitial", "LevelEnd", "didFailToLoadInterstitialEvent: LevelEnd" },
                new[] { "didCacheInterstitial", "Start", "didCacheInterstitialEvent: Start" },
                new[] { "didDismissInterstitial", "Menu", "didDismissInterstitialEvent: Menu" },
                new[] { "didCloseInterstitial", "Pause", "didCloseInterstitialEvent: Pause" },
                new[] { "didClickInterstitial", "Shop", "didClickInterstitialEvent: Shop" },
                new[] { "didFailToLoadMoreApps", "", "didFailToLoadMoreAppsEvent" },
                new[] { "didCacheMoreApps", "", "didCacheMoreAppsEvent" },
                new[] { "didFinishMoreApps", "click", "didFinishMoreAppsEvent: click" },
            });
        }

        [Test]
        public void TheAnalyticsListenerLogsEveryEventAndARewardAsItsEntryCount()
        {
            var manager = (Component)Holder("stats").AddComponent(typeof(StatwiseManager));
            var listener = (Behaviour)Holder("listener").AddComponent(typeof(StatwiseSampleListener));
            CheckListener(manager, listener, new[]
            {
                new[] { "spaceDidReceiveAd", "top", "spaceDidReceiveAdEvent: top" },
                new[] { "spaceDidFailToReceiveAd", "top", SampleLogPrefixes.Failed + "top" },
                new[] { "spaceDidDismiss", "mid", SampleLogPrefixes.Dismissed + "mid" },
                new[] { "spaceWillLeaveApplication", "low", "spaceWillLeaveApplicationEvent: low" },
                new[] { "spaceDidFailToRender", "low", "spaceDidFailToRenderEvent: low" },
                new[] { "spaceDidReward", "{\"adSpace\": \"top\", \"coins\": \"5\", \"gems\": \"1\"}", "spaceDidRewardEvent: 3" },
                new[] { "spaceDidReward", "[1, 2]", "spaceDidRewardEvent: 0" },
            });
        }

        [Test]
        public void TheDetachedManagerIsMadeOnlyWhenItsListenerIsEnabledAndItsReceiversReachIt()
        {
            GameObject holder = Holder("listener");
            holder.SetActive(false);
            var listener = (Behaviour)holder.AddComponent(typeof(DetachedPluginListener));
            Assert.IsNull(Object.FindObjectOfType(typeof(DetachedPluginManager)), "an inactive listener makes no manager");

            holder.SetActive(true);
            var manager = (Component)Object.FindObjectOfType(typeof(DetachedPluginManager));
            Assert.IsNotNull(manager, "enabling the listener made the manager");
            made.Add(manager.gameObject);
            Assert.AreEqual("DetachedPluginManager", manager.gameObject.name);
            Assert.AreSame(PluginManagerBase.GetHostObject().transform, manager.transform.parent);

            CheckListener(manager, listener, new[]
            {
                new[] { "sessionOpened", "s1", "sessionOpenedEvent: s1" },
                new[] { "sessionClosed", "s1", "sessionClosedEvent: s1" },
                new[] { "itemGranted", "sword", "itemGrantedEvent: sword" },
                new[] { "itemRevoked", "shield", "itemRevokedEvent: shield" },
                new[] { "messageReceived", "hi", "messageReceivedEvent: hi" },
                new[] { "requestFailed", "timeout", SampleLogPrefixes.Failed + "timeout" },
                new[] { "viewDismissed", "panel", SampleLogPrefixes.Dismissed + "panel" },
            });

            // Enabling again makes no second manager.
            listener.enabled = true;
            Assert.AreEqual(1, Object.FindObjectsOfType(typeof(DetachedPluginManager)).Length);
            listener.enabled = false;
        }
    }
}
