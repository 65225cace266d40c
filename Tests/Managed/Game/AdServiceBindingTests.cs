using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The test host's interstitial and analytics halves: every entry point called since the last
    // take, one line each, "<entry>|<argument>|...", a null text as "(null)". Taking also forgets
    // what the host's halves cached.
    internal static class AdServiceCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Take();

        public static string[] TakeLines()
        {
            return Take().Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        }

        // The handheld player (platform 8) or a desktop (2); the device class is computed anew.
        public static void UseDevice(int platform, int width, int height)
        {
            const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static;
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, false);
            typeof(DeviceInfo).GetField("s_DeviceType", flags).SetValue(null, 0);
            Frames.SetDevice(platform, platform == 8 ? "iPad3,4" : "x86_64");
            Frames.SetScreen(width, height);
        }

        // A device-type code as DeviceInfo would answer it, on the handheld player, so that the
        // bindings reach the host's halves whatever the class.
        public static void UseDeviceType(int type)
        {
            const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static;
            Frames.SetDevice(8, "iPad3,4");
            typeof(DeviceInfo).GetField("s_DeviceType", flags).SetValue(null, type);
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, true);
        }

        public static void ForgetDevice()
        {
            UseDevice(8, 64, 48);
            const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static;
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, false);
        }
    }

    [TestFixture]
    public class AdBurstBindingTests
    {
        readonly List<GameObject> made = new List<GameObject>();

        [SetUp]
        public void Clean()
        {
            AdServiceCalls.TakeLines();
        }

        [TearDown]
        public void Restore()
        {
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            made.Clear();
            AdServiceCalls.ForgetDevice();
            AdServiceCalls.TakeLines();
        }

        static Dictionary<string, string> Pairs(params string[] keysAndValues)
        {
            var table = new Dictionary<string, string>();
            for (int i = 0; i + 1 < keysAndValues.Length; i += 2)
                table[keysAndValues[i]] = keysAndValues[i + 1];
            return table;
        }

        static void CallEveryMethod()
        {
            AdBurstBinding.init("id", "sig");
            AdBurstBinding.cacheInterstitial("LevelEnd");
            AdBurstBinding.showInterstitial("LevelEnd");
            AdBurstBinding.cacheMoreApps();
            AdBurstBinding.showMoreApps();
            AdBurstBinding.forceOrientation(ScreenOrientation.LandscapeLeft);
            AdBurstBinding.trackEvent("e");
            AdBurstBinding.trackEventWithMetadata("e", Pairs("k", "v"));
            AdBurstBinding.trackEventWithValue("e", 1.5f);
            AdBurstBinding.trackEventWithValueAndMetadata("e", 1.5f, null);
        }

        [Test]
        public void OffTheHandheldPlayerEveryMethodDoesNothingAndNothingIsCached()
        {
            foreach (int platform in new[] { 2, 11, 0 })
            {
                AdServiceCalls.UseDevice(platform, 1024, 768);
                CallEveryMethod();
                Assert.IsFalse(AdBurstBinding.hasCachedInterstitial("LevelEnd"), "platform " + platform);
                CollectionAssert.IsEmpty(AdServiceCalls.TakeLines(), "platform " + platform);
            }
        }

        [Test]
        public void OnTheHandheldPlayerEachMethodReachesItsEntryWithItsArgumentTexts()
        {
            AdServiceCalls.UseDevice(8, 1024, 768);
            var cases = new[]
            {
                new { call = (Action)(() => AdBurstBinding.init("app-7", "sig-7")), line = "_adBurstInit|app-7|sig-7" },
                new { call = (Action)(() => AdBurstBinding.init(null, "")), line = "_adBurstInit|(null)|" },
                new { call = (Action)(() => AdBurstBinding.cacheInterstitial("LevelEnd")), line = "_adBurstCacheInterstitial|LevelEnd" },
                new { call = (Action)(() => AdBurstBinding.showInterstitial("LevelEnd")), line = "_adBurstShowInterstitial|LevelEnd" },
                new { call = (Action)(() => AdBurstBinding.cacheMoreApps()), line = "_adBurstCacheMoreApps" },
                new { call = (Action)(() => AdBurstBinding.showMoreApps()), line = "_adBurstShowMoreApps" },
                new { call = (Action)(() => AdBurstBinding.forceOrientation(ScreenOrientation.AutoRotation)), line = "_adBurstForceOrientation|AutoRotation" },
                new { call = (Action)(() => AdBurstBinding.forceOrientation(ScreenOrientation.PortraitUpsideDown)), line = "_adBurstForceOrientation|PortraitUpsideDown" },
                new { call = (Action)(() => AdBurstBinding.trackEvent("Opened")), line = "_adBurstTrackEvent|Opened" },
                new { call = (Action)(() => AdBurstBinding.trackEventWithMetadata("Opened", null)), line = "_adBurstTrackEventWithMetadata|Opened|null" },
                new { call = (Action)(() => AdBurstBinding.trackEventWithMetadata("Opened", Pairs())), line = "_adBurstTrackEventWithMetadata|Opened|{}" },
                new { call = (Action)(() => AdBurstBinding.trackEventWithMetadata("Opened", Pairs("a", "b\"c"))), line = "_adBurstTrackEventWithMetadata|Opened|{\"a\":\"b\\\"c\"}" },
                new { call = (Action)(() => AdBurstBinding.trackEventWithValue("Score", 2.5f)), line = "_adBurstTrackEventWithValue|Score|2.5" },
                new { call = (Action)(() => AdBurstBinding.trackEventWithValueAndMetadata("Score", -1.25f, null)), line = "_adBurstTrackEventWithValueAndMetadata|Score|-1.25|null" },
            };
            foreach (var c in cases)
            {
                c.call();
                CollectionAssert.AreEqual(new[] { c.line }, AdServiceCalls.TakeLines(), c.line);
            }

            Assert.IsFalse(AdBurstBinding.hasCachedInterstitial("LevelEnd"));
            AdBurstBinding.cacheInterstitial("LevelEnd");
            Assert.IsTrue(AdBurstBinding.hasCachedInterstitial("LevelEnd"), "the native answer comes back as a bool");
            Assert.IsFalse(AdBurstBinding.hasCachedInterstitial("Elsewhere"));
        }

        [Test]
        public void EachMessageRaisesItsEventAndTheNoPayloadEventsDropTheirText()
        {
            GameObject holder = new GameObject("some holder");
            made.Add(holder);
            var manager = (AdBurstManager)holder.AddComponent(typeof(AdBurstManager));
            Assert.AreEqual("AdBurstManager", holder.name, "the native half addresses the manager by its class name");
            Assert.AreSame(holder, GameObject.Find(AdBurstBinding.ManagerName));

            var heard = new List<string>();
            Action<string> failed = t => heard.Add("failToLoad " + t), cached = t => heard.Add("cache " + t),
                           dismissed = t => heard.Add("dismiss " + t), closed = t => heard.Add("close " + t),
                           clicked = t => heard.Add("click " + t), finished = t => heard.Add("finish " + t);
            Action moreFailed = () => heard.Add("moreAppsFailed"), moreCached = () => heard.Add("moreAppsCached");
            AdBurstManager.didFailToLoadInterstitialEvent += failed;
            AdBurstManager.didCacheInterstitialEvent += cached;
            AdBurstManager.didDismissInterstitialEvent += dismissed;
            AdBurstManager.didDismissInterstitialEvent += dismissed;   // added twice: called twice
            AdBurstManager.didCloseInterstitialEvent += closed;
            AdBurstManager.didClickInterstitialEvent += clicked;
            AdBurstManager.didFinishMoreAppsEvent += finished;
            AdBurstManager.didFailToLoadMoreAppsEvent += moreFailed;
            AdBurstManager.didCacheMoreAppsEvent += moreCached;
            AdBurstManager.didCloseInterstitialEvent -= clicked;   // never added: changes nothing
            try
            {
                holder.SendMessage("didFailToLoadInterstitial", "LevelEnd");
                manager.didCacheInterstitial("");
                manager.didDismissInterstitial("LevelEnd");
                manager.didCloseInterstitial("LevelEnd");
                manager.didClickInterstitial("LevelEnd");
                manager.didFinishMoreApps("click");
                manager.didFailToLoadMoreApps("");
                manager.didCacheMoreApps("");
                manager.didCacheMoreApps("unexpected text");
            }
            finally
            {
                AdBurstManager.didFailToLoadInterstitialEvent -= failed;
                AdBurstManager.didCacheInterstitialEvent -= cached;
                AdBurstManager.didDismissInterstitialEvent -= dismissed;
                AdBurstManager.didDismissInterstitialEvent -= dismissed;
                AdBurstManager.didCloseInterstitialEvent -= closed;
                AdBurstManager.didClickInterstitialEvent -= clicked;
                AdBurstManager.didFinishMoreAppsEvent -= finished;
                AdBurstManager.didFailToLoadMoreAppsEvent -= moreFailed;
                AdBurstManager.didCacheMoreAppsEvent -= moreCached;
            }
            CollectionAssert.AreEqual(new[] { "failToLoad LevelEnd", "cache ", "dismiss LevelEnd", "dismiss LevelEnd", "close LevelEnd",
                                              "click LevelEnd", "finish click", "moreAppsFailed", "moreAppsCached", "moreAppsCached" },
                                      heard);
            manager.didDismissInterstitial("LevelEnd");   // nobody listens any more: nothing happens
            Assert.AreEqual(10, heard.Count);
        }
    }

    [TestFixture]
    public class StatwiseBindingTests
    {
        readonly List<GameObject> made = new List<GameObject>();

        [SetUp]
        public void Clean()
        {
            AdServiceCalls.TakeLines();
        }

        [TearDown]
        public void Restore()
        {
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            made.Clear();
            AdServiceCalls.ForgetDevice();
            AdServiceCalls.TakeLines();
        }

        [Test]
        public void OffTheHandheldPlayerEveryMethodDoesNothingAndNoAdIsAvailable()
        {
            AdServiceCalls.UseDevice(2, 1024, 768);
            StatwiseBinding.startSession("key");
            StatwiseBinding.logEvent("e", false);
            StatwiseBinding.logEventWithParameters("e", null, false);
            StatwiseBinding.endTimedEvent("e");
            StatwiseBinding.endTimedEvent("e", null);
            StatwiseBinding.setAge(30);
            StatwiseBinding.setGender("f");
            StatwiseBinding.setUserId("player");
            StatwiseBinding.setSessionReportsOnCloseEnabled(true);
            StatwiseBinding.setSessionReportsOnPauseEnabled(true);
            StatwiseBinding.adsInitialize(true);
            StatwiseBinding.adsSetUserCookies("{}");
            StatwiseBinding.adsClearUserCookies();
            StatwiseBinding.adsSetKeywords("{}");
            StatwiseBinding.adsClearKeywords();
            StatwiseBinding.fetchAdForSpace("menu", 1);
            StatwiseBinding.fetchAndDisplayAdForSpace("menu", 1);
            StatwiseBinding.displayAdForSpace("menu", 1);
            StatwiseBinding.removeAdFromSpace("menu");
            Assert.IsFalse(StatwiseBinding.isAdAvailableForSpace("menu", 1));
            CollectionAssert.IsEmpty(AdServiceCalls.TakeLines());
        }

        // The parameters' text as the half received it, read back as JSON.
        static Hashtable ParametersOf(string line, int field)
        {
            var table = line.Split('|')[field].ToHashtable();
            Assert.IsNotNull(table, line);
            return table;
        }

        [Test]
        public void OnTheHandheldPlayerParametersAlwaysArriveAsAJsonObjectAndBoolsAsOneOrZero()
        {
            AdServiceCalls.UseDevice(8, 1024, 768);
            StatwiseBinding.logEventWithParameters("NoParameters", null, false);
            var pairs = new Dictionary<string, string>();
            pairs["a"] = "b";
            pairs["c"] = "d";
            StatwiseBinding.logEventWithParameters("TwoPairs", pairs, true);
            StatwiseBinding.endTimedEvent("Timed");
            StatwiseBinding.endTimedEvent("Timed", null);
            StatwiseBinding.logEvent("Plain", false);
            StatwiseBinding.logEvent("Plain", true);
            StatwiseBinding.setSessionReportsOnCloseEnabled(true);
            StatwiseBinding.setSessionReportsOnPauseEnabled(false);
            StatwiseBinding.startSession("k-1");
            StatwiseBinding.setAge(31);
            StatwiseBinding.fetchAdForSpace("menu", 2);

            string[] lines = AdServiceCalls.TakeLines();
            CollectionAssert.AreEqual(new[] { "_statwiseLogEventWithParameters|NoParameters|{}|0",
                                              lines[1],
                                              "_statwiseEndTimedEvent|Timed|{}", "_statwiseEndTimedEvent|Timed|{}",
                                              "_statwiseLogEvent|Plain|0", "_statwiseLogEvent|Plain|1",
                                              "_statwiseSetSessionReportsOnCloseEnabled|1", "_statwiseSetSessionReportsOnPauseEnabled|0",
                                              "_statwiseStartSession|k-1", "_statwiseSetAge|31", "_statwiseFetchAdForSpace|menu|2" },
                                      lines);
            StringAssert.StartsWith("_statwiseLogEventWithParameters|TwoPairs|", lines[1]);
            StringAssert.EndsWith("|1", lines[1]);
            Hashtable two = ParametersOf(lines[1], 2);
            Assert.AreEqual(2, two.Count);
            Assert.AreEqual("b", two["a"]);
            Assert.AreEqual("d", two["c"]);

            StatwiseBinding.fetchAdForSpace("menu", 2);
            Assert.IsTrue(StatwiseBinding.isAdAvailableForSpace("menu", 2), "the native answer comes back as a bool");
            Assert.IsFalse(StatwiseBinding.isAdAvailableForSpace("level", 2));
        }

        [Test]
        public void EachMessageRaisesItsEventAndARewardArrivesAsItsDecodedTable()
        {
            GameObject holder = new GameObject("some holder");
            made.Add(holder);
            var manager = (StatwiseManager)holder.AddComponent(typeof(StatwiseManager));
            Assert.AreEqual("StatwiseManager", holder.name);

            var heard = new List<string>();
            var rewards = new List<Hashtable>();
            Action<string> received = t => heard.Add("receive " + t), failed = t => heard.Add("fail " + t),
                           dismissed = t => heard.Add("dismiss [" + t + "]"), leaving = t => heard.Add("leave " + t),
                           unrendered = t => heard.Add("render " + t);
            Action<Hashtable> rewarded = table => rewards.Add(table);
            StatwiseManager.spaceDidReceiveAdEvent += received;
            StatwiseManager.spaceDidFailToReceiveAdEvent += failed;
            StatwiseManager.spaceDidDismissEvent += dismissed;
            StatwiseManager.spaceWillLeaveApplicationEvent += leaving;
            StatwiseManager.spaceDidFailToRenderEvent += unrendered;
            StatwiseManager.spaceDidRewardEvent += rewarded;
            Frames.WatchLog();
            try
            {
                manager.spaceDidReceiveAd("menu");
                manager.spaceDidFailToReceiveAd("menu");
                manager.spaceDidDismiss("");
                manager.spaceWillLeaveApplication("menu");
                manager.spaceDidFailToRender("menu");
                manager.spaceDidReward("{\"coins\": \"5\", \"adSpace\": \"menu\"}");
                manager.spaceDidReward("[1, 2]");
                int errors = Frames.WatchedErrors();
                manager.spaceDidReward("{\"coins\": 1-2}");   // a number the reader refuses
                Assert.AreEqual(errors + 1, Frames.WatchedErrors(), "the refused reward is logged once");
                StringAssert.DoesNotContain("coins", Frames.WatchedMessages(), "the reward's text stays out of the log");
            }
            finally
            {
                Frames.UnwatchLog();
                StatwiseManager.spaceDidReceiveAdEvent -= received;
                StatwiseManager.spaceDidFailToReceiveAdEvent -= failed;
                StatwiseManager.spaceDidDismissEvent -= dismissed;
                StatwiseManager.spaceWillLeaveApplicationEvent -= leaving;
                StatwiseManager.spaceDidFailToRenderEvent -= unrendered;
                StatwiseManager.spaceDidRewardEvent -= rewarded;
            }
            CollectionAssert.AreEqual(new[] { "receive menu", "fail menu", "dismiss []", "leave menu", "render menu" }, heard);
            Assert.AreEqual(3, rewards.Count);
            Assert.AreEqual(2, rewards[0].Count);
            Assert.AreEqual("5", rewards[0]["coins"]);
            Assert.AreEqual("menu", rewards[0]["adSpace"]);
            Assert.IsNull(rewards[1], "an array is no reward table");
            Assert.IsNull(rewards[2]);
        }
    }
}
