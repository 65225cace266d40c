using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Threading;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The gameplay-video component over the local native half: one persistent object that
    // initialises the half once, its forwarders, its metadata, its four receivers and the loader
    // of the thumbnails the half writes.
    [TestFixture]
    public class ClipcastTests
    {
        static void DestroyAll()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(Clipcast)))
                Object.DestroyImmediate(((Clipcast)found).gameObject);
        }

        static int Count()
        {
            return Object.FindObjectsOfType(typeof(Clipcast)).Length;
        }

        static void ShutDown(Clipcast clipcast)
        {
            typeof(Clipcast).GetMethod("OnApplicationQuit", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(clipcast, null);
        }

        [SetUp]
        public void StartClean()
        {
            DestroyAll();
            Clipcast.ShuttingDown = false;
            ClipcastHalfProbe.Configure("");
            Frames.WatchLog();
        }

        [TearDown]
        public void CleanUp()
        {
            Frames.UnwatchLog();
            DestroyAll();
            Clipcast.ShuttingDown = false;
            ServiceSettings.Forget();
            ClipcastHalfProbe.Configure("");
        }

        [Test]
        public void TheInstanceIsMadeOnceInitialisesTheHalfOnceAndAfterTheShutdownIsNeverMadeAgain()
        {
            Clipcast first = Clipcast.Instance;
            Assert.IsNotNull(first);
            Assert.AreEqual(Clipcast.ObjectName, first.gameObject.name);
            Assert.AreEqual(1, Count(), "one object");
            Assert.AreEqual(1, ClipcastHalfProbe.InitCount(), "the half is initialised once");

            Assert.AreSame(first, Clipcast.Instance);
            Assert.AreEqual(1, Count());
            Assert.AreEqual(1, ClipcastHalfProbe.InitCount(), "a second call initialises nothing");

            int heard = 0;
            first.RecordingStarted += () => ++heard;
            first.ThumbnailReadyAtFilePath += path => ++heard;
            ShutDown(first);
            Assert.IsTrue(Clipcast.ShuttingDown);
            Assert.AreEqual(0, first.RecordingStartedHandlers.Count + first.ThumbnailReadyHandlers.Count, "the lists are emptied");
            first.ClipcastRecordingStarted("");
            first.ClipcastThumbnailReadyAtFilePath("x");
            Assert.AreEqual(0, heard, "every handler was taken off its event");

            // Shutting down, the one left is still found, but none is made once it is gone.
            Assert.AreSame(first, Clipcast.Instance);
            Object.DestroyImmediate(first.gameObject);
            Assert.IsNull(Clipcast.Instance);
            Assert.AreEqual(0, Count(), "no component is made while shutting down");
        }

        [Test]
        public void OfTwoInTheSceneOneIsDestroyedAndTheSurvivorIsTheInstance()
        {
            Clipcast a = new GameObject("first").AddComponent<Clipcast>();
            Clipcast b = new GameObject("second").AddComponent<Clipcast>();
            Frames.Run(1, 0.02);
            Assert.AreEqual(1, Count());
            Clipcast survivor = (Clipcast)Object.FindObjectOfType(typeof(Clipcast));
            Assert.IsTrue(survivor == a || survivor == b);
            Assert.AreSame(survivor, Clipcast.Instance);
            Assert.AreEqual(1, ClipcastHalfProbe.InitCount());
        }

        [Test]
        public void EveryForwarderReachesItsEntryPointWithItsArgumentsAndResults()
        {
            ClipcastHalfProbe.Configure("{\"supported\": true, \"paused\": true}");
            Clipcast clipcast = Clipcast.Instance;
            ClipcastHalfProbe.TakeCalls();
            Assert.IsTrue(clipcast.IsSupported());
            Assert.IsFalse(clipcast.IsRecording());
            clipcast.StartRecording();
            Assert.IsTrue(clipcast.IsRecording(), "a bool result crosses as 1");
            Assert.IsTrue(clipcast.IsPaused(), "the script starts recordings paused");
            clipcast.ResumeRecording();
            Assert.IsFalse(clipcast.IsPaused());
            clipcast.PauseRecording();
            Assert.IsTrue(clipcast.IsPaused());
            clipcast.SnapshotRenderbuffer();
            clipcast.StopRecording();
            Assert.IsFalse(clipcast.IsRecording());
            clipcast.SetTargetFPS(30);
            clipcast.SetMotionFactor(-24);
            clipcast.SetMaxRecordingMinutesLength(5);
            clipcast.SetLowMemoryDevice(true);
            clipcast.SetDisableSingleCoreDevices(false);
            clipcast.ShowWithPath("Recordings/last clip.mp4");
            clipcast.Show();
            clipcast.PlayLastRecording();
            CollectionAssert.AreEqual(new[] { "StartRecording", "ResumeRecording", "PauseRecording", "SnapshotRenderbuffer", "StopRecording",
                                              "SetTargetFPS 30", "SetMotionFactor -24", "SetMaxRecordingMinutesLength 5",
                                              "SetLowMemoryDevice true", "SetDisableSingleCoreDevices false", "ShowWithPath", "Show",
                                              "PlayLastRecording" },
                                      ClipcastHalfProbe.TakeCalls());
        }

        [Test]
        public void MetadataIsSentAsOneJsonObjectAndAnEmptyOrMissingOneSendsNothing()
        {
            Clipcast clipcast = Clipcast.Instance;
            ClipcastHalfProbe.TakeCalls();
            var nothing = new Action[]
            {
                () => clipcast.SetMetadata(new Dictionary<string, object>()),
                () => clipcast.SetMetadata((Dictionary<string, object>)null),
                () => clipcast.SetMetadata("k", null),
                () => clipcast.SetMetadata(null, 5),
            };
            foreach (Action send in nothing)
                send();
            Assert.AreEqual(0, ClipcastHalfProbe.TakeCalls().Length, "nothing is sent");
            Assert.AreEqual("", ClipcastHalfProbe.Metadata());

            var table = new Dictionary<string, object>();
            table["k"] = 5;
            clipcast.SetMetadata(table);
            Assert.AreEqual("{\"k\":5}", ClipcastHalfProbe.Metadata(), "the integer goes unquoted");
            clipcast.SetMetadata("Level", "Level\"02");
            Assert.AreEqual("{\"Level\":\"Level\\\"02\"}", ClipcastHalfProbe.Metadata());
            CollectionAssert.AreEqual(new[] { "SetMetadata", "SetMetadata" }, ClipcastHalfProbe.TakeCalls());
        }

        [Test]
        public void EachReceiverRaisesItsEventTheThumbnailPathUnchangedAndTheOthersWithoutText()
        {
            Clipcast clipcast = Clipcast.Instance;
            var heard = new List<string>();
            Clipcast.ClipcastHandler hidden = () => heard.Add("hidden");
            clipcast.Hidden += hidden;
            clipcast.Hidden += hidden;   // added twice: called twice
            clipcast.RecordingStarted += () => heard.Add("started");
            clipcast.RecordingStopped += () => heard.Add("stopped");
            clipcast.ThumbnailReadyAtFilePath += path => heard.Add("thumbnail(" + path + ")");

            foreach (string text in new[] { "", "unexpected text" })
            {
                clipcast.ClipcastHidden(text);
                clipcast.ClipcastRecordingStarted(text);
                clipcast.ClipcastRecordingStopped(text);
            }
            clipcast.ClipcastThumbnailReadyAtFilePath("");
            clipcast.ClipcastThumbnailReadyAtFilePath("/caches/a b.png");
            CollectionAssert.AreEqual(new[] { "hidden", "hidden", "started", "stopped", "hidden", "hidden", "started", "stopped",
                                              "thumbnail()", "thumbnail(/caches/a b.png)" },
                                      heard);
            Assert.AreEqual(2, clipcast.HiddenHandlers.Count);

            heard.Clear();
            clipcast.Hidden -= hidden;
            clipcast.Hidden -= hidden;
            Assert.AreEqual(0, clipcast.HiddenHandlers.Count);
            clipcast.ClipcastHidden("");
            Assert.AreEqual(0, heard.Count, "a receiver without handlers does nothing");
        }

        // Runs frames until the loader answered, or gives up after two seconds.
        static void RunUntil(Func<bool> answered)
        {
            for (int i = 0; i < 400 && !answered(); ++i)
            {
                Frames.Run(1, 0.02);
                Thread.Sleep(5);
            }
        }

        [Test]
        public void OnlyAFileInsideTheCaptureFolderIsReadAndEveryOtherPathGoesToTheErrorCallback()
        {
            Clipcast clipcast = Clipcast.Instance;
            string folder = Clipcast.CaptureFolder();
            StringAssert.EndsWith("/Caches/Captures", folder);
            var outside = new[]
            {
                "", "thumbnail0001.png", folder, folder + "/", folder + "/../services.json", folder + "/./a.png",
                folder + "//a.png", folder + "X/a.png", "/etc/passwd", "http://example.com/a.png", "file://" + folder + "/a.png",
                folder + "/a.png\0.txt",
            };
            foreach (string path in outside)
            {
                var errors = new List<string>();
                int loaded = 0;
                clipcast.LoadThumbnailFromFilePath(path, image => ++loaded, errors.Add);
                RunUntil(() => errors.Count > 0);
                Frames.Run(2, 0.02);
                CollectionAssert.AreEqual(new[] { Clipcast.OutsideCaptureFolderError }, errors, path);
                Assert.AreEqual(0, loaded, path);
            }

            var nullErrors = new List<string>();
            int nullLoaded = 0;
            clipcast.LoadThumbnailFromFilePath(null, image => ++nullLoaded, nullErrors.Add);
            CollectionAssert.AreEqual(new[] { Clipcast.NoPathError }, nullErrors, "at once");
            Assert.AreEqual(0, nullLoaded);
        }

        [Test]
        public void AMissingThumbnailGivesThePrefixAndTheRequestsErrorText()
        {
            Clipcast clipcast = Clipcast.Instance;
            Directory.CreateDirectory(Clipcast.CaptureFolder());
            var errors = new List<string>();
            int loaded = 0;
            clipcast.LoadThumbnailFromFilePath(Clipcast.CaptureFolder() + "/missing.png", image => ++loaded, errors.Add);
            RunUntil(() => errors.Count > 0 || loaded > 0);
            Assert.AreEqual(0, loaded);
            Assert.AreEqual(1, errors.Count);
            StringAssert.StartsWith(Clipcast.RequestErrorPrefix, errors[0]);
            Assert.Greater(errors[0].Length, Clipcast.RequestErrorPrefix.Length, "the request's own text follows");
        }

        [Test]
        public void TheThumbnailTheHalfWritesWhenARecordingStopsLoadsAsAnImageAQuarterOfTheFramesSide()
        {
            ClipcastHalfProbe.Configure("{\"supported\": true}");
            Clipcast clipcast = Clipcast.Instance;
            clipcast.StartRecording();
            clipcast.StopRecording();
            string[] written = Directory.GetFiles(Clipcast.CaptureFolder(), "thumbnail*.png");
            Assert.Greater(written.Length, 0);
            Array.Sort(written, StringComparer.Ordinal);
            string path = written[written.Length - 1];
            Assert.IsTrue(Clipcast.InCaptureFolder(path), path);

            var errors = new List<string>();
            Texture2D image = null;
            clipcast.LoadThumbnailFromFilePath(path, loaded => image = loaded, errors.Add);
            RunUntil(() => image != null || errors.Count > 0);
            CollectionAssert.IsEmpty(errors);
            Assert.IsNotNull(image);
            Assert.AreEqual(32 / 4, image.width, "the test bed's frame is 32 x 24");
            Assert.AreEqual(24 / 4, image.height);
        }

        [Test]
        public void TheClientSecretFromTheSettingsReachesTheHalfButNoLogLineNorFile()
        {
            const string Secret = "clipcast-test-secret-93b1";
            string home = Environment.GetEnvironmentVariable("MIREL_HOME");
            Assert.IsFalse(string.IsNullOrEmpty(home));
            string settings = Path.Combine(home, "clipcast-" + Guid.NewGuid().ToString("N") + ".json");
            File.WriteAllText(settings, "{\"credentials\": {\"Clipcast\": {\"ClientId\": \"client-7\", \"ClientSecret\": \"" + Secret +
                                        "\", \"RedirectUri\": \"app://clipcast\"}}}");
            try
            {
                ServiceSettings.UseFile(settings);
                ClipcastHalfProbe.Configure("{\"supported\": true}");
                Clipcast clipcast = Clipcast.Instance;
                Assert.AreEqual(Secret, clipcast.ClientSecret);
                clipcast.StartRecording();
                clipcast.StopRecording();
                Frames.Run(3, 0.02);
                string calls = string.Join("\n", ClipcastHalfProbe.TakeCalls());
                StringAssert.Contains("InitClipcast id given, secret given, redirect given", calls);
                StringAssert.DoesNotContain(Secret, calls);
                StringAssert.DoesNotContain(Secret, Frames.WatchedMessages());
                string caches = Application.temporaryCachePath;
                foreach (string file in Directory.GetFiles(caches, "*", SearchOption.AllDirectories))
                    StringAssert.DoesNotContain(Secret, File.ReadAllText(file), file);
            }
            finally
            {
                File.Delete(settings);
            }
        }
    }
}
