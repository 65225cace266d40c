using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // What the test host's video-ad half answers: an entry point's text, "1" for true. Taking the
    // calls (AdServiceCalls) forgets the answers.
    internal static class VideoAdHostHalf
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Answer(string entry, string answer);
    }

    // The facade over the host's recording half: what it asks the half, when, and what it does to
    // the game's time and sound around a show.
    [TestFixture]
    public class VideoAdFacadeTests
    {
        const string PadId = "pad-game-id-8152";
        const string OtherId = "other-game-id-9263";
        string folder;
        readonly List<GameObject> made = new List<GameObject>();

        internal static void ForgetFacade()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(VideoAdFacade)))
                Object.DestroyImmediate(((Component)found).gameObject);
            VideoAdFacade.Instance = null;
            VideoAdFacade.CampaignsReady = false;
            VideoAdFacade.ImpactOpen = false;
            VideoAdFacade.SavedTimeScale = 1;
            VideoAdFacade.SavedVolume = 1;
            VideoAdFacade.GamerSid = "";
            VideoAdFacade.RewardItemNameKey = "";
            VideoAdFacade.RewardItemPictureKey = "";
        }

        internal static string UseGameIds(string pad, string other)
        {
            string dir = Path.Combine(Path.GetTempPath(), "mirel-video-ad-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(dir);
            string path = Path.Combine(dir, ServiceSettings.FileName);
            File.WriteAllText(path, "{\"credentials\": {\"VideoAd\": {\"GameIdPad\": \"" + pad + "\", \"GameIdOther\": \"" + other + "\"}}}");
            ServiceSettings.UseFile(path);
            return dir;
        }

        VideoAdFacade MakeFacade(string name)
        {
            var holder = new GameObject(name);
            made.Add(holder);
            return (VideoAdFacade)holder.AddComponent(typeof(VideoAdFacade));
        }

        VideoAdFacade ReadyFacade()
        {
            VideoAdFacade facade = MakeFacade("Ads");
            facade.onCampaignsAvailable("");
            AdServiceCalls.TakeLines();
            return facade;
        }

        [SetUp]
        public void SetUp()
        {
            ForgetFacade();
            folder = UseGameIds(PadId, OtherId);
            AdServiceCalls.UseDevice(8, 1024, 768);
            AdServiceCalls.TakeLines();
            Time.timeScale = 1;
            AudioListener.volume = 1;
        }

        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            made.Clear();
            ForgetFacade();
            ServiceSettings.Forget();
            Directory.Delete(folder, true);
            AdServiceCalls.ForgetDevice();
            AdServiceCalls.TakeLines();
            Time.timeScale = 1;
            AudioListener.volume = 1;
        }

        [Test]
        public void TheDeviceClassChoosesTheGameIdWhichIsPassedToInitButNeverLogged()
        {
            var cases = new[]
            {
                new object[] { "iPad2,5", 15, PadId },   // an iPad mini
                new object[] { "iPhone5,1", 13, OtherId },
                new object[] { "iPad3,4", 16, PadId },
                new object[] { "iPad1,1", 7, PadId },
                new object[] { "iPad9,9", 10002, PadId },
                new object[] { "iPhone4,1", 11, OtherId },
                new object[] { "iPod5,1", 14, OtherId },
            };
            foreach (object[] row in cases)
            {
                ForgetFacade();
                Frames.SetDevice(8, (string)row[0]);
                Assert.AreEqual((int)row[1], iPhone.generation, (string)row[0]);
                Frames.WatchLog();
                VideoAdFacade facade = MakeFacade("VideoAds");
                facade.DebugMode = true;
                Assert.AreSame(facade, VideoAdFacade.SharedInstance);
                Assert.AreEqual((string)row[2], facade.GameId, (string)row[0]);
                string[] lines = AdServiceCalls.TakeLines();
                Assert.AreEqual(new[] { "init|" + row[2] + "|0|0|VideoAds|0" }, lines, (string)row[0]);
                string log = Frames.WatchedMessages();
                Frames.UnwatchLog();
                StringAssert.DoesNotContain(PadId, log);
                StringAssert.DoesNotContain(OtherId, log);
            }
        }

        [Test]
        public void WithoutAFacadeNothingIsInitialisedAndAShowIsRefused()
        {
            Assert.IsNull(VideoAdFacade.SharedInstance);
            VideoAdFacade.CampaignsReady = true;
            VideoAdHostHalf.Answer("showImpact", "1");
            Assert.IsFalse(VideoAdFacade.showImpact());
            Assert.AreEqual(new string[0], AdServiceCalls.TakeLines());
            Assert.AreEqual(1f, Time.timeScale);
        }

        [Test]
        public void ASecondFacadeIsDestroyedWithoutTouchingTheCallbacksWhichTheSharedOneClearsWhenItEnds()
        {
            VideoAdFacade first = MakeFacade("Ads");
            int called = 0;
            VideoAdFacade.setCampaignsAvailableCallback(() => ++called);
            // A scene loaded again brings a second facade: it goes, and takes no callback with it.
            VideoAdFacade second = MakeFacade("MoreAds");
            Frames.Run(1, 0.02);   // deferred destruction
            Assert.IsTrue(second == null, "the second facade's object is destroyed");
            Assert.AreSame(first, VideoAdFacade.SharedInstance);
            Assert.AreEqual(1, AdServiceCalls.TakeLines().Length, "initialised once");
            first.onCampaignsAvailable("");
            Assert.AreEqual(1, called, "the duplicate's end left the callback set");

            // The shared facade ending with an ad open gives back time and sound.
            Time.timeScale = 0.25f;
            AudioListener.volume = 0.5f;
            VideoAdHostHalf.Answer("showImpact", "1");
            Assert.IsTrue(VideoAdFacade.showImpact());
            Assert.AreEqual(0f, Time.timeScale);
            Object.DestroyImmediate(first.gameObject);
            Assert.IsFalse(VideoAdFacade.ImpactOpen);
            Assert.AreEqual(0.25f, Time.timeScale, 1e-6f);
            Assert.AreEqual(0.5f, AudioListener.volume, 1e-6f);
            called = 0;
            VideoAdFacade.CampaignsReady = false;
            ReadyFacade();
            Assert.AreEqual(0, called, "the callback went with the first facade");
        }

        [Test]
        public void ShowingBeforeCampaignsAreAvailableIsRefusedWithoutCallingTheService()
        {
            MakeFacade("Ads");
            AdServiceCalls.TakeLines();
            VideoAdHostHalf.Answer("showImpact", "1");
            Assert.IsFalse(VideoAdFacade.showImpact());
            Assert.IsFalse(VideoAdFacade.hideImpact());
            Assert.AreEqual(new string[0], AdServiceCalls.TakeLines());
        }

        [Test]
        public void AfterAFailedFetchTheRewardQueriesAnswerNothingAndCallNothing()
        {
            VideoAdFacade facade = ReadyFacade();
            facade.onCampaignsFetchFailed("");
            foreach (string entry in new[] { "canShowCampaigns", "canShowImpact", "hasMultipleRewardItems", "setRewardItemKey" })
                VideoAdHostHalf.Answer(entry, "1");
            VideoAdHostHalf.Answer("getRewardItemKeys", "a;b");
            VideoAdHostHalf.Answer("getDefaultRewardItemKey", "a");
            VideoAdHostHalf.Answer("getCurrentRewardItemKey", "b");
            VideoAdHostHalf.Answer("getRewardItemDetailsWithKey", "Coins;coins.png");

            Assert.IsFalse(VideoAdFacade.canShowCampaigns());
            Assert.IsFalse(VideoAdFacade.canShowImpact());
            Assert.IsFalse(VideoAdFacade.hasMultipleRewardItems());
            Assert.IsFalse(VideoAdFacade.setRewardItemKey("a"));
            Assert.AreEqual("", VideoAdFacade.getDefaultRewardItemKey());
            Assert.AreEqual("", VideoAdFacade.getCurrentRewardItemKey());
            Assert.AreEqual(0, VideoAdFacade.getRewardItemKeys().Count);
            Assert.AreEqual(0, VideoAdFacade.getRewardItemDetailsWithKey("a").Count);
            VideoAdFacade.setDefaultRewardItemAsRewardItem();
            Assert.AreEqual(new string[0], AdServiceCalls.TakeLines());

            // The same queries once campaigns are back reach the half.
            facade.onCampaignsAvailable("");
            foreach (string entry in new[] { "canShowCampaigns", "canShowImpact", "hasMultipleRewardItems", "setRewardItemKey" })
                VideoAdHostHalf.Answer(entry, "1");
            VideoAdHostHalf.Answer("getDefaultRewardItemKey", "a");
            Assert.IsTrue(VideoAdFacade.canShowCampaigns());
            Assert.IsTrue(VideoAdFacade.canShowImpact());
            Assert.IsTrue(VideoAdFacade.hasMultipleRewardItems());
            Assert.IsTrue(VideoAdFacade.setRewardItemKey("a"));
            Assert.AreEqual("a", VideoAdFacade.getDefaultRewardItemKey());
            VideoAdFacade.setDefaultRewardItemAsRewardItem();
            Assert.AreEqual(new[] { "canShowCampaigns", "canShowImpact", "hasMultipleRewardItems", "setRewardItemKey|a",
                                    "getDefaultRewardItemKey", "setDefaultRewardItemAsRewardItem" }, AdServiceCalls.TakeLines());
        }

        [Test]
        public void AShowFreezesTimeAndSoundAndTheCloseRestoresWhatTheyWere()
        {
            VideoAdFacade facade = ReadyFacade();
            facade.OpenAnimated = true;
            facade.MuteVideoSounds = true;
            VideoAdFacade.setGamerSid("gamer-7");
            var order = new List<string>();
            VideoAdFacade.setImpactOpenedCallback(() => order.Add("opened " + VideoAdFacade.ImpactOpen));
            VideoAdFacade.setImpactClosedCallback(() => order.Add("closed " + Time.timeScale.ToString(System.Globalization.CultureInfo.InvariantCulture)));
            Time.timeScale = 0.5f;
            AudioListener.volume = 0.3f;

            VideoAdHostHalf.Answer("showImpact", "1");
            Assert.IsTrue(VideoAdFacade.showImpact());
            Assert.AreEqual(new[] { "showImpact|1|0|gamer-7|1|0" }, AdServiceCalls.TakeLines());
            Assert.IsTrue(VideoAdFacade.ImpactOpen);
            Assert.AreEqual(0f, Time.timeScale);
            Assert.AreEqual(0f, AudioListener.volume);
            VideoAdHostHalf.Answer("showImpact", "1");
            Assert.IsFalse(VideoAdFacade.showImpact(), "one ad at a time");
            Assert.AreEqual(new string[0], AdServiceCalls.TakeLines());

            VideoAdHostHalf.Answer("hideImpact", "1");
            Assert.IsTrue(VideoAdFacade.hideImpact());
            facade.onImpactClose("");
            Assert.IsFalse(VideoAdFacade.ImpactOpen);
            Assert.AreEqual(0.5f, Time.timeScale, 1e-6f);
            Assert.AreEqual(0.3f, AudioListener.volume, 1e-6f);
            Assert.AreEqual(new[] { "opened False", "closed 0.5" }, order);

            // A close with no ad open (the service's second, or a stray one) leaves the game's own
            // pause alone.
            Time.timeScale = 0;
            facade.onImpactClose("");
            Assert.AreEqual(0f, Time.timeScale);
            Assert.AreEqual(new[] { "opened False", "closed 0.5", "closed 0" }, order);

            // A refused show changes nothing.
            AdServiceCalls.TakeLines();
            Time.timeScale = 1;
            Assert.IsFalse(VideoAdFacade.showImpact());
            Assert.AreEqual(1f, Time.timeScale);
            Assert.IsFalse(VideoAdFacade.ImpactOpen);
        }

        [Test]
        public void RewardKeysKeepEmptyPartsAndDetailsNeedExactlyTwoParts()
        {
            ReadyFacade();
            VideoAdHostHalf.Answer("getRewardItemKeys", "coins;;gems");
            Assert.AreEqual(new[] { "coins", "", "gems" }, VideoAdFacade.getRewardItemKeys().ToArray());

            var cases = new[]
            {
                new[] { "Coins;coins.png", "2" },
                new[] { "Coins;coins.png;extra", "0" },
                new[] { "Coins", "0" },
                new[] { "", "0" },
            };
            foreach (string[] row in cases)
            {
                VideoAdHostHalf.Answer("getRewardItemDetailsKeys", "title;image");
                VideoAdHostHalf.Answer("getRewardItemDetailsWithKey", row[0]);
                Dictionary<string, string> details = VideoAdFacade.getRewardItemDetailsWithKey("coins");
                Assert.AreEqual(int.Parse(row[1]), details.Count, row[0]);
                if (details.Count == 2)
                {
                    Assert.AreEqual("Coins", details["title"]);
                    Assert.AreEqual("coins.png", details["image"]);
                }
            }
            Assert.AreEqual("title", VideoAdFacade.getRewardItemNameKey());
            Assert.AreEqual("image", VideoAdFacade.getRewardItemPictureKey());
            int fetched = 0;
            foreach (string line in AdServiceCalls.TakeLines())
                if (line == "getRewardItemDetailsKeys")
                    ++fetched;
            Assert.AreEqual(1, fetched, "the two detail keys are fetched once");
        }

        [Test]
        public void ShortDetailKeyTextsAreFetchedAgainUntilTheyHoldBothKeys()
        {
            ReadyFacade();
            VideoAdHostHalf.Answer("getRewardItemDetailsKeys", "a;");
            Assert.AreEqual("", VideoAdFacade.getRewardItemNameKey());
            AdServiceCalls.TakeLines();
            VideoAdHostHalf.Answer("getRewardItemDetailsKeys", "name;pic");
            Assert.AreEqual("name", VideoAdFacade.getRewardItemNameKey());
            Assert.AreEqual("pic", VideoAdFacade.getRewardItemPictureKey());
            Assert.AreEqual(new[] { "getRewardItemDetailsKeys" }, AdServiceCalls.TakeLines());
        }

        [Test]
        public void EachMessageSetsItsStateAndCallsOnlyTheLastCallbackSet()
        {
            VideoAdFacade facade = MakeFacade("Ads");
            var calls = new List<string>();
            VideoAdFacade.setCampaignsAvailableCallback(() => calls.Add("old available"));
            VideoAdFacade.setCampaignsAvailableCallback(() => calls.Add("available " + VideoAdFacade.CampaignsReady));
            VideoAdFacade.setCampaignsFetchFailedCallback(() => calls.Add("old failed"));
            VideoAdFacade.setCampaignsFetchFailedCallback(() => calls.Add("failed " + VideoAdFacade.CampaignsReady));
            VideoAdFacade.setVideoStartedCallback(() => calls.Add("old started"));
            VideoAdFacade.setVideoStartedCallback(() => calls.Add("started"));
            VideoAdFacade.setVideoCompletedCallback(key => calls.Add("old completed"));
            VideoAdFacade.setVideoCompletedCallback(key => calls.Add("completed " + key));
            VideoAdFacade.setImpactClosedCallback(() => calls.Add("old closed"));
            VideoAdFacade.setImpactClosedCallback(() => calls.Add("closed"));
            VideoAdFacade.setImpactOpenedCallback(() => calls.Add("old opened"));
            VideoAdFacade.setImpactOpenedCallback(() => calls.Add("opened"));

            facade.onCampaignsAvailable("");
            facade.onImpactOpen("");   // a log line only: the show calls the opened callback
            facade.onVideoStarted("");
            facade.onVideoCompleted("gems");
            facade.onImpactClose("");
            facade.onCampaignsFetchFailed("");
            Assert.AreEqual(new[] { "available True", "started", "completed gems", "closed", "failed False" }, calls);

            // Unset callbacks are skipped.
            VideoAdFacade.setVideoCompletedCallback(null);
            facade.onVideoCompleted("gems");
            Assert.AreEqual(5, calls.Count);
        }
    }
}
