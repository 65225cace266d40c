using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The service fronts on a machine without the platform services: they keep what they were
    // asked, in order, and answer as such a device would (nothing can record, Game Center is not
    // available, no report is confirmed).
    [TestFixture]
    public class ServiceRecorderTests
    {
        const int HostWidth = 64, HostHeight = 48;   // the test host's screen

        readonly List<Object> created = new List<Object>();

        T Make<T>() where T : Component
        {
            var holder = new GameObject(typeof(T).Name + "Test");
            created.Add(holder);
            return (T)holder.AddComponent(typeof(T));
        }

        static readonly string[] Keys = { GameNames.Preferences.GameCenterEnabled, GameNames.Preferences.GameCenterSecondSwitch,
                                          GameNames.Preferences.RecordingEnabled, GameNames.Preferences.RatePromptCounter };

        static void DeleteKeys()
        {
            foreach (string key in Keys)
                PlayerPrefs.DeleteKey(key);
        }

        [SetUp]
        public void StartClean()
        {
            DeleteKeys();
            GameCenterSettings.EnabledLoaded = false;
            GameCenterSettings.SecondSwitchLoaded = false;
            GameCenterSettings.AvailableChecked = false;
            VideoRecorder.RecordingActive = false;
            VideoRecorder.RecordingAvailable = false;
            VideoRecorder.Calls.Clear();
            Clipcast.Calls.Clear();
            Native.TakeNativeAlertCalls();
            GameCenterController.Calls.Clear();
        }

        [TearDown]
        public void DestroyCreated()
        {
            foreach (Object made in created)
                Object.DestroyImmediate(made);
            created.Clear();
            DeleteKeys();
        }

        [Test]
        public void TheGameCenterSwitchesStartOnWithoutWritingAndKeepWhatIsSet()
        {
            Assert.IsTrue(GameCenterSettings.GetEnabled(), "the music switch starts on");
            Assert.IsFalse(PlayerPrefs.HasKey(GameNames.Preferences.GameCenterEnabled), "reading the default writes nothing");
            Assert.IsFalse(GameCenterSettings.IsAvailable(), "no Game Center here");
            Assert.IsFalse(GameCenterSettings.GetSecondSwitch(), "the second switch is off where Game Center is unavailable");
            Assert.IsTrue(GameCenterSettings.IsSupported());

            var cases = new[] { false, true, false };
            foreach (bool on in cases)
            {
                GameCenterSettings.SetEnabled(on);
                GameCenterSettings.SetSecondSwitch(on);
                Assert.AreEqual(on ? 1 : 0, PlayerPrefs.GetInt(GameNames.Preferences.GameCenterEnabled, -1));
                Assert.AreEqual(on ? 1 : 0, PlayerPrefs.GetInt(GameNames.Preferences.GameCenterSecondSwitch, -1));
                // A new run reads what the last one stored.
                GameCenterSettings.EnabledLoaded = false;
                GameCenterSettings.SecondSwitchLoaded = false;
                Assert.AreEqual(on, GameCenterSettings.GetEnabled(), "enabled read back " + on);
                Assert.IsFalse(GameCenterSettings.GetSecondSwitch(), "still unavailable, whatever is stored");
                GameCenterSettings.SetAvailable(true);
                Assert.AreEqual(on, GameCenterSettings.GetSecondSwitch(), "second switch read back " + on);
                GameCenterSettings.SetAvailable(false);
            }
        }

        [Test]
        public void TheVideoRecorderKeepsEveryRequestInOrderAndPassesOnOnlyThoseThatFitItsState()
        {
            VideoRecorder recorder = Make<VideoRecorder>();
            recorder.StartRecording();   // the option is off: nothing reaches the service
            PlayerPrefs.SetInt(GameNames.Preferences.RecordingEnabled, 1);
            recorder.PlayLastRecording();   // nothing recorded yet
            recorder.StartRecording();
            recorder.StartRecording();   // already running
            var metadata = new Dictionary<string, object>();
            metadata["level"] = "Level02";
            metadata["time"] = 12.5f;
            recorder.SetMetadata(metadata);
            recorder.StopRecording();
            recorder.PlayLastRecording();
            recorder.ShowSharing();

            CollectionAssert.AreEqual(new[] { "StartRecording", "PlayLastRecording", "StartRecording", "StartRecording",
                                              "SetMetadata({level=Level02, time=12.5})", "StopRecording", "PlayLastRecording", "ShowSharing" },
                                      VideoRecorder.Calls.ToArray());
            CollectionAssert.AreEqual(new[] { "StartRecording", "SetMetadata({level=Level02, time=12.5})", "StopRecording",
                                              "PlayLastRecording", "Show" },
                                      Clipcast.Calls.ToArray());
            Assert.IsFalse(VideoRecorder.RecordingActive);
            Assert.IsTrue(VideoRecorder.RecordingAvailable);
            Assert.IsFalse(Clipcast.Instance.IsSupported(), "nothing can record here");
        }

        // The shell's calls so far, one string each.
        static string[] AlertCalls()
        {
            string calls = Native.TakeNativeAlertCalls();
            return calls.Length == 0 ? new string[0] : calls.Split(';');
        }

        [Test]
        public void AnAlertAnsweredWithButtonOneRunsItsActionOnce()
        {
            iPhoneUtilities alerts = Make<iPhoneUtilities>();
            Frames.WatchLog();
            try
            {
                alerts.ShowAlert(iPhoneUtilities.GameCenterAlert);
                alerts.ShowAlert(iPhoneUtilities.RateAlert);   // refused: one alert at a time
                Assert.IsTrue(alerts.AlertShowing);
                Assert.AreEqual(iPhoneUtilities.GameCenterAlert, alerts.CurrentAlert, "the refused alert is not remembered");
                StringAssert.Contains("alert 1 refused: alert 2 is open", Frames.WatchedMessages());
                alerts.DidDismissWithButtonIndex("1");
                alerts.DidDismissWithButtonIndex("1");   // a stray second answer
                Assert.IsFalse(alerts.AlertShowing);
                CollectionAssert.AreEqual(new[] { "ShowAlert(2)", "LaunchGameCenter" }, AlertCalls(),
                                          "one alert shown, and Sign in opens the Game Center application once");
            }
            finally
            {
                Frames.UnwatchLog();
            }

            // The rating prompt's other buttons: never again, or later; and Game Center's Cancel.
            var cases = new[]
            {
                new { kind = iPhoneUtilities.RateAlert, button = "0", counter = int.MaxValue },
                new { kind = iPhoneUtilities.RateAlert, button = "2", counter = 20 },
                new { kind = iPhoneUtilities.GameCenterAlert, button = "0", counter = 20 },
                new { kind = iPhoneUtilities.GameCenterAlert, button = "2", counter = 20 },
            };
            foreach (var c in cases)
            {
                alerts.ShowAlert(c.kind);
                alerts.DidDismissWithButtonIndex(c.button);
                string what = "alert " + c.kind + " button " + c.button;
                Assert.IsFalse(alerts.AlertShowing, what);
                Assert.AreEqual(c.counter, PlayerPrefs.GetInt(iPhoneUtilities.RatePromptKey, -1), what);
                CollectionAssert.AreEqual(new[] { "ShowAlert(" + c.kind + ")" }, AlertCalls(), what);
            }
            // A cancel after any alert closes it without an action.
            foreach (int kind in new[] { iPhoneUtilities.ResetAlert, iPhoneUtilities.RateAlert, iPhoneUtilities.GameCenterAlert })
            {
                alerts.ShowAlert(kind);
                alerts.AlertViewCanceled("");
                Assert.IsFalse(alerts.AlertShowing, "alert " + kind);
                alerts.DidDismissWithButtonIndex("0");   // after a cancel nothing is open
                CollectionAssert.AreEqual(new[] { "ShowAlert(" + kind + ")" }, AlertCalls(), "alert " + kind);
            }
            Assert.AreEqual(20, PlayerPrefs.GetInt(iPhoneUtilities.RatePromptKey, -1));
            Assert.AreEqual(GameNames.Preferences.RatePromptCounter, iPhoneUtilities.RatePromptKey);

            // A kind the shell has no alert for is not shown, so nothing waits for its answer and
            // the next alert still opens.
            foreach (int kind in new[] { -1, 3, 99 })
            {
                alerts.ShowAlert(kind);
                Assert.IsFalse(alerts.AlertShowing, "alert " + kind);
                CollectionAssert.IsEmpty(AlertCalls(), "alert " + kind);
            }
            alerts.ShowAlert(iPhoneUtilities.RateAlert);
            Assert.IsTrue(alerts.AlertShowing);
            CollectionAssert.AreEqual(new[] { "ShowAlert(1)" }, AlertCalls());
            alerts.AlertViewCanceled("");
        }

        // The reset alert's button 1 runs the pause menu's reset only when a pause menu exists;
        // without one it does nothing. Texts that are no decimal index act on nothing, with one error.
        [Test]
        public void TheResetWithoutAPauseMenuAndAnswersThatAreNoIndexDoNothing()
        {
            iPhoneUtilities alerts = Make<iPhoneUtilities>();
            Assert.IsNull(PauseMenu.Instance, "no pause menu in this scene");
            PlayerPrefs.SetInt(iPhoneUtilities.RatePromptKey, 7);
            Frames.WatchLog();
            try
            {
                alerts.ShowAlert(iPhoneUtilities.ResetAlert);
                alerts.DidDismissWithButtonIndex("1");
                Assert.IsFalse(alerts.AlertShowing);
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());

                foreach (string text in new[] { "", "two", "1.5", "0x1", " 1", "99999999999" })
                {
                    alerts.ShowAlert(iPhoneUtilities.RateAlert);
                    Frames.UnwatchLog();
                    Frames.WatchLog();
                    alerts.DidDismissWithButtonIndex(text);
                    Assert.AreEqual(1, Frames.WatchedErrors(), "\"" + text + "\": " + Frames.WatchedMessages());
                    StringAssert.Contains("is no button index", Frames.WatchedMessages());
                    Assert.IsFalse(alerts.AlertShowing, "\"" + text + "\" closes the alert");
                    Assert.AreEqual(7, PlayerPrefs.GetInt(iPhoneUtilities.RatePromptKey, -1), "\"" + text + "\" acts on nothing");
                }
                // Button 3 of the rating prompt is only named.
                alerts.ShowAlert(iPhoneUtilities.RateAlert);
                Frames.UnwatchLog();
                Frames.WatchLog();
                alerts.DidDismissWithButtonIndex("3");
                Assert.AreEqual(0, Frames.WatchedErrors());
                StringAssert.Contains("button 3 of alert 1 does nothing", Frames.WatchedMessages());
                Assert.AreEqual(7, PlayerPrefs.GetInt(iPhoneUtilities.RatePromptKey, -1));
            }
            finally
            {
                Frames.UnwatchLog();
                AlertCalls();
            }
        }

        // The persistent instance answers to the name the shell posts to.
        [Test]
        public void TheInstanceIsTheObjectTheShellPostsTo()
        {
            iPhoneUtilities instance = iPhoneUtilities.Instance;
            created.Add(instance.gameObject);
            Assert.AreEqual("iPhoneUtilities", instance.gameObject.name);
            Assert.AreSame(instance, iPhoneUtilities.Instance);
            Assert.AreSame(instance, ((GameObject)GameObject.Find("iPhoneUtilities")).GetComponent(typeof(iPhoneUtilities)));
        }

        // One front's requests, what each call log must then hold, in order, and what the front
        // must show afterwards.
        sealed class FrontCase
        {
            public string name;
            public Action run;
            public ServiceCallLog[] logs;
            public string[][] expected;
            public Action check;
        }

        [Test]
        public void TheOtherFrontsKeepTheirCallsInOrderAndConfirmNothing()
        {
            GameCenterController gameCenter = null;
            int reportsConfirmed = 0;
            Clipcast clipcast = null;
            int recordingsReported = 0;

            var cases = new[]
            {
                new FrontCase
                {
                    name = "Game Center",
                    run = () =>
                    {
                        gameCenter = Make<GameCenterController>();
                        gameCenter.AchievementsReported += allConfirmed => ++reportsConfirmed;
                        gameCenter.ShowLeaderboard("Level02Board");
                        gameCenter.ShowAchievements();
                        gameCenter.ReportScore(4200, "Level02Board");
                        gameCenter.ReportScore(7, "");
                        gameCenter.ReportAchievement(new[] { "FirstWin", "AllAboard" });
                        gameCenter.ReportAchievement(new string[0]);
                        Frames.Run(3, 0.1);
                    },
                    logs = new[] { GameCenterController.Calls },
                    expected = new[]
                    {
                        new[] { "ShowLeaderboard(Level02Board)", "ShowAchievements", "ReportScore(4200, Level02Board)",
                                "ReportScore(7, )", "ReportAchievement([FirstWin, AllAboard])", "ReportAchievement([])" },
                    },
                    check = () =>
                    {
                        // Nobody is signed in and Game Center has not answered: the first request's
                        // sign-in runs, the others are dropped but for the achievement queue.
                        Assert.AreEqual(0, reportsConfirmed, "no report is confirmed, not even an empty one");
                        Assert.IsTrue(gameCenter.Authenticating, "the sign-in waits for Game Center's answer");
                        Assert.IsTrue(gameCenter.ReportPending, "the latest report waits for the sign-in");
                        CollectionAssert.IsEmpty(gameCenter.PendingAchievements);
                        Assert.AreEqual(0, gameCenter.ReportedCount);
                        Assert.AreEqual("Level02Board", gameCenter.PendingLeaderboard);
                    },
                },
                new FrontCase
                {
                    name = "video capture service",
                    run = () =>
                    {
                        clipcast = Clipcast.Instance;
                        clipcast.RecordingStarted += () => ++recordingsReported;
                        clipcast.RecordingStopped += () => ++recordingsReported;
                        clipcast.StartRecording();
                        Assert.IsFalse(clipcast.IsRecording(), "a started recording is not recording");
                        clipcast.PauseRecording();
                        Assert.IsFalse(clipcast.IsPaused());
                        clipcast.ResumeRecording();
                        clipcast.SnapshotRenderbuffer();
                        clipcast.StopRecording();
                        clipcast.SetMetadata("level", null);   // nothing to send
                        clipcast.SetMetadata(new Dictionary<string, object>());
                        clipcast.SetMetadata("speed", 1.5f);
                        clipcast.SetTargetFPS(30);
                        clipcast.SetMotionFactor(24);
                        clipcast.SetMaxRecordingMinutesLength(5);
                        clipcast.SetLowMemoryDevice(true);
                        clipcast.SetDisableSingleCoreDevices(false);
                        clipcast.ShowWithPath("Recordings/last clip.mp4");
                        clipcast.PlayLastRecording();
                    },
                    logs = new[] { Clipcast.Calls },
                    expected = new[]
                    {
                        new[] { "StartRecording", "IsRecording", "PauseRecording", "IsPaused", "ResumeRecording", "SnapshotRenderbuffer",
                                "StopRecording", "SetMetadata({speed=1.5})", "SetTargetFPS(30)", "SetMotionFactor(24)",
                                "SetMaxRecordingMinutesLength(5)", "SetLowMemoryDevice(True)", "SetDisableSingleCoreDevices(False)",
                                "ShowWithPath(Recordings/last clip.mp4)", "PlayLastRecording" },
                    },
                    check = () =>
                    {
                        Assert.AreEqual(0, recordingsReported, "no recording is reported started or stopped");
                        Assert.AreSame(clipcast, Clipcast.Instance, "one front per process");
                    },
                },
            };

            foreach (FrontCase c in cases)
            {
                foreach (ServiceCallLog log in c.logs)
                    log.Clear();
                Frames.WatchLog();
                try
                {
                    c.run();
                    for (int i = 0; i < c.logs.Length; ++i)
                        CollectionAssert.AreEqual(c.expected[i], c.logs[i].ToArray(), c.name + ", call log " + i);
                    c.check();
                }
                finally
                {
                    Frames.UnwatchLog();
                }
            }
        }

        static void ForgetDevice()
        {
            const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Static;
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, false);
            typeof(DeviceInfo).GetField("s_DeviceType", flags).SetValue(null, 0);
        }

        // The device class decides: alerts only on iOS devices (elsewhere nothing is shown or
        // remembered), and the store page of the device's class behind the rating prompt's button 1.
        [Test]
        public void TheRatingPromptOpensTheStorePageOfTheDeviceClass()
        {
            var cases = new[]
            {
                new { platform = 8, width = 1024, height = 768, type = 3, address = iPhoneUtilities.StoreAddressIPad },
                new { platform = 8, width = 2048, height = 1536, type = 3, address = iPhoneUtilities.StoreAddressIPad },
                new { platform = 8, width = 480, height = 320, type = 1, address = iPhoneUtilities.StoreAddressIPhone },
                new { platform = 8, width = 960, height = 640, type = 4, address = iPhoneUtilities.StoreAddressIPhone },
                new { platform = 8, width = 1136, height = 640, type = 7, address = iPhoneUtilities.StoreAddressIPhone },
                new { platform = 11, width = 1280, height = 800, type = 6, address = (string)null },   // Android
                new { platform = 2, width = 1024, height = 768, type = 5, address = (string)null },    // desktop
            };
            iPhoneUtilities alerts = Make<iPhoneUtilities>();
            try
            {
                foreach (var c in cases)
                {
                    string what = c.platform + " " + c.width + "x" + c.height;
                    ForgetDevice();
                    Frames.SetDevice(c.platform, "iPad3,4");
                    Frames.SetScreen(c.width, c.height);
                    Assert.AreEqual(c.type, DeviceInfo.GetDeviceType(), what);
                    AlertCalls();
                    alerts.CurrentAlert = iPhoneUtilities.GameCenterAlert;
                    alerts.ShowAlert(iPhoneUtilities.RateAlert);
                    Assert.AreEqual(c.address != null, alerts.AlertShowing, what + ": alert open");
                    Assert.AreEqual(c.address != null ? iPhoneUtilities.RateAlert : iPhoneUtilities.GameCenterAlert,
                                    alerts.CurrentAlert, what + ": what is remembered");
                    CollectionAssert.AreEqual(c.address != null ? new[] { "ShowAlert(1)" } : new string[0], AlertCalls(), what);
                    // The answer as the shell would give it, on any device: only iOS classes have a page.
                    alerts.AlertShowing = true;
                    alerts.CurrentAlert = iPhoneUtilities.RateAlert;
                    Frames.WatchLog();
                    try
                    {
                        alerts.DidDismissWithButtonIndex("1");
                        string log = Frames.WatchedMessages();
                        if (c.address != null)
                            StringAssert.Contains("'" + c.address + "' is not opened", log, what);
                        else
                            StringAssert.DoesNotContain("OpenURL", log, what);
                    }
                    finally
                    {
                        Frames.UnwatchLog();
                    }
                    Assert.IsFalse(alerts.AlertShowing, what + ": closed");
                    Assert.IsTrue(GameCenterSettings.IsSupported(), what + ": Game Center looks everywhere");
                }
            }
            finally
            {
                Frames.SetScreen(HostWidth, HostHeight);
                Frames.SetDevice(8, "iPad3,4");
                ForgetDevice();
            }
        }

        [Test]
        public void AShuffleBagDealsEachNumberOncePerPassAndNeverStartsAPassWithTheLastOne()
        {
            var sizes = new[] { 1, 2, 3, 7 };
            foreach (int size in sizes)
            {
                var bag = new ShuffleBag(size);
                int lastOfPass = -1;
                for (int pass = 0; pass < 50; ++pass)
                {
                    var seen = new bool[size];
                    for (int i = 0; i < size; ++i)
                    {
                        int drawn = bag.NextCycling();
                        Assert.That(drawn >= 0 && drawn < size, "size " + size + ": " + drawn + " in range");
                        Assert.IsFalse(seen[drawn], "size " + size + ", pass " + pass + ": " + drawn + " dealt twice");
                        seen[drawn] = true;
                        if (i == 0 && size > 1)
                            Assert.AreNotEqual(lastOfPass, drawn, "size " + size + ", pass " + pass + " starts with the last one");
                    }
                    lastOfPass = bag.Current();
                    Assert.IsTrue(bag.IsExhausted());
                    Assert.AreEqual(-1, bag.Next(), "an exhausted pass deals nothing");
                }
            }
            var empty = new ShuffleBag(0);
            Assert.AreEqual(-1, empty.NextCycling());
            Assert.AreEqual(-1, empty.Current());
        }
    }
}
