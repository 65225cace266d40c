using System;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The objects of one small-behaviour test; everything made goes at the end, with the
    // preferences it set, the statics it changed and the test bed's own device and screen.
    internal sealed class SmallScene : IDisposable
    {
        readonly List<GameObject> m_Made = new List<GameObject>();
        readonly List<string> m_Keys = new List<string>();

        public SmallScene()
        {
            Time.timeScale = 1;
            Frames.Run(1, 0.02);
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        public TextMesh Text(string name)
        {
            GameObject text = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            m_Made.Add(text);
            text.name = name;
            return (TextMesh)text.AddComponent(typeof(TextMesh));
        }

        public void SetPref(string key, int value)
        {
            m_Keys.Add(key);
            PlayerPrefs.SetInt(key, value);
        }

        public void Forget(string key) { m_Keys.Add(key); }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
            CountdownText.Now = () => DateTime.Now;
            RemoteSwitch.Instance = null;
            Time.timeScale = 1;
            Presentation.RestoreDevice();
            Frames.SetScreen(64, 48);
        }
    }

    [TestFixture]
    public class CountdownTextTests
    {
        [Test]
        public void CalendarDifferenceCountsWholeMonthsAndBorrowsFromTheEarlierMonth()
        {
            // a, b, years, months, days (either order gives the same)
            object[][] cases = {
                new object[] { new DateTime(2026, 12, 14), new DateTime(2030, 6, 16), 3, 6, 2 },
                new object[] { new DateTime(2027, 3, 1), new DateTime(2027, 1, 31), 0, 1, 1 },
                new object[] { new DateTime(2025, 2, 28), new DateTime(2024, 2, 29), 0, 11, 28 },
                new object[] { new DateTime(2030, 6, 16), new DateTime(2030, 6, 16), 0, 0, 0 },
                new object[] { new DateTime(2029, 6, 16), new DateTime(2030, 6, 16), 1, 0, 0 },
                new object[] { new DateTime(2030, 5, 31), new DateTime(2030, 6, 16), 0, 0, 16 },
            };
            foreach (object[] c in cases)
            {
                DateTime a = (DateTime)c[0], b = (DateTime)c[1];
                foreach (bool swapped in new[] { false, true })
                {
                    int y, m, d;
                    if (swapped)
                        CountdownText.CalendarDifference(b, a, out y, out m, out d);
                    else
                        CountdownText.CalendarDifference(a, b, out y, out m, out d);
                    string label = a.ToString("yyyy-MM-dd", CultureInfo.InvariantCulture) + " "
                                   + b.ToString("yyyy-MM-dd", CultureInfo.InvariantCulture) + (swapped ? " swapped" : "");
                    Assert.AreEqual(new[] { (int)c[2], (int)c[3], (int)c[4] }, new[] { y, m, d }, label);
                }
            }
        }

        // The calendar part and the time of day come from one difference: the evening before the
        // target is 0 days and some hours, not a day and some hours.
        [Test]
        public void TheTextTakesDaysAndTimeOfDayFromOneDifference()
        {
            DateTime target = new DateTime(2030, 6, 16);
            object[][] cases = {
                new object[] { new DateTime(2030, 6, 15, 23, 0, 0), "0y 0m 0d 1h 0min 0s" },
                new object[] { new DateTime(2026, 12, 14), "3y 6m 2d 0h 0min 0s" },
                new object[] { new DateTime(2030, 6, 14, 22, 30, 15), "0y 0m 1d 1h 29min 45s" },
                new object[] { new DateTime(2030, 5, 15, 0, 0, 1), "0y 1m 0d 23h 59min 59s" },
                new object[] { new DateTime(2030, 6, 16, 1, 0, 0), "0y 0m 0d -1h 0min 0s" },
                new object[] { new DateTime(2030, 6, 18, 3, 0, 0), "0y 0m -2d -3h 0min 0s" },
            };
            foreach (object[] c in cases)
            {
                DateTime now = (DateTime)c[0];
                Assert.AreEqual(c[1], CountdownText.FormatRemaining(target - now, now), now.ToString(CultureInfo.InvariantCulture));
            }
        }

        [Test]
        public void EveryFrameShowsTheTimeLeftOnTheInjectedClock()
        {
            using (SmallScene scene = new SmallScene())
            {
                DateTime now = new DateTime(2030, 6, 15, 23, 0, 0);
                CountdownText.Now = () => now;
                TextMesh text = scene.Text("countdown");
                CountdownText countdown = (CountdownText)text.gameObject.AddComponent(typeof(CountdownText));
                Frames.Run(1, 0.1);
                Assert.AreEqual(new DateTime(2030, 6, 16), countdown.targetDate);
                Assert.AreEqual(TimeSpan.FromHours(1), countdown.remaining);
                Assert.AreEqual("0y 0m 0d 1h 0min 0s", text.text);
                now = now.AddMinutes(30).AddSeconds(5);
                Frames.Run(1, 0.1);
                Assert.AreEqual("0y 0m 0d 0h 29min 55s", text.text);
            }
        }

        // One more dot every 0.5 s of game time (strictly more), back to one at the limit.
        [Test]
        public void TheDotsGrowEveryHalfSecondOfGameTimeAndStartAgain()
        {
            using (SmallScene scene = new SmallScene())
            {
                TextMesh text = scene.Text("dots");
                text.gameObject.SetActive(false);
                CountdownText countdown = (CountdownText)text.gameObject.AddComponent(typeof(CountdownText));
                countdown.animateDots = true;
                text.gameObject.SetActive(true);
                List<string> shown = new List<string>();
                for (int i = 0; i < 13; ++i)
                {
                    Frames.Run(1, 0.25);
                    shown.Add(text.text);
                }
                // Runs of equal texts: each new text after 0.75 s (three frames of 0.25 s).
                List<string> order = new List<string>();
                List<int> lengths = new List<int>();
                foreach (string s in shown)
                {
                    if (order.Count > 0 && order[order.Count - 1] == s)
                        ++lengths[lengths.Count - 1];
                    else
                    {
                        order.Add(s);
                        lengths.Add(1);
                    }
                }
                CollectionAssert.AreEqual(new[] { ".", "..", "...", ".", ".." }, order.GetRange(0, 5));
                CollectionAssert.AreEqual(new[] { 3, 3, 3 }, lengths.GetRange(1, 3));

                // Game time, not real time: a halved time scale halves the pace.
                Time.timeScale = 0.5f;
                string before = text.text;
                Frames.Run(2, 0.25);
                Assert.AreEqual(before, text.text);
            }
        }
    }

    [TestFixture]
    public class RemoteSwitchTests
    {
        static RemoteSwitch MakeSwitch(SmallScene scene, string url)
        {
            GameObject holder = scene.Make("switch");
            holder.SetActive(false);
            RemoteSwitch remote = (RemoteSwitch)holder.AddComponent(typeof(RemoteSwitch));
            remote.url = url;
            holder.SetActive(true);
            return remote;
        }

        [Test]
        public void TheAnswerIsReadWithoutRegardToLetterCaseOrCulture()
        {
            using (SmallScene scene = new SmallScene())
            {
                RemoteSwitch remote = MakeSwitch(scene, "http://127.0.0.1:9/");
                // answer, value before, value after, errors logged
                object[][] cases = {
                    new object[] { "on", 0, 1, 0 }, new object[] { "ON", 0, 1, 0 }, new object[] { "oN", 0, 1, 0 },
                    new object[] { "off", 1, 0, 0 }, new object[] { "OFF", 1, 0, 0 }, new object[] { "Off", 1, 0, 0 },
                    new object[] { " on ", 0, 0, 0 }, new object[] { "off\n", 1, 1, 0 }, new object[] { "maybe", 1, 1, 0 },
                    new object[] { "", 0, 0, 1 }, new object[] { null, 1, 1, 1 },
                };
                foreach (object[] c in cases)
                {
                    remote.value = (int)c[1];
                    Frames.WatchLog();
                    remote.HandleResponse((string)c[0]);
                    Frames.UnwatchLog();
                    Assert.AreEqual((int)c[2], remote.value, "answer '" + c[0] + "'");
                    Assert.AreEqual((int)c[3], Frames.WatchedErrors(), "answer '" + c[0] + "'");
                }
            }
        }

        [Test]
        public void OneInstanceLivesAndASecondRemovesOnlyItsComponent()
        {
            using (SmallScene scene = new SmallScene())
            using (WebTestServer server = new WebTestServer())
            {
                server.Answer("/first", "on");
                RemoteSwitch first = MakeSwitch(scene, server.Url("/first"));
                Assert.AreSame(first, RemoteSwitch.Instance);
                Assert.AreEqual(1, first.value, "1 until a fetch answers");
                RemoteSwitch second = MakeSwitch(scene, server.Url("/second"));
                GameObject secondObject = second.gameObject;
                WebFrames.RunUntil(() => server.Requests().Count > 0, 0.02, "the first switch's fetch");
                Frames.Run(5, 0.02);
                Assert.AreEqual(1, server.Requests().Count, "one fetch per run");
                StringAssert.StartsWith("/first?", server.Requests()[0].pathAndQuery);
                Assert.IsTrue(second == null, "the second component went");
                Assert.IsTrue(secondObject != null, "its object stayed");
                Assert.AreSame(first, RemoteSwitch.Instance);
                Object.DestroyImmediate(first.gameObject);
                Assert.IsNull(RemoteSwitch.Instance);
            }
        }

        [Test]
        public void EachFetchAsksWithAFreshNumberAndTheAnswerSetsTheValue()
        {
            using (SmallScene scene = new SmallScene())
            using (WebTestServer server = new WebTestServer())
            {
                server.Answer("/switch", "OFF");
                RemoteSwitch remote = MakeSwitch(scene, server.Url("/switch"));
                WebFrames.RunUntil(() => remote.value == 0, 0.02, "the first answer");
                server.Answer("/switch", "On");
                remote.StartCoroutine(remote.Fetch());
                WebFrames.RunUntil(() => remote.value == 1, 0.02, "the second answer");

                List<WebTestServer.Seen> seen = server.Requests();
                Assert.AreEqual(2, seen.Count);
                List<double> numbers = new List<double>();
                foreach (WebTestServer.Seen request in seen)
                {
                    Assert.AreEqual("GET", request.method);
                    StringAssert.StartsWith("/switch" + RemoteSwitch.SwitchQuery, request.pathAndQuery);
                    double number = double.Parse(request.pathAndQuery.Substring(("/switch" + RemoteSwitch.SwitchQuery).Length),
                                                 NumberStyles.Float, CultureInfo.InvariantCulture);
                    Assert.That(number, Is.InRange(0.0, 1.0));
                    numbers.Add(number);
                }
                Assert.AreNotEqual(numbers[0], numbers[1]);
            }
        }

        [Test]
        public void AFailedFetchLeavesTheValueAndSaysWhy()
        {
            using (SmallScene scene = new SmallScene())
            using (WebTestServer server = new WebTestServer())
            {
                Frames.WatchLog();
                RemoteSwitch remote = MakeSwitch(scene, server.Url("/gone"));
                WebFrames.RunUntil(() => Frames.WatchedMessages().Contains(RemoteSwitch.RequestFailedText), 0.02, "the failure");
                StringAssert.Contains(RemoteSwitch.RequestFailedText + "404 Not Found", Frames.WatchedMessages());
                Assert.AreEqual(1, remote.value);
            }
        }

        // A server that takes the connection and never answers costs 8 s of real time, while the
        // game's frames go on; the value stays as it was.
        [Test]
        public void ASilentServerTimesOutAfterEightSecondsOfRealTime()
        {
            using (SmallScene scene = new SmallScene())
            using (SilentTestServer silent = new SilentTestServer())
            {
                // Paused: the wait is in real time, not game time.
                Time.timeScale = 0;
                Frames.WatchLog();
                RemoteSwitch remote = MakeSwitch(scene, silent.Url("/switch"));
                remote.value = 0;
                float started = Time.realtimeSinceStartup;
                System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
                WebFrames.RunUntil(() => silent.Accepted > 0, 0.01, "the connection");
                while (Time.realtimeSinceStartup - started < 7.9f)
                    Frames.Run(1, 0.1);
                StringAssert.DoesNotContain(RemoteSwitch.RequestTimeoutText, Frames.WatchedMessages());
                Assert.Less(wall.ElapsedMilliseconds, 5000, "no frame waited for the server");
                Frames.Run(3, 0.1);
                StringAssert.Contains(RemoteSwitch.RequestTimeoutText, Frames.WatchedMessages());
                Assert.AreEqual(0, remote.value);
                Assert.IsFalse(remote.request.isDone);
            }
        }
    }

    [TestFixture]
    public class GUITextureRescalerTests
    {
        static GUITexture Element(SmallScene scene, string name, Rect inset)
        {
            GameObject holder = scene.Make(name);
            GUITexture element = (GUITexture)holder.AddComponent(typeof(GUITexture));
            element.pixelInset = inset;
            return element;
        }

        static GUITextureRescaler Rescaler(SmallScene scene, Vector2 design, bool delayed, float delay, GameObject[] temp)
        {
            GameObject holder = scene.Make("rescaler");
            holder.SetActive(false);
            GUITextureRescaler rescaler = (GUITextureRescaler)holder.AddComponent(typeof(GUITextureRescaler));
            rescaler.designResolution = design;
            rescaler.delayed = delayed;
            rescaler.delay = delay;
            rescaler.tempActiveObjects = temp;
            holder.SetActive(true);
            return rescaler;
        }

        [Test]
        public void TheInsetsOfActiveTexturesScaleToTheScreenAndAnEqualScreenLeavesThem()
        {
            using (SmallScene scene = new SmallScene())
            {
                Frames.SetScreen(64, 48);
                Rect inset = new Rect(2, 3, 10, 6);
                GUITexture shown = Element(scene, "shown", inset);
                GUITexture hidden = Element(scene, "hidden", inset);
                hidden.gameObject.SetActive(false);

                Rescaler(scene, new Vector2(64, 48), false, 0, null);
                Frames.Run(1, 0.02);
                Assert.AreEqual(inset, shown.pixelInset, "the design resolution: nothing to do");

                // A design size of 0 would make every factor infinite: refused with an error.
                Frames.WatchLog();
                Rescaler(scene, new Vector2(0, 48), false, 0, null);
                Frames.Run(1, 0.02);
                Frames.UnwatchLog();
                Assert.AreEqual(1, Frames.WatchedErrors());
                Assert.AreEqual(inset, shown.pixelInset, "no design size: left as laid out");

                Rescaler(scene, new Vector2(32, 16), false, 0, null);
                Frames.Run(1, 0.02);
                Assert.AreEqual(new Rect(4, 9, 20, 18), shown.pixelInset);
                hidden.gameObject.SetActive(true);
                Assert.AreEqual(inset, hidden.pixelInset, "an inactive texture is left alone");
            }
        }

        [Test]
        public void TheDelayedRescaleWaitsAndActivatesItsObjectsOnlyWhileItRuns()
        {
            using (SmallScene scene = new SmallScene())
            {
                Frames.SetScreen(64, 48);
                Rect inset = new Rect(1, 1, 8, 8);
                GUITexture outside = Element(scene, "outside", inset);
                GUITexture held = Element(scene, "held", inset);
                GameObject child = scene.Make("child");
                GUITexture childElement = (GUITexture)child.AddComponent(typeof(GUITexture));
                childElement.pixelInset = inset;
                child.transform.parent = held.transform;
                held.gameObject.SetActiveRecursively(false);

                Rescaler(scene, new Vector2(32, 24), true, 1.0f, new[] { held.gameObject });
                Frames.Run(4, 0.2);
                Assert.AreEqual(inset, outside.pixelInset, "not before the delay");
                Frames.Run(2, 0.2);
                Rect doubled = new Rect(2, 2, 16, 16);
                Assert.AreEqual(doubled, outside.pixelInset);
                Assert.IsFalse(held.gameObject.activeSelf, "inactive again after the rescale");
                Assert.IsFalse(child.activeSelf);
                held.gameObject.SetActiveRecursively(true);
                Assert.AreEqual(doubled, held.pixelInset, "rescaled while it was active");
                Assert.AreEqual(doubled, childElement.pixelInset, "with its children");
            }
        }
    }

    // Objects that stay only on some devices and with some preferences.
    [TestFixture]
    public class RecordingGateTests
    {
        [Test]
        public void TheModernIOSOnlyObjectStaysOnNewIOSDevicesOnly()
        {
            // platform, model, screen width, height, kept
            object[][] cases = {
                new object[] { 8, "iPad3,4", 2048, 1536, true },
                new object[] { 8, "iPhone5,2", 1136, 640, true },
                new object[] { 8, "iPhone3,1", 960, 640, false },
                new object[] { 11, "iPad3,4", 1280, 800, false },
                new object[] { 1, "iPad3,4", 1024, 768, false },
            };
            foreach (object[] c in cases)
            {
                using (SmallScene scene = new SmallScene())
                {
                    Presentation.UseDevice((int)c[0], (int)c[2], (int)c[3]);
                    Frames.SetDevice((int)c[0], (string)c[1]);
                    GameObject gated = scene.Make("gated");
                    gated.AddComponent(typeof(ModernIOSOnly));
                    Frames.Run(2, 0.02);
                    Assert.AreEqual((bool)c[4], gated != null, c[0] + " " + c[1]);
                }
            }
        }

        [Test]
        public void TheFeatureGateKeepsItsObjectOnlyOnceRecordingWasOfferedAndWhereAskedIsOn()
        {
            // offered, enabled, requireRecordingOn, kept
            object[][] cases = {
                new object[] { 0, 1, false, false },
                new object[] { 1, 0, false, true },
                new object[] { 1, 0, true, false },
                new object[] { 1, 1, true, true },
            };
            foreach (object[] c in cases)
            {
                using (SmallScene scene = new SmallScene())
                {
                    Presentation.UseDevice(1, 1024, 768);
                    scene.SetPref(GameNames.Preferences.RecordingOffered, (int)c[0]);
                    scene.SetPref(GameNames.Preferences.RecordingEnabled, (int)c[1]);
                    GameObject gated = scene.Make("gated");
                    gated.SetActive(false);
                    RecordingFeatureGate gate = (RecordingFeatureGate)gated.AddComponent(typeof(RecordingFeatureGate));
                    gate.requireRecordingOn = (bool)c[2];
                    gated.SetActive(true);
                    Frames.Run(2, 0.02);
                    Assert.AreEqual((bool)c[3], gated != null, "offered " + c[0] + " on " + c[1] + " required " + c[2]);
                }
            }
        }

        [Test]
        public void ThePromptHidesBeforeEverythingIsUnlockedAndGoesOnceOffered()
        {
            using (SmallScene scene = new SmallScene())
            {
                Presentation.UseDevice(1, 1024, 768);
                scene.SetPref(GameNames.Preferences.RecordingOffered, 0);
                scene.SetPref(GameNames.Preferences.AllUnlocked, 0);
                GameObject prompt = Frames.MakeRendererObject(1, 1, 1, 1, 1);
                GameObject extra = Frames.MakeRendererObject(1, 1, 1, 1, 1);
                prompt.AddComponent(typeof(BoxCollider));
                RecordingPrompt shown = (RecordingPrompt)prompt.AddComponent(typeof(RecordingPrompt));
                shown.extraRenderer = extra.renderer;
                try
                {
                    Assert.AreSame(shown, RecordingPrompt.Instance);
                    shown.Refresh();
                    Assert.IsFalse(prompt.renderer.enabled);
                    Assert.IsFalse(extra.renderer.enabled);

                    PlayerPrefs.SetInt(GameNames.Preferences.RecordingOffered, 1);
                    shown.Refresh();
                    Frames.Run(1, 0.02);
                    Assert.IsTrue(prompt == null, "offered before: the prompt goes");
                }
                finally
                {
                    if (prompt)
                        Object.DestroyImmediate(prompt);
                    Object.DestroyImmediate(extra);
                    RecordingPrompt.Instance = null;
                }
            }
        }
    }
}
