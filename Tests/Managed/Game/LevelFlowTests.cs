using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A play scene made in code: the layer and tag tables, a level controller on an empty level,
    // a level progress, the statistics, and passengers with the bodies, joints and forces their
    // prefab carries. Every object made goes at the end.
    internal sealed class LevelScene : System.IDisposable
    {
        public readonly List<GameObject> made = new List<GameObject>();
        public LevelController controller;
        public LevelProgress progress;
        public GameStats stats;

        static readonly string[] kLayers = { "SwitchedOn", "Spare2", "Truck", "Ground", "Spare5", "Passenger", "SwitchedOff",
                                             "GroundB", "GroundC", "Wheel", "Spare11", "EditorPick", "EditorOnly" };
        public const int FaceTag = 20001;   // past the built-in tags

        public static void ForgetDevice()
        {
            const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Static;
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, false);
            typeof(DeviceInfo).GetField("s_DeviceType", flags).SetValue(null, 0);
        }

        // `platform` 8 is an iPad (device type 3), 2 the desktop (type 5).
        public LevelScene(int platform, string sceneName, bool withController)
        {
            Time.timeScale = 1;
            TimeScaleControl.ResetTimeScale();
            for (int i = 0; i < kLayers.Length; ++i)
                Frames.RegisterLayer(8 + i, kLayers[i]);
            Frames.RegisterTag(0, GameNames.Tags.Untagged);
            Frames.RegisterTag(FaceTag, GameNames.Tags.FaceChild);
            ForgetDevice();
            Frames.SetDevice(platform, "iPad3,4");
            if (platform == 2)
                Frames.SetScreen(1280, 720);
            Frames.SetLoadedLevelName(sceneName);
            Frames.Run(2, 0.02);
            ClearPrefs();
            stats = (GameStats)Make("Stats").AddComponent(typeof(GameStats));
            progress = (LevelProgress)Make(GameNames.Objects.LevelProgress).AddComponent(typeof(LevelProgress));
            if (withController)
            {
                LevelController.Instance = null;
                LevelController.CurrentLevel = new LevelInfo();
                LevelController.CurrentLevel.id = "FlowTestLevel";
                controller = (LevelController)Make(GameNames.Objects.GameController).AddComponent(typeof(LevelController));
                Adopt(LevelController.Builder.levelRoot);
            }
            Frames.Run(1, 0.02);
            Frames.TakeCursorSteps();
        }

        public static void ClearPrefs()
        {
            for (int value = 0; value <= (int)AchievementTypes.OnlineUsed; ++value)
                PlayerPrefs.DeleteKey(((AchievementTypes)value).ToString());
            PlayerPrefs.DeleteKey(GameNames.Preferences.PendingTextA);
            PlayerPrefs.DeleteKey(GameNames.Preferences.PendingTextB);
            PlayerPrefs.DeleteKey(GameNames.Preferences.RecordingEnabled);
            PlayerPrefs.DeleteKey(LevelController.LevelsCompletedKey);
            PlayerPrefs.DeleteKey(GameNames.Preferences.ResultPrefix + "FlowTestLevel");
            // A local level's result is kept under its name: the scene's level has the default one.
            PlayerPrefs.DeleteKey(LevelResult.KeyFor(new LevelInfo()));
        }

        public GameObject Make(string name) { return Adopt(new GameObject(name)); }

        public GameObject Adopt(GameObject gameObject)
        {
            if (gameObject != null)
                made.Add(gameObject);
            return gameObject;
        }

        // A passenger as its prefab makes it, on the passenger layer. Its body is kinematic, so
        // that it stays exactly still where it is put, unless `moving`: then gravity moves it.
        public Immigrant Passenger(string name, Vector3 at) { return Passenger(name, at, false); }

        public Immigrant Passenger(string name, Vector3 at, bool moving)
        {
            GameObject body = Make(name);
            body.layer = Layers.Passenger;
            body.transform.position = at;
            body.AddComponent(typeof(BoxCollider));
            Rigidbody rigid = (Rigidbody)body.AddComponent(typeof(Rigidbody));
            rigid.isKinematic = !moving;
            body.AddComponent(typeof(ConfigurableJoint));
            body.AddComponent(typeof(ConstantForce));
            return (Immigrant)body.AddComponent(typeof(Immigrant));
        }

        public static int Stored(AchievementTypes type) { return PlayerPrefs.GetInt(type.ToString(), 0); }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject gameObject in made)
                if (gameObject)
                    Object.DestroyImmediate(gameObject);
            made.Clear();
            ClearPrefs();
            LevelController.CurrentLevel = null;
            LevelController.Builder = null;
            Time.timeScale = 1;
            TimeScaleControl.ResetTimeScale();
            Frames.SetScreen(64, 48);
            Frames.SetDevice(8, "iPad3,4");
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
            ForgetDevice();
        }

        // A collision message to `receiver` from `other` as the physics step would send it.
        public static void Collide(Immigrant receiver, GameObject other)
        {
            Collision collision = new Collision();
            typeof(Collision).GetField("m_Collider", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(collision, other.GetComponent(typeof(Collider)));
            typeof(Immigrant).GetMethod("OnCollisionEnter", BindingFlags.NonPublic | BindingFlags.Instance)
                .Invoke(receiver, new object[] { collision });
        }
    }

    // Passengers: the forces and drive while aboard, and the four ways of being lost.
    [TestFixture]
    public class PassengerTests
    {
        LevelScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new LevelScene(8, GameNames.Scenes.Play, true); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        static Vector3 ForceOn(Immigrant passenger)
        {
            Vector3 force;
            Frames.ForceOf((ConstantForce)passenger.GetComponent(typeof(ConstantForce)), out force);
            return force;
        }

        static string DriveOf(Immigrant passenger)
        {
            return Frames.AngularXDriveOf((ConfigurableJoint)passenger.GetComponent(typeof(ConfigurableJoint)));
        }

        [Test]
        public void AboardPressesDownAndKeepsUprightAndLeavingSwitchesBothOff()
        {
            Immigrant passenger = m_Scene.Passenger("P", new Vector3(0, 5, 0));
            Frames.Run(1, 0.02);
            passenger.SetAboard(true);
            Assert.AreEqual(new Vector3(0, -8, 0), ForceOn(passenger));
            Assert.AreEqual("1 0.4 0.1", DriveOf(passenger));
            passenger.SetAboard(false);
            Assert.AreEqual(Vector3.zero, ForceOn(passenger));
            StringAssert.StartsWith("0 ", DriveOf(passenger));
            Assert.IsFalse(passenger.aboard);
            passenger.SetAboard(true);
            Assert.AreEqual("1 0.4 0.1", DriveOf(passenger));
            // A lost passenger goes limp but keeps the force it had.
            passenger.Lose();
            StringAssert.StartsWith("0 ", DriveOf(passenger));
            Assert.AreEqual(new Vector3(0, -8, 0), ForceOn(passenger));
        }

        [Test]
        public void OnlyAStillBodyOffTheBedIsLostAndOnlyAfterAboutThreeChecks() { StillBodiesAreLostOnlyAfterAboutThreeChecks(); }

        // The first check of a passenger that comes when the clock is long past zero (a level
        // loaded after a while in the menu) starts the checks' rhythm; it does not check every
        // frame until the rhythm catches up with the clock.
        [Test]
        public void PassengersOfALevelLoadedLateKeepTheTenthOfASecondRhythm()
        {
            Frames.Run(600, 0.1);
            Assert.Greater(Time.time, 50f);
            StillBodiesAreLostOnlyAfterAboutThreeChecks();
        }

        void StillBodiesAreLostOnlyAfterAboutThreeChecks()
        {
            Immigrant asleepAboard = m_Scene.Passenger("Asleep aboard", new Vector3(0, 5, 0));
            Immigrant stillOff = m_Scene.Passenger("Still off", new Vector3(10, 5, 0));
            Immigrant creepingOff = m_Scene.Passenger("Creeping off", new Vector3(20, 1000, 0), true);
            Frames.Run(1, 0.02);
            asleepAboard.SetAboard(true);
            stillOff.SetAboard(false);
            creepingOff.SetAboard(false);
            creepingOff.rigidbody.velocity = new Vector3(0.001f, 0, 0);
            Assert.IsTrue(asleepAboard.rigidbody.velocity == Vector3.zero, "a body at rest reads exactly zero");
            Frames.Run(10, 0.02);   // 0.2 s
            Assert.IsTrue(stillOff.inPlay, "still for 0.2 s");
            Frames.Run(15, 0.02);   // 0.5 s
            Assert.IsFalse(stillOff.inPlay, "still for 0.5 s off the bed");
            Frames.Run(100, 0.02);
            Assert.IsTrue(asleepAboard.inPlay, "asleep on the bed");
            Assert.IsTrue(creepingOff.inPlay, "moving however slowly");
        }

        [Test]
        public void FallingBelowTheLimitLosesEvenAboard()
        {
            Assert.AreEqual(-10f, m_Scene.controller.fallLimitY);
            Immigrant passenger = m_Scene.Passenger("P", new Vector3(0, -10.5f, 0));
            Frames.Run(1, 0.02);
            passenger.SetAboard(true);
            Frames.Run(10, 0.02);
            Assert.IsFalse(passenger.inPlay);
        }

        [Test]
        public void ContactsLoseOnlyOffTheBedAndOnlyByGroundOrALostPassenger()
        {
            GameObject ground = m_Scene.Make("Ground");
            ground.layer = Layers.Ground;
            ground.AddComponent(typeof(BoxCollider));
            GameObject other = m_Scene.Make("Wall");
            other.layer = Layers.Truck;
            other.AddComponent(typeof(BoxCollider));
            Immigrant lostOne = m_Scene.Passenger("Lost", new Vector3(50, 0, 0));
            Immigrant playingOne = m_Scene.Passenger("Playing", new Vector3(60, 0, 0));
            Frames.Run(1, 0.02);
            lostOne.Lose();

            // receiver aboard, what it touches, lost after
            object[][] cases =
            {
                new object[] { true, ground, false },
                new object[] { false, ground, true },
                new object[] { false, other, false },
                new object[] { false, playingOne.gameObject, false },
                new object[] { true, lostOne.gameObject, false },
                new object[] { false, lostOne.gameObject, true },
            };
            int i = 0;
            foreach (object[] c in cases)
            {
                Immigrant receiver = m_Scene.Passenger("R" + i, new Vector3(100 + 10 * i, 0, 0));
                Frames.Run(1, 0.02);
                receiver.SetAboard((bool)c[0]);
                LevelScene.Collide(receiver, (GameObject)c[1]);
                Assert.AreEqual((bool)c[2], !receiver.inPlay, "case " + i);
                ++i;
            }
            // With the controls off (paused, ended) no contact counts.
            Immigrant late = m_Scene.Passenger("Late", new Vector3(300, 0, 0));
            Frames.Run(1, 0.02);
            late.SetAboard(false);
            m_Scene.controller.controlsActive = false;
            LevelScene.Collide(late, ground);
            Assert.IsTrue(late.inPlay);
        }

        [Test]
        public void ReboardingAfterThreeAndAHalfSecondsIsAStatisticAndTheFirstBoardingNever()
        {
            Immigrant passenger = m_Scene.Passenger("P", new Vector3(0, 1000, 0), true);
            Frames.Run(1, 0.02);
            passenger.SetAboard(true);
            Assert.AreEqual(0, LevelScene.Stored(AchievementTypes.ReBoarded), "first boarding");
            passenger.SetAboard(false);
            Frames.Run(10, 0.1);   // 1 s off
            passenger.SetAboard(true);
            Assert.AreEqual(0, LevelScene.Stored(AchievementTypes.ReBoarded), "back after 1 s");
            passenger.SetAboard(false);
            Frames.Run(40, 0.1);   // 4 s off
            passenger.SetAboard(true);
            Assert.AreEqual(1, LevelScene.Stored(AchievementTypes.ReBoarded), "back after 4 s");
        }

        static int PlayingVoices(AudioClip voice)
        {
            int count = 0;
            if (SoundManager.instance != null)
                foreach (AudioSource source in SoundManager.instance.pool)
                    if (source != null && source.clip == voice && source.isPlaying)
                        ++count;
            return count;
        }

        [Test]
        public void LossesCloserThanTheIntervalSoundOnce()
        {
            AudioClip voice = AudioClip.Create("voice", 44100, 1, 44100, false, false);
            m_Scene.progress.specialVoiceClips = new[] { voice };
            m_Scene.Adopt(SoundManager.Instance.gameObject);
            Immigrant[] passengers = new Immigrant[4];
            for (int i = 0; i < passengers.Length; ++i)
            {
                passengers[i] = m_Scene.Passenger("P" + i, new Vector3(10 * i, 0, 0));
                passengers[i].lossSoundInterval = 0.5f;
            }
            Frames.Run(20, 0.1);
            passengers[0].Lose();
            Frames.Run(1, 0.1);
            passengers[1].Lose();
            Frames.Run(1, 0.1);
            passengers[2].Lose();
            Assert.AreEqual(1, PlayingVoices(voice), "three losses 0.1 s apart");
            Frames.Run(6, 0.1);
            passengers[3].Lose();
            Assert.AreEqual(2, PlayingVoices(voice), "one more 0.6 s later");
        }
    }

    // The level progress: boardings, losses, the streak and the end when all are lost; the HUD
    // counter.
    [TestFixture]
    public class LevelProgressTests
    {
        LevelScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new LevelScene(8, GameNames.Scenes.Play, true); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        Immigrant[] Passengers(int count)
        {
            Immigrant[] passengers = new Immigrant[count];
            for (int i = 0; i < count; ++i)
            {
                passengers[i] = m_Scene.Passenger("P" + i, new Vector3(10 * i, 0, 0));
            }
            Frames.Run(1, 0.02);
            return passengers;
        }

        [Test]
        public void TheLastLossStartsTheEndOnceAndEndsInFailure()
        {
            Immigrant[] passengers = Passengers(3);
            int lost = 0;
            m_Scene.progress.PassengerLost += delegate(Immigrant p) { ++lost; };
            passengers[0].Lose();
            passengers[1].Lose();
            Frames.Run(5, 0.02);
            Assert.IsTrue(m_Scene.controller.controlsActive, "one still in play");
            Assert.AreEqual(1f, Time.timeScale);
            passengers[2].Lose();
            passengers[2].Lose();   // a second report of the same loss only logs
            Assert.AreEqual(3, lost);
            Assert.IsFalse(m_Scene.controller.controlsActive);
            // The time scale runs down by the frame time until below 0.1, then the level fails.
            Frames.Run(200, 0.02);
            Assert.AreEqual(0.1f, Time.timeScale, 1e-6f, "the failed level's slow motion");
            Assert.IsFalse(m_Scene.controller.pauseAllowed);
        }

        [Test]
        public void EightQuickLossesEmptyingTheTruckAreAStreak()
        {
            // streak losses, spacing in frames of 0.1 s... (0 frames: the same moment)
            int[][] cases = { new[] { 9, 0, 1 }, new[] { 8, 0, 0 }, new[] { 9, 3, 0 } };
            foreach (int[] c in cases)
            {
                TearDown();
                SetUp();
                Immigrant[] passengers = Passengers(c[0]);
                Frames.Run(5, 0.1);
                foreach (Immigrant passenger in passengers)
                {
                    passenger.Lose();
                    if (c[1] > 0)
                        Frames.Run(c[1], 0.1);
                }
                Assert.AreEqual(c[2], LevelScene.Stored(AchievementTypes.LastLossStreak), c[0] + " losses " + c[1] + " frames apart");
            }
        }

        [Test]
        public void BoardingCountsOnceAndLosingAPassengerOnBoardLeavesTheBoard()
        {
            Immigrant[] passengers = Passengers(2);
            List<string> heard = new List<string>();
            m_Scene.progress.BoardChanged += delegate(Immigrant p, bool was) { heard.Add(p.name + (was ? " again" : " new")); };
            m_Scene.progress.PassengerLeftBoard += delegate(Immigrant p) { heard.Add(p.name + " left"); };
            m_Scene.progress.ReportBoarding(passengers[0], false);
            m_Scene.progress.ReportBoarding(passengers[0], false);
            Assert.AreEqual(1, m_Scene.progress.OnBoardCount());
            passengers[1].Lose();
            m_Scene.progress.ReportBoarding(passengers[1], false);   // lost: not counted
            m_Scene.progress.ReportBoarding(passengers[1], true);    // forced: counted
            Assert.AreEqual(2, m_Scene.progress.OnBoardCount());
            passengers[0].Lose();
            CollectionAssert.AreEqual(new[] { "P0 new", "P0 again", "P1 new", "P0 left" }, heard);
            Assert.AreEqual(1, m_Scene.progress.GetOnBoard().Length);
            Assert.IsTrue(m_Scene.progress.AllLost());
        }
    }

    // The HUD: counter and pop-ups on boarding and leaving, quiet in the first 0.1 s.
    [TestFixture]
    public class LevelHudTests
    {
        LevelScene m_Scene;
        LevelHud m_Hud;
        TextMesh m_Counter;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new LevelScene(8, GameNames.Scenes.Play, true);
            GameObject popup = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            popup.AddComponent(typeof(TextMesh));
            popup.renderer.enabled = false;
            GameObject counter = m_Scene.Make("Counter");
            m_Counter = (TextMesh)counter.AddComponent(typeof(TextMesh));
            GameObject hudObject = m_Scene.Make(GameNames.Objects.HUD);
            hudObject.SetActive(false);
            m_Hud = (LevelHud)hudObject.AddComponent(typeof(LevelHud));
            m_Hud.popupPrefab = popup;
            m_Hud.popupPoolSize = 2;
            m_Hud.counterText = m_Counter;
            hudObject.SetActive(true);
            Frames.Run(1, 0.02);
        }

        [TearDown]
        public void TearDown()
        {
            if (m_Hud != null)
                foreach (Renderer popup in m_Hud.popups)
                    if (popup != null)
                        m_Scene.Adopt(popup.gameObject);
            m_Scene.Dispose();
        }

        int Shown()
        {
            int count = 0;
            foreach (Renderer popup in m_Hud.popups)
                if (popup.enabled)
                    ++count;
            return count;
        }

        [Test]
        public void BoardingsShowTheCountAndAPopupAndTheFirstTenthOfASecondIsQuiet()
        {
            Assert.AreSame(m_Hud, LevelHud.Instance);
            Assert.AreSame(m_Hud, TapInput.Current);
            Assert.AreEqual(2, m_Hud.popups.Count);
            Immigrant[] passengers = new Immigrant[4];
            for (int i = 0; i < passengers.Length; ++i)
                passengers[i] = m_Scene.Passenger("P" + i, new Vector3(10 * i, 0, 0));
            // The scene was named just before: its first tenth of a second is quiet.
            Assert.Less(Time.timeSinceLevelLoad, 0.1f);
            m_Scene.progress.ReportBoarding(passengers[3], true);
            Assert.AreEqual("1", m_Counter.text);
            Assert.AreEqual(0, Shown(), "a boarding in the first 0.1 s");
            m_Scene.progress.onBoard.Clear();
            Frames.Run(3, 0.02);
            Assert.Greater(Time.timeSinceLevelLoad, 0.1f);
            m_Scene.progress.ReportBoarding(passengers[0], false);
            Assert.AreEqual("1", m_Counter.text);
            Assert.AreEqual(1, Shown());
            m_Scene.progress.ReportBoarding(passengers[0], false);
            Assert.AreEqual(1, Shown(), "a repeated boarding shows nothing");
            m_Scene.progress.ReportBoarding(passengers[1], false);
            m_Scene.progress.ReportBoarding(passengers[2], false);
            Assert.AreEqual("3", m_Counter.text);
            Assert.AreEqual(3, m_Hud.popups.Count, "an exhausted pool grows by one");
            Assert.AreEqual(3, Shown());
            foreach (Renderer popup in m_Hud.popups)
                popup.enabled = false;
            passengers[1].Lose();
            Assert.AreEqual("2", m_Counter.text);
            Assert.AreEqual(LevelHud.LeftText, ((TextMesh)m_Hud.popups[0].GetComponent(typeof(TextMesh))).text);

            // With the controls off the counter still follows, silently.
            foreach (Renderer popup in m_Hud.popups)
                popup.enabled = false;
            m_Scene.controller.controlsActive = false;
            m_Scene.progress.ReportBoarding(passengers[3], false);
            Assert.AreEqual("3", m_Counter.text);
            Assert.AreEqual(0, Shown());
        }

        [Test]
        public void ThePanelsSlideToTheLargeScreensPlacesAndTheirCompanionsFollow()
        {
            GameObject pause = m_Scene.Make("Pause panel");
            GameObject a = m_Scene.Make("A");
            GameObject b = m_Scene.Make("B");
            a.transform.localPosition = new Vector3(1, 2, 3);
            b.transform.localPosition = new Vector3(4, 5, 6);
            m_Hud.pausePanel = pause;
            m_Hud.panelA = a;
            m_Hud.panelB = b.transform;
            m_Hud.panelAStartPosition = a.transform.localPosition;
            m_Hud.panelBStartPosition = b.transform.localPosition;
            m_Hud.largeShownPosition = new Vector3(0, 0, 5);
            m_Hud.largeHiddenPosition = new Vector3(0, 40, 5);
            m_Hud.phoneShownPosition = new Vector3(0, 0, 9);
            m_Hud.panelTweenTime = 0.2f;
            // The test bed's small screen is device type 1: the phone's places.
            Assert.AreEqual(1, DeviceInfo.GetDeviceType());
            m_Hud.ShowPausePanel(true);
            Frames.Run(20, 0.02);
            Assert.AreEqual(0f, Vector3.Distance(m_Hud.phoneShownPosition, pause.transform.localPosition), 1e-4f, "a phone slides to its place");
            LevelScene.ForgetDevice();
            Frames.SetScreen(1024, 768);
            Assert.AreEqual(3, DeviceInfo.GetDeviceType());
            m_Hud.ShowPausePanel(true);
            Assert.AreEqual(m_Hud.panelAShownPosition, a.transform.localPosition);
            Assert.AreEqual(m_Hud.panelBShownPosition, b.transform.localPosition);
            Frames.Run(20, 0.02);
            Assert.AreEqual(0f, Vector3.Distance(m_Hud.largeShownPosition, pause.transform.localPosition), 1e-4f, "an iPad slides to the large place");
            m_Hud.ShowPausePanel(false);
            Frames.Run(20, 0.02);
            Assert.AreEqual(0f, Vector3.Distance(m_Hud.largeHiddenPosition, pause.transform.localPosition), 1e-4f);
            Assert.AreEqual(new Vector3(1, 2, 3), a.transform.localPosition);
            Assert.AreEqual(new Vector3(4, 5, 6), b.transform.localPosition);
        }
    }

    // Depth through the z scale, and text meshes re-applied under the object.
    [TestFixture]
    public class ScaleHelperTests
    {
        [Test]
        public void DepthIsTheFactorTimesTheZScaleAndSettingItKeepsXAndY()
        {
            TweenScene scene = new TweenScene();
            try
            {
                GameObject tile = scene.Make("Tile");
                tile.transform.localScale = new Vector3(2, 3, 4);
                ScaleHelper helper = (ScaleHelper)tile.AddComponent(typeof(ScaleHelper));
                helper.depthFactor = 2.5f;
                Assert.AreEqual(10f, helper.GetDepth(), 1e-6f);
                helper.SetDepth(5f);
                Assert.AreEqual(new Vector3(2, 3, 2), tile.transform.localScale);
                Frames.WatchLog();
                helper.depthFactor = 0f;
                helper.SetDepth(7f);
                Assert.AreEqual(new Vector3(2, 3, 2), tile.transform.localScale, "a zero factor changes nothing");
                Assert.AreEqual(1, Frames.WatchedErrors());

                GameObject label = scene.Make("Label");
                label.transform.parent = tile.transform;
                TextMesh text = (TextMesh)label.AddComponent(typeof(TextMesh));
                text.text = "12";
                label.AddComponent(typeof(TextMeshUV));
                helper.RefreshTextMeshes();
                Assert.AreEqual("12", text.text);
            }
            finally
            {
                scene.Dispose();
            }
        }
    }
}
