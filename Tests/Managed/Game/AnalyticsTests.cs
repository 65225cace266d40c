using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A services.json with both analytics keys and both interstitial credential pairs, and the
    // objects a test made; on Dispose everything goes and the device is computed anew.
    internal sealed class AdServicesBed : IDisposable
    {
        public const string PadKey = "stw-pad-4f1e", OtherKey = "stw-other-93aa";
        public const string PhoneId = "ab-phone-id-11", PhoneSignature = "ab-phone-sig-22";
        public const string PadId = "ab-pad-id-33", PadSignature = "ab-pad-sig-44";
        public static readonly string[] Secrets = { PadKey, OtherKey, PhoneId, PhoneSignature, PadId, PadSignature };

        readonly string settings;
        readonly List<GameObject> made = new List<GameObject>();

        public AdServicesBed()
        {
            Native.AnswerEditor(false);
            settings = Path.Combine(Path.GetTempPath(), "adservices-" + Guid.NewGuid().ToString("N") + ".json");
            File.WriteAllText(settings, "{\"credentials\": {\"Statwise\": {\"KeyIPad\": \"" + PadKey + "\", \"KeyOther\": \"" + OtherKey +
                                        "\"}, \"AdBurst\": {\"PhoneAppId\": \"" + PhoneId + "\", \"PhoneAppSignature\": \"" + PhoneSignature +
                                        "\", \"PadAppId\": \"" + PadId + "\", \"PadAppSignature\": \"" + PadSignature + "\"}}}");
            ServiceSettings.UseFile(settings);
            InterstitialController.Initialised = false;
            InterstitialController.Instance = null;
            RemoteSwitch.Instance = null;
            AdServiceCalls.TakeLines();
            Frames.WatchLog();
        }

        public T Make<T>(string name = null) where T : Component
        {
            GameObject holder = new GameObject(name ?? typeof(T).Name + " holder");
            made.Add(holder);
            return (T)holder.AddComponent(typeof(T));
        }

        public void Keep(GameObject holder)
        {
            made.Add(holder);
        }

        // The ad-provider switch with its value (its Start, which asks the network, never runs here).
        public RemoteSwitch Provider(int value)
        {
            RemoteSwitch provider = Make<RemoteSwitch>();
            provider.value = value;
            return provider;
        }

        // No session key or credential in any line logged so far.
        public static void AssertNoSecretLogged()
        {
            string log = Frames.WatchedMessages();
            foreach (string secret in Secrets)
                StringAssert.DoesNotContain(secret, log);
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            RemoteSwitch.Instance = null;
            InterstitialController.Instance = null;
            InterstitialController.Initialised = false;
            Native.AnswerEditor(false);
            ServiceSettings.Forget();
            File.Delete(settings);
            AdServiceCalls.ForgetDevice();
            AdServiceCalls.TakeLines();
        }
    }

    [TestFixture]
    public class AnalyticsTests
    {
        AdServicesBed bed;

        // As a new run: no session begun yet.
        static void NewRun()
        {
            typeof(Analytics).GetField("s_RunSessionStarted", System.Reflection.BindingFlags.NonPublic |
                                       System.Reflection.BindingFlags.Static).SetValue(null, false);
        }

        [SetUp]
        public void Open()
        {
            bed = new AdServicesBed();
            NewRun();
        }

        [TearDown]
        public void Close() { bed.Dispose(); }

        [Test]
        public void OneSessionARunBegunWithTheKeyOfTheDeviceClassAndTheReportSwitchesOnce()
        {
            var cases = new[]
            {
                new { type = 3, session = "_statwiseStartSession|" + AdServicesBed.PadKey },
                new { type = 1, session = "_statwiseStartSession|" + AdServicesBed.OtherKey },
                new { type = 4, session = "_statwiseStartSession|" + AdServicesBed.OtherKey },
                new { type = 7, session = "_statwiseStartSession|" + AdServicesBed.OtherKey },
                new { type = 5, session = "_statwiseStartSession|" + AdServicesBed.OtherKey },
                new { type = 6, session = (string)null },   // Android: no session, the switches all the same
            };
            foreach (var c in cases)
            {
                AdServiceCalls.UseDeviceType(c.type);
                NewRun();
                Analytics analytics = bed.Make<Analytics>();
                analytics.StartSession();
                analytics.StartSession();
                var expected = new List<string>();
                if (c.session != null)
                    expected.Add(c.session);
                expected.Add("_statwiseSetSessionReportsOnCloseEnabled|1");
                expected.Add("_statwiseSetSessionReportsOnPauseEnabled|1");
                CollectionAssert.AreEqual(expected, AdServiceCalls.TakeLines(), "device type " + c.type);
                Assert.IsTrue(analytics.SessionStarted, "device type " + c.type);
                Object.DestroyImmediate(analytics.gameObject);
            }
            StringAssert.Contains("Analytics: starting the session for an iPad", Frames.WatchedMessages());
            AdServicesBed.AssertNoSecretLogged();
        }

        [Test]
        public void ASceneLoadedAgainOrAComponentMadeAnewStartsNoSecondSession()
        {
            AdServiceCalls.UseDeviceType(3);
            Analytics first = bed.Make<Analytics>("scene analytics");
            first.StartSession();
            Analytics duplicate = bed.Make<Analytics>("the scene's copy after a reload");
            duplicate.StartSession();   // its Start runs before its destruction at the end of the frame
            Object.DestroyImmediate(first.gameObject);
            Analytics remade = Analytics.Instance;
            bed.Keep(remade.gameObject);
            remade.StartSession();
            CollectionAssert.AreEqual(new[] { "_statwiseStartSession|" + AdServicesBed.PadKey, "_statwiseSetSessionReportsOnCloseEnabled|1",
                                              "_statwiseSetSessionReportsOnPauseEnabled|1" },
                                      AdServiceCalls.TakeLines());
            Assert.IsTrue(remade.SessionStarted, "the run's session counts for every component");
        }

        [Test]
        public void TheEditorStartsNoSessionAndSetsUpNothingButStillPassesEventsOn()
        {
            AdServiceCalls.UseDeviceType(3);
            Native.AnswerEditor(true);
            Analytics analytics = bed.Make<Analytics>();
            analytics.StartSession();
            analytics.InitInterstitials();
            analytics.LogFixedEventB();
            Assert.IsFalse(analytics.SessionStarted);
            CollectionAssert.AreEqual(new[] { "_statwiseLogEvent|LevelCreated|0" }, AdServiceCalls.TakeLines());
        }

        [Test]
        public void EventsCarryTheGamesVocabularyTheLevelNameOsAndModelOnly()
        {
            AdServiceCalls.UseDeviceType(3);
            Analytics analytics = bed.Make<Analytics>();
            AdServiceCalls.TakeLines();
            string os = SystemInfo.operatingSystem, model = SystemInfo.deviceModel;
            var cases = new[]
            {
                new { log = (Action)(() => analytics.LogEventWithValue("Level 3, the long one")), name = "LevelStart",
                      parameters = new[] { "LevelName", "Level 3, the long one" }, eventName = "LevelStart" },
                new { log = (Action)(() => analytics.LogTwoParamEventA()), name = "RecordingOff",
                      parameters = new[] { "Model", model, "OS", os }, eventName = "LevelStart" },
                new { log = (Action)(() => analytics.LogTwoParamEventB()), name = "RecordingOn",
                      parameters = new[] { "Model", model, "OS", os }, eventName = "LevelStart" },
                new { log = (Action)(() => analytics.LogFixedEventB()), name = "LevelCreated", parameters = (string[])null, eventName = "LevelStart" },
                new { log = (Action)(() => analytics.LogFixedEventC()), name = "RecordingReplayed", parameters = (string[])null, eventName = "LevelStart" },
                new { log = (Action)(() => analytics.LogFixedEventG()), name = "LevelUploaded", parameters = (string[])null, eventName = "LevelStart" },
                new { log = (Action)(() => analytics.LogFixedEventD()), name = "MyLevelsShown", parameters = (string[])null, eventName = "MyLevelsShown" },
                new { log = (Action)(() => analytics.LogFixedEventE()), name = "OnlineLevelsShown", parameters = (string[])null, eventName = "OnlineLevelsShown" },
                new { log = (Action)(() => analytics.LogFixedEventF()), name = "TutorialShown", parameters = (string[])null, eventName = "TutorialShown" },
            };
            foreach (var c in cases)
            {
                c.log();
                string[] lines = AdServiceCalls.TakeLines();
                Assert.AreEqual(1, lines.Length, c.name);
                string[] fields = lines[0].Split('|');
                Assert.AreEqual(c.name, fields[1], lines[0]);
                Assert.AreEqual("0", fields[fields.Length - 1], "untimed: " + lines[0]);
                if (c.parameters == null)
                    Assert.AreEqual("_statwiseLogEvent", fields[0], lines[0]);
                else
                {
                    Assert.AreEqual("_statwiseLogEventWithParameters", fields[0], lines[0]);
                    Hashtable sent = fields[2].ToHashtable();
                    Assert.AreEqual(c.parameters.Length / 2, sent.Count, lines[0]);
                    for (int i = 0; i < c.parameters.Length; i += 2)
                        Assert.AreEqual(c.parameters[i + 1], sent[c.parameters[i]], lines[0]);
                }
                Assert.AreEqual(c.eventName, analytics.EventName, c.name);
                StringAssert.Contains("Analytics: " + c.name, Frames.WatchedMessages());
            }
            StringAssert.Contains("Analytics: LevelStart {LevelName=Level 3, the long one}", Frames.WatchedMessages());
            Assert.AreEqual(GameNames.AnalyticsEvents.LevelNameKey, "LevelName");
        }

        [Test]
        public void TheInstanceIsTheScenesAwakenedComponentAndADuplicateGoes()
        {
            Analytics scenes = bed.Make<Analytics>("scene analytics");
            Assert.AreSame(scenes, Analytics.Instance);
            Assert.AreEqual(1, Object.FindObjectsOfType(typeof(Analytics)).Length, "nothing was created");
            Analytics duplicate = bed.Make<Analytics>("second analytics");
            GameObject duplicateHolder = duplicate.gameObject;
            Frames.Run(1, 0.02);
            Assert.IsTrue(duplicateHolder == null, "the duplicate's object is destroyed");
            Assert.AreSame(scenes, Analytics.Instance);

            Object.DestroyImmediate(scenes.gameObject);
            Analytics made = Analytics.Instance;
            bed.Keep(made.gameObject);
            Assert.AreEqual(GameNames.Objects.Analytics, made.gameObject.name, "none left: a new one on its own object");
            Assert.AreSame(made, Analytics.Instance);
        }

        [Test]
        public void InitInterstitialsCountsEveryDeviceButAnIPadAsAnIPhone()
        {
            // device type -> pad credentials
            var cases = new[] { new { type = 3, pad = true }, new { type = 1, pad = false }, new { type = 4, pad = false },
                                new { type = 7, pad = false }, new { type = 5, pad = false }, new { type = 6, pad = false } };
            foreach (var c in cases)
            {
                AdServiceCalls.UseDeviceType(c.type);
                Analytics analytics = bed.Make<Analytics>();
                AdServiceCalls.TakeLines();
                analytics.InitInterstitials();
                string expected = "_adBurstInit|" + (c.pad ? AdServicesBed.PadId + "|" + AdServicesBed.PadSignature
                                                           : AdServicesBed.PhoneId + "|" + AdServicesBed.PhoneSignature);
                CollectionAssert.AreEqual(new[] { expected }, AdServiceCalls.TakeLines(), "device type " + c.type);
                Object.DestroyImmediate(analytics.gameObject);
            }
            AdServicesBed.AssertNoSecretLogged();
        }
    }
}
