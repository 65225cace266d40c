using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A demo screen that shows the base's layout to the tests.
    public class ProbeDemoScreen : DemoScreenBase
    {
        public bool lastToggle;
        public Color contentAfter;

        public void Columns()
        {
            BeginColumn();
            lastToggle = ToggleButton("Sound");
            contentAfter = GUI.contentColor;
            EndColumn(true);
            EndColumn();
        }

        public bool[] Bottom()
        {
            return new[] { BottomLeftButton("L"), BottomRightButton("R"), BottomCenterButton("C") };
        }
    }

    // The demo screens through GUI passes of script-made clicks (a press and a release at a point)
    // on the handheld player, where the bindings reach the host's recording halves.
    [TestFixture]
    public class PluginDemoScreenTests
    {
        const string DemoAppId = "demo-app-id-3141";
        const string DemoSignature = "demo-signature-2718";
        const string DemoKey = "demo-key-1618";
        readonly List<GameObject> made = new List<GameObject>();
        GUISkin skin;
        string folder;

        [SetUp]
        public void SetUp()
        {
            folder = Path.Combine(Path.GetTempPath(), "mirel-demo-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            string path = Path.Combine(folder, ServiceSettings.FileName);
            File.WriteAllText(path, "{\"credentials\": {\"AdBurst\": {\"DemoAppId\": \"" + DemoAppId + "\", \"DemoAppSignature\": \"" +
                                    DemoSignature + "\"}, \"Statwise\": {\"DemoKey\": \"" + DemoKey + "\"}}}");
            ServiceSettings.UseFile(path);
            AdServiceCalls.UseDevice(8, 800, 600);
            skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            skin.font = null;   // builds the skin's styles
            GUIUtility.hotControl = 0;
            VideoAdFacadeTests.ForgetFacade();
            AdServiceCalls.TakeLines();
        }

        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            made.Clear();
            Object.DestroyImmediate(skin);
            GUIUtility.hotControl = 0;
            VideoAdFacadeTests.ForgetFacade();
            ServiceSettings.Forget();
            Directory.Delete(folder, true);
            AdServiceCalls.ForgetDevice();
            AdServiceCalls.TakeLines();
        }

        T Make<T>() where T : Component
        {
            var holder = new GameObject(typeof(T).Name);
            made.Add(holder);
            return (T)holder.AddComponent(typeof(T));
        }

        void Pass(EventType type, float x, float y, Action body)
        {
            GuiPasses.Pass(skin, type, x, y, body);
        }

        void Click(float x, float y, Action body)
        {
            GuiPasses.Click(skin, x, y, body);
        }

        static readonly MethodInfo s_BeginGUI = typeof(GUIUtility).GetMethod("BeginGUI", BindingFlags.Static | BindingFlags.NonPublic);
        static readonly MethodInfo s_EndGUI = typeof(GUIUtility).GetMethod("EndGUI", BindingFlags.Static | BindingFlags.NonPublic);

        // A pass of a script that lays out, framed as the engine frames its OnGUI: the layout
        // cache of `owner`, and on the Layout event the layout of its areas.
        void LaidOutPass(EventType type, float x, float y, Object owner, Action body)
        {
            Frames.GUIBeginPass((int)type, x, y, 0, 0);
            try
            {
                s_BeginGUI.Invoke(null, new object[] { 0, owner.GetInstanceID(), 1 });
                GUI.skin = skin;
                body();
                s_EndGUI.Invoke(null, new object[] { 1 });
            }
            finally
            {
                Frames.GUIEndPass();
            }
        }

        // A click on a screen that lays out: each event follows its layout pass, as in a frame.
        void LaidOutClick(float x, float y, Object owner, Action body)
        {
            LaidOutPass(EventType.Layout, x, y, owner, body);
            LaidOutPass(EventType.MouseDown, x, y, owner, body);
            LaidOutPass(EventType.Layout, x, y, owner, body);
            LaidOutPass(EventType.MouseUp, x, y, owner, body);
        }

        static Action OnGUIOf(object screen)
        {
            MethodInfo method = screen.GetType().GetMethod("OnGUI", BindingFlags.Instance | BindingFlags.NonPublic);
            return () => method.Invoke(screen, null);
        }

        static void Invoke(object target, string name)
        {
            target.GetType().GetMethod(name, BindingFlags.Instance | BindingFlags.NonPublic).Invoke(target, null);
        }

        static string[] EntryNames(string[] lines)
        {
            var names = new string[lines.Length];
            for (int i = 0; i < lines.Length; ++i)
                names[i] = lines[i].Split('|')[0];
            return names;
        }

        static Vector2 Centre(Rect rect)
        {
            return new Vector2(rect.x + rect.width / 2, rect.y + rect.height / 2);
        }

        [Test]
        public void TheScreenIsLargeFromNineHundredSixtyPixelsOnEitherSide()
        {
            var cases = new[] { new[] { 960, 640, 1 }, new[] { 640, 960, 1 }, new[] { 959, 959, 0 }, new[] { 1024, 768, 1 },
                                new[] { 480, 320, 0 }, new[] { 2048, 1536, 1 } };
            foreach (int[] row in cases)
            {
                Frames.SetScreen(row[0], row[1]);
                Assert.AreEqual(row[2] == 1, DemoScreenBase.IsLargeScreen, row[0] + " x " + row[1]);
            }
        }

        [Test]
        public void ColumnsAreHalfTheScreenLessFifteenWithButtonsSizedForTheScreen()
        {
            // width, height, column width (integer halves), button height
            var cases = new[] { new[] { 1024, 768, 497, 70 }, new[] { 481, 320, 225, 30 }, new[] { 640, 960, 305, 70 },
                                new[] { 959, 700, 464, 30 } };
            ProbeDemoScreen probe = Make<ProbeDemoScreen>();
            foreach (int[] row in cases)
            {
                Frames.SetScreen(row[0], row[1]);
                Pass(EventType.Layout, -1, -1, probe.Columns);
                Pass(EventType.Repaint, -1, -1, probe.Columns);
                string where = row[0] + " x " + row[1];
                Assert.AreEqual((float)row[2], probe.ColumnWidth, where);
                Assert.AreEqual((float)row[3], probe.ButtonHeight, where);
                Assert.AreEqual((float)row[3], skin.button.fixedHeight, where);
                Assert.IsTrue(skin.button.stretchWidth, where);
                Assert.IsFalse(skin.button.wordWrap, where);
                RectOffset margin = skin.button.margin;
                Assert.AreEqual(new[] { 0, 0, 10, 0 }, new[] { margin.left, margin.right, margin.top, margin.bottom }, where);
            }

            // The bottom buttons: corners and centre, 10 pixels from the edges (at 1024 x 768:
            // 497 x 70).
            Frames.SetScreen(1024, 768);
            Pass(EventType.Layout, -1, -1, probe.Columns);
            var hits = new List<string>();
            var points = new[] { new Vector2(10 + 248, 768 - 10 - 35), new Vector2(1024 - 10 - 248, 768 - 10 - 35),
                                 new Vector2(512, 768 - 10 - 35), new Vector2(512, 768 - 5) };
            foreach (Vector2 point in points)
            {
                bool[] pressed = null;
                Click(point.x, point.y, () => pressed = probe.Bottom());
                hits.Add(string.Join(",", Array.ConvertAll(pressed, p => p ? "1" : "0")));
            }
            Assert.AreEqual(new[] { "1,0,0", "0,1,0", "0,0,1", "0,0,0" }, hits);
        }

        [Test]
        public void AToggleStartsOnFlipsWhenPressedAndLeavesTheContentWhiteAndNormal()
        {
            var looks = new[] { new object[] { true, Color.yellow, FontStyle.BoldAndItalic }, new object[] { false, Color.red, FontStyle.Bold } };
            foreach (object[] row in looks)
            {
                Color content;
                FontStyle style;
                DemoScreenBase.ToggleLook((bool)row[0], out content, out style);
                Assert.AreEqual((Color)row[1], content);
                Assert.AreEqual((FontStyle)row[2], style);
            }

            Frames.SetScreen(480, 320);
            ProbeDemoScreen probe = Make<ProbeDemoScreen>();
            Assert.IsTrue(probe.GetToggleState("Sound"), "an unseen label reads as on");
            GUI.contentColor = Color.red;
            LaidOutPass(EventType.Layout, -1, -1, probe, probe.Columns);
            LaidOutPass(EventType.Repaint, -1, -1, probe, probe.Columns);
            Assert.IsTrue(probe.lastToggle);
            Assert.AreEqual(Color.white, probe.contentAfter);
            // The toggle is the column's first button: (10, 20) and 225 x 30 on this screen.
            var states = new List<bool>();
            for (int i = 0; i < 3; ++i)
            {
                LaidOutClick(100, 35, probe, probe.Columns);
                states.Add(probe.GetToggleState("Sound"));
            }
            Assert.AreEqual(new[] { false, true, false }, states);
            Assert.AreEqual(Color.white, probe.contentAfter);
            Assert.IsTrue(probe.GetToggleState("Other"));
        }

        [Test]
        public void EachAdAndAnalyticsDemoButtonCallsItsEntryPointInButtonOrder()
        {
            var demos = new[]
            {
                new object[] { typeof(AdBurstDemoScreen), 6, 4, new[] {
                    "_adBurstInit", "_adBurstCacheInterstitial", "_adBurstHasCachedInterstitial", "_adBurstShowInterstitial",
                    "_adBurstCacheMoreApps", "_adBurstShowMoreApps", "_adBurstTrackEvent", "_adBurstTrackEventWithMetadata",
                    "_adBurstTrackEventWithValue", "_adBurstTrackEventWithValueAndMetadata" } },
                new object[] { typeof(StatwiseDemoScreen), 9, 8, new[] {
                    "_statwiseSetAge", "_statwiseSetGender", "_statwiseStartSession", "_statwiseLogEvent",
                    "_statwiseLogEventWithParameters", "_statwiseLogEvent", "_statwiseEndTimedEvent",
                    "_statwiseSetSessionReportsOnCloseEnabled", "_statwiseSetSessionReportsOnPauseEnabled",
                    "_statwiseAdsInitialize", "_statwiseFetchAdForSpace", "_statwiseFetchAdForSpace",
                    "_statwiseIsAdAvailableForSpace", "_statwiseDisplayAdForSpace", "_statwiseFetchAndDisplayAdForSpace",
                    "_statwiseFetchAndDisplayAdForSpace", "_statwiseRemoveAdFromSpace" } },
            };
            foreach (bool large in new[] { false, true })
            {
                Frames.SetScreen(large ? 1600 : 800, large ? 1200 : 600);
                foreach (object[] demo in demos)
                {
                    var holder = new GameObject("demo");
                    made.Add(holder);
                    Action draw = OnGUIOf(holder.AddComponent((Type)demo[0]));
                    Frames.WatchLog();
                    for (int column = 0; column < 2; ++column)
                        for (int row = 0; row < (int)demo[1 + column]; ++row)
                        {
                            Vector2 centre = Centre(DemoButtonGrid.Button(column, row));
                            Click(centre.x, centre.y, draw);
                        }
                    // Taken at the end: taking forgets what the host's halves cached.
                    var lines = new List<string>(AdServiceCalls.TakeLines());
                    string log = Frames.WatchedMessages();
                    Frames.UnwatchLog();
                    Assert.AreEqual((string[])demo[3], EntryNames(lines.ToArray()), demo[0] + (large ? " large" : " small"));
                    foreach (string secret in new[] { DemoAppId, DemoSignature, DemoKey })
                        StringAssert.DoesNotContain(secret, log);
                    if ((Type)demo[0] == typeof(AdBurstDemoScreen))
                    {
                        Assert.AreEqual("_adBurstInit|" + DemoAppId + "|" + DemoSignature, lines[0], "the credentials are the settings'");
                        StringAssert.Contains("interstitial cached: True", log);
                    }
                    else
                    {
                        Assert.AreEqual("_statwiseStartSession|" + DemoKey, lines[2], "the key is the settings'");
                        StringAssert.Contains("ad available: True", log);
                    }
                    // Between the buttons nothing is called.
                    Click(Screen.width / 2, 30, draw);
                    Assert.AreEqual(new string[0], AdServiceCalls.TakeLines());
                }
            }
        }

        [Test]
        public void TheAdDemosGridHasTwoColumnsFivePixelsInWithRowsTenApart()
        {
            // screen width, height, column, row, expected x, y, width, height
            var cases = new[]
            {
                new[] { 800, 600, 0, 0, 5, 5, 160, 40 },
                new[] { 800, 600, 1, 2, 635, 105, 160, 40 },
                new[] { 1600, 1200, 0, 3, 5, 275, 320, 80 },
                new[] { 1600, 1200, 1, 1, 1275, 95, 320, 80 },
                new[] { 640, 960, 1, 0, 315, 5, 320, 80 },
            };
            foreach (int[] row in cases)
            {
                Frames.SetScreen(row[0], row[1]);
                Assert.AreEqual(new Rect(row[4], row[5], row[6], row[7]), DemoButtonGrid.Button(row[2], row[3]),
                                string.Join(",", Array.ConvertAll(row, v => v.ToString())));
            }
        }

        [Test]
        public void TheVideoAdDemoSetsEveryCallbackAndShowsOnlyOnceCampaignsAreReady()
        {
            Frames.SetScreen(800, 600);
            var facade = Make<VideoAdFacade>();
            VideoAdDemoScreen demo = Make<VideoAdDemoScreen>();
            Invoke(demo, "Start");
            AdServiceCalls.TakeLines();
            Action draw = OnGUIOf(demo);
            Vector2 button = Centre(VideoAdDemoScreen.ButtonRect);

            Frames.WatchLog();
            Click(button.x, button.y, draw);
            Assert.AreEqual(new string[0], AdServiceCalls.TakeLines(), "not ready: the press does nothing");
            facade.onCampaignsFetchFailed("");
            facade.onCampaignsAvailable("");
            Assert.IsTrue(demo.Ready);
            VideoAdHostHalf.Answer("showImpact", "1");
            Click(button.x, button.y, draw);
            Assert.AreEqual(new[] { "showImpact|0|0||0|0" }, AdServiceCalls.TakeLines());
            Assert.IsTrue(VideoAdFacade.ImpactOpen);
            Assert.AreEqual(0f, Time.timeScale, "the show froze time");
            facade.onImpactOpen("");
            facade.onVideoStarted("");
            facade.onVideoCompleted("gems");
            facade.onImpactClose("");
            Assert.AreEqual(1f, Time.timeScale, "and the close restored it");
            string log = Frames.WatchedMessages();
            foreach (string line in new[] { "campaigns fetch failed", "campaigns available", "showing", "impact opened",
                                            "video started", "video completed gems", "impact closed" })
                StringAssert.Contains(VideoAdDemoScreen.Prefix + line, log);
            Assert.Less(log.IndexOf(VideoAdDemoScreen.Prefix + "showing"), log.IndexOf(VideoAdDemoScreen.Prefix + "impact opened"));
        }

        [DllImport("__Internal")] static extern void ClipcastHalfTest_Configure(string section);
        [DllImport("__Internal")] static extern IntPtr ClipcastHalfTest_TakeCalls();

        static string[] TakeClipcastCalls()
        {
            string calls = Marshal.PtrToStringAnsi(ClipcastHalfTest_TakeCalls()) ?? "";
            return calls.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        }

        [Test]
        public void TheVideoCaptureDemoStartsStopsAndPlaysOnlyWhatItRecorded()
        {
            Frames.SetScreen(800, 600);
            ClipcastHalfTest_Configure("");
            ClipcastDemoScreen demo = Make<ClipcastDemoScreen>();
            Action draw = OnGUIOf(demo);
            try
            {
                // open, play (not drawn yet), start, start again (now the stop button), open, play
                var presses = new[] { 0, 2, 1, 1, 2, 0 };
                var after = new List<string>();
                foreach (int row in presses)
                {
                    Vector2 centre = Centre(ClipcastDemoScreen.Row(row));
                    Click(centre.x, centre.y, draw);
                    after.Add(demo.Recording + "/" + demo.RecordingAvailable);
                }
                var calls = new List<string>();
                foreach (string line in TakeClipcastCalls())
                    if (!line.StartsWith("InitClipcast"))
                        calls.Add(line);
                Assert.AreEqual(new[] { "Show", "StartRecording", "StopRecording", "PlayLastRecording", "Show" }, calls);
                Assert.AreEqual(new[] { "False/False", "False/False", "True/False", "False/True", "False/True", "False/True" }, after);
            }
            finally
            {
                if (Clipcast.Instance != null)
                    Object.DestroyImmediate(Clipcast.Instance.gameObject);
                ClipcastHalfTest_Configure("");
            }
        }

        [Test]
        public void ThePlayerServicesDemoAndTheEmptyDemoDrawNothing()
        {
            Assert.IsNull(typeof(GameCenterDemoScreen).GetMethod("OnGUI", BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public));
            Assert.AreEqual(typeof(DemoScreenBase), typeof(GameCenterDemoScreen).BaseType);
            Frames.SetScreen(800, 600);
            EmptyDemoScreen empty = Make<EmptyDemoScreen>();
            Make<GameCenterDemoScreen>();
            Click(400, 300, OnGUIOf(empty));
            Assert.AreEqual(0, GUIUtility.hotControl, "no control took the press");
            Assert.AreEqual(new string[0], AdServiceCalls.TakeLines());
        }
    }
}
