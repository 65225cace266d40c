using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // An editor scene with its play toggle: two toolbars, the three named icon objects, icon
    // clips of one second (A) and two seconds (B), and a hint panel resting at y -10.
    internal sealed class ToggleRig : System.IDisposable
    {
        public readonly EditorScene scene;
        public readonly PlayToggle toggle;
        public readonly GameObject toolbarA, toolbarB, hint;
        public readonly Animation main, iconA, iconB;
        readonly List<Object> m_Clips = new List<Object>();

        public ToggleRig(int platform, int width, int height)
        {
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            scene = new EditorScene(platform, width, height);
            GameObject tapCamera = scene.Make(new GameObject(GameNames.Objects.EditorTapCamera, typeof(Camera)));
            tapCamera.camera.enabled = false;
            main = Animated(GameNames.Objects.PlayStopIcon);
            iconA = Animated(GameNames.Objects.EditIcon);
            iconB = Animated("Play Icon");
            toolbarA = scene.Make(new GameObject("Toolbar A"));
            toolbarB = scene.Make(new GameObject("Toolbar B"));
            hint = scene.Make(new GameObject("Hint Panel"));
            hint.transform.position = new Vector3(0, -10, 0);
            GameObject host = scene.Make(new GameObject("Play Toggle"));
            host.active = false;
            toggle = (PlayToggle)host.AddComponent(typeof(PlayToggle));
            toggle.toolbarA = toolbarA;
            toggle.toolbarB = toolbarB;
            toggle.hintPanel = hint;
            toggle.toolbarAEditY = 2;
            toggle.toolbarAPlayY = 8;
            toggle.toolbarBEditZ = -3;
            toggle.toolbarBPlayZ = -20;
            toggle.iconAnimationB = iconB;
            toggle.iconClipA1 = Clip(iconA, "A1", 1);
            toggle.iconClipA2 = Clip(iconA, "A2", 1);
            toggle.iconClipB1 = Clip(iconB, "B1", 2);
            toggle.iconClipB2 = Clip(iconB, "B2", 2);
            toggle.mainClipEdit = Clip(main, "MainEdit", 1);
            toggle.mainClipPlay = Clip(main, "MainPlay", 1);
            host.active = true;
        }

        Animation Animated(string name)
        {
            GameObject made = scene.Make(new GameObject(name));
            return (Animation)made.AddComponent(typeof(Animation));
        }

        AnimationClip Clip(Animation on, string name, float seconds)
        {
            AnimationClip clip = new AnimationClip();
            clip.name = name;
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, seconds, 1));
            on.AddClip(clip, name);
            m_Clips.Add(clip);
            return clip;
        }

        public void Dispose()
        {
            scene.Dispose();
            foreach (Object clip in m_Clips)
                if (clip)
                    Object.DestroyImmediate(clip);
            PlayToggle.Instance = null;
            TapInput.Current = null;
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
        }
    }

    [TestFixture]
    public class PlayToggleTests
    {
        [TearDown]
        public void Clean()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.EditorOnceFlag);
        }

        [Test]
        public void AwakeTakesTheTapsAndATallPhoneMovesTheSecondToolbarsEditingPlace()
        {
            // platform, width, height, toolbarBEditZ after Awake
            object[][] rows =
            {
                new object[] { 8, 1136, 640, -11.1f },
                new object[] { 8, 1024, 768, -3f },
                new object[] { 2, 1280, 720, -3f },
            };
            foreach (object[] row in rows)
                using (ToggleRig rig = new ToggleRig((int)row[0], (int)row[1], (int)row[2]))
                {
                    Assert.AreSame(rig.toggle, TapInput.Current);
                    Assert.AreSame(rig.toggle, PlayToggle.Instance);
                    Assert.AreEqual((float)row[3], rig.toggle.toolbarBEditZ, 1e-5f, "screen " + row[1]);
                }
        }

        [Test]
        public void BeforeItsFirstFrameAModeChangeOnlySetsTheAllowFlagAndSetupOpensTheTaps()
        {
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                rig.toolbarA.transform.localPosition = new Vector3(0, 5, 0);
                Frames.Run(1, 0.02);   // Start: taps held back until the reset
                Assert.IsFalse(rig.toggle.GetAllowC());
                Assert.IsFalse(rig.toggle.ready);
                rig.scene.editor.SetPlayMode(true);
                Assert.IsTrue(rig.toggle.GetAllowC());
                Assert.IsFalse(rig.toggle.iconSwapRunning);
                Frames.Run(10, 0.05);
                Assert.AreEqual(5, rig.toolbarA.transform.localPosition.y, 1e-5f, "nothing slid");
                Assert.IsFalse(rig.main.isPlaying);

                rig.toggle.SetAllowC(false);
                rig.toggle.Setup();
                Assert.IsTrue(rig.toggle.GetAllowC());
                Assert.AreEqual(GameNames.Objects.EditorTapCamera, rig.toggle.rayCamera.name);
                Assert.AreSame(rig.main, rig.toggle.mainAnimation);
                Assert.AreSame(rig.iconA, rig.toggle.iconAnimationA);
            }
        }

        [Test]
        public void TheToolbarsSlideWithTheModeAndASwitchDuringTheIconSwapRestartsIt()
        {
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                Frames.Run(2, 0.02);
                Assert.IsTrue(rig.toggle.ready);
                rig.toggle.Setup();
                rig.scene.editor.SetPlayMode(false);   // test play: B2 (2 s) first, A1 from 1.7 s
                // Test play keeps the play/stop control's taps: its EDIT is the way back.
                Assert.IsTrue(rig.toggle.GetAllowC(), "the play/stop control answers during test play");
                Assert.IsTrue(rig.toggle.testPlaying);
                Assert.IsTrue(rig.iconB.IsPlaying("B2"));
                Assert.IsTrue(rig.main.IsPlaying("MainPlay"));
                Assert.IsTrue(rig.toggle.iconSwapRunning);
                Frames.Run(30, 0.02);   // 0.6 s
                Assert.AreEqual(8, rig.toolbarA.transform.localPosition.y, 1e-4f);
                Assert.AreEqual(-20, rig.toolbarB.transform.localPosition.z, 1e-4f);
                Assert.IsFalse(rig.iconA.isPlaying, "A1 waits for B2");

                rig.scene.editor.SetPlayMode(true);    // editing: A2 (1 s) first, B1 from 0.7 s
                Assert.IsFalse(rig.toggle.testPlaying);
                Assert.IsTrue(rig.iconA.IsPlaying("A2"));
                Assert.IsFalse(rig.iconB.isPlaying, "B2 stopped");
                Frames.Run(60, 0.02);   // past when the abandoned swap would have started A1
                Assert.IsFalse(rig.iconA.IsPlaying("A1"), "the earlier swap is gone");
                Assert.IsTrue(rig.iconB.IsPlaying("B1"));
                Assert.IsFalse(rig.toggle.iconSwapRunning);
                Assert.AreEqual(2, rig.toolbarA.transform.localPosition.y, 1e-4f);
                Assert.AreEqual(-3, rig.toolbarB.transform.localPosition.z, 1e-4f);
            }
        }

        [Test]
        public void AHintRisesHoldsForFourSecondsAndGoesAndHidingCutsItShort()
        {
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                rig.toggle.hintText = (TextMesh)rig.scene.Make(new GameObject("Hint Text")).AddComponent(typeof(TextMesh));
                rig.toggle.StartCoroutine(rig.toggle.ShowHint("Drag a piece"));
                Assert.AreEqual("Drag a piece", rig.toggle.hintText.text);
                Frames.Run(50, 0.02);
                Assert.AreEqual(-6.7f, rig.hint.transform.position.y, 1e-4f, "shown");
                Frames.Run(150, 0.02);   // 4 s after the start
                Assert.AreEqual(-6.7f, rig.hint.transform.position.y, 1e-4f, "held");
                Frames.Run(40, 0.02);
                Assert.AreEqual(-10f, rig.hint.transform.position.y, 1e-4f, "gone");

                rig.toggle.StartCoroutine(rig.toggle.ShowHint("Tap Test"));
                Frames.Run(50, 0.02);
                rig.toggle.HideHint();
                Frames.Run(30, 0.02);
                Assert.AreEqual(-10f, rig.hint.transform.position.y, 1e-4f, "hidden early");
            }
        }
    }

    [TestFixture]
    public class HintTimerTests
    {
        [TearDown]
        public void Clean()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.EditorOnceFlag);
        }

        static HintTimer Timer(ToggleRig rig)
        {
            GameObject host = rig.scene.Make(new GameObject("Hint Timer"));
            host.active = false;
            HintTimer timer = (HintTimer)host.AddComponent(typeof(HintTimer));
            timer.firstHint = "first";
            timer.tips = new[] { "tip" };
            host.active = true;
            rig.toggle.hintText = (TextMesh)rig.scene.Make(new GameObject("Hint Text")).AddComponent(typeof(TextMesh));
            rig.toggle.hintText.text = "";
            return timer;
        }

        [Test]
        public void VisitsAreCountedAndOnlyTheFirstShowsTheFirstHintOnceAfterFiveSeconds()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.EditorOnceFlag);
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                HintTimer timer = Timer(rig);
                Assert.IsTrue(timer.firstVisit);
                Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.EditorOnceFlag, 0));
                timer.Step(5f);
                Assert.AreEqual("", rig.toggle.hintText.text, "not at exactly 5 s");
                timer.Step(0.01f);
                Assert.AreEqual("first", rig.toggle.hintText.text);
                rig.toggle.hintText.text = "";
                for (int i = 0; i < 200; ++i)
                    timer.Step(1f);
                Assert.AreEqual("", rig.toggle.hintText.text, "no second hint and no tip on a first visit");
            }
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                HintTimer timer = Timer(rig);
                Assert.IsFalse(timer.firstVisit);
                Assert.AreEqual(2, PlayerPrefs.GetInt(GameNames.Preferences.EditorOnceFlag, 0));
            }
        }

        [Test]
        public void LeavingEditingHidesTheShownHintAtOnce()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.EditorOnceFlag);
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                HintTimer timer = Timer(rig);
                Frames.Run(1, 0.02);
                timer.Step(6f);
                Assert.AreEqual("first", rig.toggle.hintText.text);
                Frames.Run(50, 0.02);
                Assert.AreEqual(-6.7f, rig.hint.transform.position.y, 1e-4f, "shown");
                rig.scene.editor.SetPlayMode(false);
                Assert.IsFalse(timer.counting);
                Frames.Run(30, 0.02);   // well before the hint's own four seconds end
                Assert.AreEqual(-10f, rig.hint.transform.position.y, 1e-4f, "hidden with test play");
            }
        }

        [Test]
        public void LaterVisitsShowTipsAfter45ThenAfter55And65SecondsOfEditingOnly()
        {
            PlayerPrefs.SetInt(GameNames.Preferences.EditorOnceFlag, 3);
            using (ToggleRig rig = new ToggleRig(2, 1280, 720))
            {
                HintTimer timer = Timer(rig);
                Frames.Run(1, 0.02);   // its start message subscribes it
                Assert.IsFalse(timer.firstVisit);
                timer.timer = 0;   // the frame's own time
                float[] intervals = { 45, 55, 65 };
                foreach (float interval in intervals)
                {
                    timer.Step(interval);
                    Assert.AreEqual("", rig.toggle.hintText.text, "not at " + interval);
                    rig.scene.editor.SetPlayMode(false);   // test play does not count
                    timer.Step(1000);
                    Assert.AreEqual("", rig.toggle.hintText.text, "during test play");
                    rig.scene.editor.SetPlayMode(true);
                    timer.Step(0.01f);
                    Assert.AreEqual("tip", rig.toggle.hintText.text, "after " + interval);
                    rig.toggle.hintText.text = "";
                }
                Assert.AreEqual(75, timer.nextTipTime, 1e-4f);
            }
        }
    }
}
