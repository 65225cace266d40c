using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The game's video front over the capture service's local half: nothing reaches the service
    // without the player's consent, and what does follows the front's own view of the recording.
    [TestFixture]
    public class VideoRecorderTests
    {
        const string Supported = "{\"supported\": true}";

        static void DestroyAll()
        {
            foreach (Type type in new[] { typeof(VideoRecorder), typeof(Clipcast) })
                foreach (Object found in Object.FindObjectsOfType(type))
                    Object.DestroyImmediate(((Component)found).gameObject);
        }

        [SetUp]
        public void StartClean()
        {
            DestroyAll();
            Clipcast.ShuttingDown = false;
            VideoRecorder.RecordingActive = false;
            VideoRecorder.RecordingAvailable = false;
            PlayerPrefs.DeleteKey(VideoRecorder.RecordingEnabledKey);
            ClipcastHalfProbe.Configure(Supported);
        }

        [TearDown]
        public void CleanUp()
        {
            Frames.UnwatchLog();
            DestroyAll();
            VideoRecorder.RecordingActive = false;
            VideoRecorder.RecordingAvailable = false;
            PlayerPrefs.DeleteKey(VideoRecorder.RecordingEnabledKey);
            ClipcastHalfProbe.Configure("");
        }

        // The half's calls without the initialisation.
        static List<string> ServiceCalls()
        {
            var calls = new List<string>();
            foreach (string call in ClipcastHalfProbe.TakeCalls())
                if (!call.StartsWith("InitClipcast", StringComparison.Ordinal))
                    calls.Add(call);
            return calls;
        }

        static int CountLines(string log, string line)
        {
            int count = 0;
            foreach (string entry in log.Split('\n'))
                if (entry == line)
                    ++count;
            return count;
        }

        [Test]
        public void WithoutConsentEveryRequestButSharingOnlyWritesTheOptionOffLineEvenWhereTheServiceCouldRecord()
        {
            var operations = new Dictionary<string, Action<VideoRecorder>>
            {
                { "start", r => r.StartRecording() },
                { "pause", r => r.PauseRecording() },
                { "resume", r => r.ResumeRecording() },
                { "stop", r => r.StopRecording() },
                { "play", r => r.PlayLastRecording() },
                { "metadata", r => r.SetMetadata(new Dictionary<string, object> { { "LevelName", "Level02" } }) },
            };
            foreach (int? stored in new int?[] { null, 0, 2, -1 })
            {
                if (stored.HasValue)
                    PlayerPrefs.SetInt(VideoRecorder.RecordingEnabledKey, stored.Value);
                else
                    PlayerPrefs.DeleteKey(VideoRecorder.RecordingEnabledKey);
                VideoRecorder recorder = VideoRecorder.Instance;
                foreach (KeyValuePair<string, Action<VideoRecorder>> operation in operations)
                {
                    Frames.WatchLog();
                    operation.Value(recorder);
                    string option = stored.HasValue ? stored.Value.ToString() : "missing";
                    Assert.AreEqual(VideoRecorder.OptionOffLine + "\n", Frames.WatchedMessages(), operation.Key + " with the option " + option);
                    Assert.AreEqual(0, ServiceCalls().Count, operation.Key + " with the option " + option);
                    Frames.UnwatchLog();
                }
                Assert.IsFalse(VideoRecorder.RecordingActive);
                Assert.IsFalse(VideoRecorder.RecordingAvailable);

                recorder.ShowSharing();
                CollectionAssert.AreEqual(new[] { "Show" }, ServiceCalls(), "sharing opens the screen whatever the option");
            }
        }

        // One row of the recorder's state table: the calls made, what reached the service, the
        // warnings written and the flags afterwards.
        sealed class Row
        {
            public string name;
            public string[] steps;
            public string[] service;
            public int warnings;
            public bool active, available;
        }

        static void Step(VideoRecorder recorder, string step)
        {
            switch (step)
            {
                case "start": recorder.StartRecording(); break;
                case "stop": recorder.StopRecording(); break;
                case "play": recorder.PlayLastRecording(); break;
                case "pause": recorder.PauseRecording(); break;
                case "resume": recorder.ResumeRecording(); break;
                default: throw new ArgumentException(step);
            }
        }

        [Test]
        public void WithConsentEachRequestFollowsTheRecordersOwnStateTable()
        {
            var rows = new[]
            {
                new Row { name = "idle: stop and play are refused", steps = new[] { "stop", "play" }, service = new string[0], warnings = 2 },
                new Row { name = "start, start: one start at the service", steps = new[] { "start", "start" },
                          service = new[] { "StartRecording" }, warnings = 1, active = true },
                new Row { name = "recording: play is refused", steps = new[] { "start", "play" },
                          service = new[] { "StartRecording" }, warnings = 1, active = true },
                new Row { name = "start, stop, play: the recording plays", steps = new[] { "start", "stop", "play" },
                          service = new[] { "StartRecording", "StopRecording", "PlayLastRecording" }, available = true },
                new Row { name = "stopped: a second stop is refused", steps = new[] { "start", "stop", "stop" },
                          service = new[] { "StartRecording", "StopRecording" }, warnings = 1, available = true },
                new Row { name = "starting again withdraws the old recording", steps = new[] { "start", "stop", "start", "play" },
                          service = new[] { "StartRecording", "StopRecording", "StartRecording" }, warnings = 1, active = true },
                new Row { name = "pause and resume while recording", steps = new[] { "start", "pause", "pause", "resume", "resume" },
                          service = new[] { "StartRecording", "PauseRecording", "ResumeRecording" }, active = true },
                new Row { name = "pause and resume need a recording", steps = new[] { "pause", "resume", "start", "stop", "pause" },
                          service = new[] { "StartRecording", "StopRecording" }, available = true },
            };
            foreach (Row row in rows)
            {
                StartClean();
                PlayerPrefs.SetInt(VideoRecorder.RecordingEnabledKey, 1);
                VideoRecorder recorder = VideoRecorder.Instance;
                Assert.IsNotNull(Clipcast.Instance);   // made and initialised outside the watched log
                ServiceCalls();
                Frames.WatchLog();
                foreach (string step in row.steps)
                    Step(recorder, step);
                CollectionAssert.AreEqual(row.service, ServiceCalls(), row.name);
                Assert.AreEqual(row.warnings, Frames.WatchedWarnings(), row.name + "\n" + Frames.WatchedMessages());
                Assert.AreEqual(0, CountLines(Frames.WatchedMessages(), VideoRecorder.OptionOffLine), row.name);
                Assert.AreEqual(row.active, VideoRecorder.RecordingActive, row.name);
                Assert.AreEqual(row.available, VideoRecorder.RecordingAvailable, row.name);
                Frames.UnwatchLog();
            }
        }

        [Test]
        public void PauseAndResumeFollowTheServicesOwnPausedState()
        {
            // The service starts its recordings paused: a pause then does nothing, a resume reaches it.
            ClipcastHalfProbe.Configure("{\"supported\": true, \"paused\": true}");
            PlayerPrefs.SetInt(VideoRecorder.RecordingEnabledKey, 1);
            VideoRecorder recorder = VideoRecorder.Instance;
            recorder.StartRecording();
            recorder.PauseRecording();
            CollectionAssert.AreEqual(new[] { "StartRecording" }, ServiceCalls(), "already paused");
            Assert.IsTrue(Clipcast.Instance.IsPaused());
            recorder.ResumeRecording();
            recorder.ResumeRecording();
            CollectionAssert.AreEqual(new[] { "ResumeRecording" }, ServiceCalls(), "running: the second resume does nothing");
            Assert.IsFalse(Clipcast.Instance.IsPaused());
        }

        [Test]
        public void MetadataWithConsentReachesTheServiceAsJsonAndTheFirstRequestMakesTheServiceObject()
        {
            PlayerPrefs.SetInt(VideoRecorder.RecordingEnabledKey, 1);
            Assert.AreEqual(0, Object.FindObjectsOfType(typeof(Clipcast)).Length);
            VideoRecorder.Instance.SetMetadata(new Dictionary<string, object> { { "LevelName", "Level02" }, { "Time", 12 } });
            Assert.AreEqual(1, Object.FindObjectsOfType(typeof(Clipcast)).Length, "the first request makes the service's object");
            Assert.AreEqual("{\"LevelName\":\"Level02\",\"Time\":12}", ClipcastHalfProbe.Metadata());
            VideoRecorder.Instance.SetMetadata(new Dictionary<string, object>());
            CollectionAssert.AreEqual(new[] { "SetMetadata" }, ServiceCalls(), "an empty table is not sent");
        }

        [Test]
        public void TheInstanceSurvivesLoadsAndIsMadeAnewAfterItsObjectWasDestroyed()
        {
            VideoRecorder first = VideoRecorder.Instance;
            Assert.IsNotNull(first);
            Assert.AreEqual(GameNames.Objects.VideoRecorder, first.gameObject.name);
            Assert.AreSame(first, VideoRecorder.Instance);
            Object.DestroyImmediate(first.gameObject);
            VideoRecorder second = VideoRecorder.Instance;
            Assert.IsNotNull(second);
            Assert.AreNotSame(first, second);
            Assert.AreEqual(1, Object.FindObjectsOfType(typeof(VideoRecorder)).Length);
        }
    }
}
