using System.Collections.Generic;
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
            Analytics.Calls.Clear();
            iPhoneUtilities.Calls.Clear();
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

        [Test]
        public void AnalyticsKeepsItsEventsInOrderWithTheirParameters()
        {
            Analytics analytics = Make<Analytics>();
            analytics.LogEventWithValue("Level02");
            analytics.LogFixedEventC();
            analytics.LogEventWithValue("Level 3, the long one");
            analytics.LogFixedEventG();
            analytics.StartSession();
            analytics.StartSession();

            CollectionAssert.AreEqual(new[] { "LogEventWithParameters(LevelStart, {Level=Level02})", "LogEvent(RecordingReplayed)",
                                              "LogEventWithParameters(LevelStart, {Level=Level 3, the long one})",
                                              "LogEvent(LevelUploaded)", "StartSession" },
                                      Analytics.Calls.ToArray());
            Assert.AreEqual("LevelStart", analytics.EventName);
        }

        [Test]
        public void AnAlertAnsweredWithButtonOneRunsItsActionOnce()
        {
            iPhoneUtilities alerts = Make<iPhoneUtilities>();
            alerts.ShowAlert(iPhoneUtilities.GameCenterAlert);
            alerts.ShowAlert(iPhoneUtilities.RateAlert);   // refused: one alert at a time
            Assert.IsTrue(alerts.AlertShowing);
            alerts.DidDismissWithButtonIndex("1");
            alerts.DidDismissWithButtonIndex("1");   // a stray second answer
            Assert.IsFalse(alerts.AlertShowing);
            CollectionAssert.AreEqual(new[] { "ShowAlert(2)", "LaunchGameCenter" }, iPhoneUtilities.Calls.ToArray());

            // The rating prompt's other buttons: never again, or later.
            var cases = new[] { new { button = "0", counter = int.MaxValue }, new { button = "2", counter = 20 } };
            foreach (var c in cases)
            {
                alerts.ShowAlert(iPhoneUtilities.RateAlert);
                alerts.DidDismissWithButtonIndex(c.button);
                Assert.AreEqual(c.counter, PlayerPrefs.GetInt(GameNames.Preferences.RatePromptCounter, -1), "button " + c.button);
            }
            alerts.ShowAlert(iPhoneUtilities.RateAlert);
            alerts.AlertViewCanceled("");
            alerts.DidDismissWithButtonIndex("0");   // after a cancel nothing is open
            Assert.AreEqual(20, PlayerPrefs.GetInt(GameNames.Preferences.RatePromptCounter, -1));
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
