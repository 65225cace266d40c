using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The level controller: the fall limit, keys, pause and resume, the button table, the end of
    // a level and what it stores and reports.
    [TestFixture]
    public class LevelControllerTests
    {
        LevelScene m_Scene;

        [TearDown]
        public void TearDown()
        {
            if (m_Scene != null)
                m_Scene.Dispose();
            m_Scene = null;
            PopupGUI.instance = null;
            ScreenDimmer.instance = null;
            ClipcastHalfProbe.TakeCalls();
            GameCenterController.Calls.Clear();
        }

        LevelController Play(int platform)
        {
            m_Scene = new LevelScene(platform, GameNames.Scenes.Play, true);
            return m_Scene.controller;
        }

        // Calls of one member, whatever their arguments.
        static int CallsTo(ServiceCallLog log, string member)
        {
            int count = 0;
            foreach (string call in log.ToArray())
                if (call == member || call.StartsWith(member + "(", System.StringComparison.Ordinal))
                    ++count;
            return count;
        }

        static void Press(int key)
        {
            Frames.SetKey(key, true);
            Frames.Run(1, 0.02);
            Frames.SetKey(key, false);
            Frames.Run(1, 0.02);
        }

        // A ground tile whose tagged face parts stand at the given heights (renderer bounds).
        GameObject Tile(params float[] faceHeights)
        {
            GameObject tile = m_Scene.Make("Tile");
            foreach (float y in faceHeights)
            {
                GameObject face = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
                face.tag = GameNames.Tags.FaceChild;
                face.transform.parent = tile.transform;
                face.transform.position = new Vector3(0, y, 0);
            }
            return tile;
        }

        [Test]
        public void TheFallLimitLiesTenBelowTheLowestFaceAndNeverAboveMinusTen()
        {
            LevelController controller = Play(8);
            Assert.AreEqual(-10f, controller.fallLimitY, "an empty level");
            LevelController.Builder.groundTiles = new List<GameObject> { Tile(5, 20), Tile(3) };
            controller.ComputeFallLimit();
            Assert.AreEqual(-10f, controller.fallLimitY, "every face above 0");
            LevelController.Builder.groundTiles.Add(Tile(-7));
            GameObject untagged = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            untagged.transform.parent = LevelController.Builder.groundTiles[0].transform;
            untagged.transform.position = new Vector3(0, -100, 0);
            controller.ComputeFallLimit();
            // A face without a mesh has its bounds at its position.
            Assert.AreEqual(-17f, controller.fallLimitY, 1e-4f, "the lowest tagged face's bounds");
            // Outside the play scene a piece counts 30 below its position.
            Frames.SetLoadedLevelName(GameNames.Scenes.Menu);
            controller.ComputeFallLimit();
            Assert.AreEqual(-47f, controller.fallLimitY, 1e-4f, "the menu scene");
        }

        [Test]
        public void EscapePausesAndResumesAndAfterTheEndDoesNeither()
        {
            LevelController controller = Play(8);
            Press(27);
            Assert.IsTrue(controller.paused);
            Assert.IsFalse(controller.controlsActive);
            Assert.AreEqual(0f, Time.timeScale);
            Press(27);
            Assert.IsFalse(controller.paused);
            Assert.IsTrue(controller.controlsActive && controller.pauseAllowed);
            Assert.AreEqual(1f, Time.timeScale);
            controller.SetControlsActive(false);   // as the end of a level leaves it
            Press(27);
            Assert.IsFalse(controller.paused);
            Assert.AreEqual(1f, Time.timeScale);
        }

        [Test]
        public void EscapeClosesOnlyTheFirstOpenDialogAndNothingUnderTheBusyBox()
        {
            LevelController controller = Play(8);
            PopupGUI popup = (PopupGUI)m_Scene.Make("Popup").AddComponent(typeof(PopupGUI));
            Frames.Run(1, 0.02);
            popup.SetDialogBVisible(true);
            popup.SetDialogCVisible(true);
            popup.SetDialogDVisible(true);
            popup.SetDialogEVisible(true);
            popup.SetMessageVisible(true);
            // open after each press: message, B, C, E (D is never closed by the key)
            bool[][] expected =
            {
                new[] { false, true, true, true, true },
                new[] { false, false, true, true, true },
                new[] { false, false, false, true, true },
                new[] { false, false, false, true, false },
                new[] { false, false, false, true, false },
            };
            foreach (bool[] open in expected)
            {
                controller.SetControlsActive(false);   // step 1 stays out of it
                Press(27);
                bool[] now = { popup.IsMessageVisible(), popup.IsDialogBVisible(), popup.IsDialogCVisible(),
                               popup.IsDialogDVisible(), popup.IsDialogEVisible() };
                CollectionAssert.AreEqual(open, now);
            }
            popup.SetMessageVisible(true);
            popup.SetBusyVisible(true);
            Press(27);
            Assert.IsTrue(popup.IsMessageVisible(), "the busy box holds every dialog");
        }

        [Test]
        public void TheRestartKeyIsIgnoredInTheEditorSceneAndOnceCompletionBegan()
        {
            LevelController controller = Play(8);
            controller.restartKeyAllowed = false;   // as the completion sequence leaves it
            int level = Application.loadedLevel;
            Frames.WatchLog();
            Press(114);
            Assert.AreSame(controller, LevelController.Instance);
            Assert.IsTrue(controller != null, "no reload once completion began");
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            controller.restartKeyAllowed = true;
            Press(114);
            Assert.IsTrue(controller != null, "no reload in the editor's scene");
            Assert.AreEqual(level, Application.loadedLevel);
        }

        [Test]
        public void AStillMouseOnTheDesktopHidesTheCursorAfterOneAndAHalfSeconds()
        {
            Play(2);
            Assert.AreEqual(5, DeviceInfo.GetDeviceType());
            Frames.SetPointer(false, 10, 10);
            Frames.Run(1, 0.1);
            Frames.TakeCursorSteps();
            Frames.Run(14, 0.1);   // 1.4 s still
            Assert.AreEqual("", Frames.TakeCursorSteps());
            Frames.Run(2, 0.1);
            Assert.AreEqual("0", Frames.TakeCursorSteps(), "hidden past 1.5 s");
            Frames.SetPointer(false, 30, 10);
            Frames.Run(1, 0.1);
            Assert.AreEqual("1", Frames.TakeCursorSteps(), "shown at once when it moves");
        }

        [Test]
        public void PauseAndFailureShowTheCursorAndResumeHidesIt()
        {
            LevelController controller = Play(8);
            controller.Pause();
            Assert.AreEqual("1", Frames.TakeCursorSteps());
            controller.Resume();
            Assert.AreEqual("0", Frames.TakeCursorSteps());
            controller.LevelFailed();
            Assert.AreEqual("1", Frames.TakeCursorSteps());
            Assert.AreEqual(0.1f, Time.timeScale, 1e-6f);
            Assert.IsFalse(controller.controlsActive || controller.pauseAllowed);
        }

        [Test]
        public void TheButtonTableActsOnTheFirstMatchOnly()
        {
            LevelController controller = Play(8);
            // name, paused after, time scale after; other buttons of the table reach the menus
            // or the services, which this scene does not have.
            object[][] rows =
            {
                new object[] { LevelController.Buttons.Pause, true, 0f },
                new object[] { LevelController.Buttons.Resume, false, 1f },
                new object[] { "Unknown", false, 1f },
                new object[] { LevelController.Buttons.Pause, true, 0f },
                new object[] { LevelController.Buttons.Pause, true, 0f },   // not allowed while paused
                new object[] { LevelController.Buttons.Resume, false, 1f },
            };
            foreach (object[] row in rows)
            {
                controller.OnButton((string)row[0]);
                Assert.AreEqual((bool)row[1], controller.paused, (string)row[0]);
                Assert.AreEqual((float)row[2], Time.timeScale, (string)row[0]);
            }
            // The close-overlay button destroys its object. (The menu's rows, the level row tested
            // before the option row among them, are LevelFlowMenuButtonTests'.)
            GameObject overlay = m_Scene.Make(LevelController.OverlayName);
            controller.OnButton(LevelController.Buttons.CloseOverlay);
            Frames.Run(1, 0.02);
            Assert.IsTrue(overlay == null);
            // The three actions with no behaviour of their own only say so.
            Frames.WatchLog();
            foreach (string action in new[] { LevelController.Buttons.ActionC, LevelController.Buttons.ActionD, LevelController.Buttons.ActionE })
                controller.OnButton(action);
            StringAssert.Contains("ActionC", Frames.WatchedMessages());
            StringAssert.Contains("ActionD", Frames.WatchedMessages());
            StringAssert.Contains("ActionE", Frames.WatchedMessages());
            Assert.AreEqual(0, Frames.WatchedErrors());
            Frames.UnwatchLog();
            // Replay with recording switched off only says so.
            controller.OnButton(LevelController.Buttons.ReplayRecording);
            Assert.AreEqual(0, ClipcastHalfProbe.CountOf(ClipcastHalfProbe.TakeCalls(), "PlayLastRecording"));
        }

        [Test]
        public void TheLevelCountEarnsItsAchievementsAtFiftyAndAHundred()
        {
            LevelController controller = Play(8);
            // stored before, improvement, Levels50, Levels100
            int[][] cases = { new[] { 48, 1, 0, 0 }, new[] { 49, 1, 1, 0 }, new[] { 98, 2, 1, 1 }, new[] { 0, 0, 0, 0 } };
            foreach (int[] c in cases)
            {
                LevelScene.ClearPrefs();
                PlayerPrefs.SetInt(LevelController.LevelsCompletedKey, c[0]);
                controller.RecordLevelStats(c[1]);
                string what = c[0] + " + " + c[1];
                // Under the key the menu's packs and progress bar read, or no pack would ever unlock.
                Assert.AreEqual(c[0] + c[1], PlayerPrefs.GetInt(GameNames.Preferences.LevelsUnlocked, -1), what);
                Assert.AreEqual(c[2], LevelScene.Stored(AchievementTypes.Levels50), what);
                Assert.AreEqual(c[3], LevelScene.Stored(AchievementTypes.Levels100), what);
            }
        }

        [Test]
        public void ATestPlayCompletionStoresNothingAndBringsTimeToAStop()
        {
            m_Scene = new LevelScene(8, GameNames.Scenes.Editor, true);
            LevelController controller = m_Scene.controller;
            int heard = 0;
            controller.LevelEvent += delegate { ++heard; };
            controller.LevelComplete();
            Assert.AreEqual(1, heard);
            Assert.IsFalse(controller.controlsActive || controller.pauseAllowed);
            // StopTime lowers the scale by twice the (scaled) frame time each frame.
            for (int i = 0; i < 3; ++i)
            {
                float before = Time.timeScale;
                Frames.Run(1, 0.05);
                Assert.AreEqual(before - 2f * 0.05f * before, Time.timeScale, 1e-4f, "frame " + i);
            }
            Frames.Run(60, 0.05);
            Assert.AreEqual("", PlayerPrefs.GetString(LevelResult.KeyFor(LevelController.CurrentLevel), ""));
            Assert.AreEqual(0, ClipcastHalfProbe.CountOf(ClipcastHalfProbe.TakeCalls(), "SetMetadata"));
            Assert.AreEqual(0, CallsTo(GameCenterController.Calls, "ReportScore"));
        }

        [Test]
        public void ACompletionStoresTheBestUnderTheOneKeyTheMenusRead()
        {
            LevelController controller = Play(8);
            Immigrant passenger = m_Scene.Passenger("P", new Vector3(0, 0, 0));
            Frames.Run(1, 0.02);
            m_Scene.progress.ReportBoarding(passenger, false);
            PlayerPrefs.SetInt(GameNames.Preferences.RecordingEnabled, 0);
            LevelController.CurrentLevel.id = GameNames.Levels.SpecialLevel;
            controller.SaveLevelResult();
            string key = LevelResult.KeyFor(LevelController.CurrentLevel);
            LevelResult stored = LevelResult.Parse(PlayerPrefs.GetString(key, ""));
            Assert.AreEqual(1, stored.count);
            Assert.AreEqual(stored.time, controller.resultScore);
            Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.SpecialLevelFlag, 0));
            Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, 0), "recording stays off");
            PlayerPrefs.DeleteKey(key);
            PlayerPrefs.DeleteKey(GameNames.Preferences.SpecialLevelFlag);

            // A stored text that does not read is replaced by this play's result, and the level's
            // state is computed from what was just stored.
            LevelController.CurrentLevel.id = "FlowTestLevel";
            PlayerPrefs.SetString(key, "not a result");
            LevelController.CurrentLevel.state = 9;
            controller.SaveLevelResult();
            Assert.AreEqual(1, LevelResult.Parse(PlayerPrefs.GetString(key, "")).count);
            Assert.AreEqual(-1, LevelController.CurrentLevel.state, "no goal met: no medal");
            PlayerPrefs.DeleteKey(key);
        }

        [Test]
        public void PendingAchievementsStayUntilAReportIsConfirmedAndTheHandlerIsAddedOnce()
        {
            LevelController controller = Play(8);
            PlayerPrefs.SetString(GameNames.Preferences.PendingTextA, "%Levels50%%ReBoarded");
            PlayerPrefs.SetString(GameNames.Preferences.PendingTextB, "%1%1");
            controller.ReportPendingAchievements();
            controller.ReportPendingAchievements();
            Assert.AreEqual(2, CallsTo(GameCenterController.Calls, "ReportAchievement"));
            string[] reported = GameCenterController.Instance.PendingAchievements;
            Assert.IsNotNull(reported, "nothing confirmed: the report waits for Game Center's sign-in");
            Assert.AreEqual("%Levels50%%ReBoarded", PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, ""));
            // A confirmed report empties both texts; the handler ran once for it.
            Frames.WatchLog();
            System.Reflection.FieldInfo field = typeof(GameCenterController).GetField("AchievementsReported",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            System.Delegate handlers = (System.Delegate)field.GetValue(GameCenterController.Instance);
            Assert.AreEqual(1, handlers.GetInvocationList().Length);
            handlers.DynamicInvoke(false);
            Assert.AreEqual("%Levels50%%ReBoarded", PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, ""));
            handlers.DynamicInvoke(true);
            Assert.AreEqual("", PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, "x"));
            Assert.AreEqual("", PlayerPrefs.GetString(GameNames.Preferences.PendingTextB, "x"));
            m_Scene.Adopt(GameCenterController.Instance.gameObject);
        }

        [Test]
        public void TestPlayAndEditingSwitchTheControlsTheCursorAndTheController()
        {
            m_Scene = new LevelScene(8, GameNames.Scenes.Editor, true);
            LevelController controller = m_Scene.controller;
            controller.OnPlayModeChanged(true);
            Assert.IsFalse(controller.controlsActive || controller.pauseAllowed || controller.enabled);
            Assert.AreEqual("1", Frames.TakeCursorSteps());
            Time.timeScale = 0.5f;
            controller.OnPlayModeChanged(false);
            Assert.IsTrue(controller.controlsActive && controller.pauseAllowed && controller.enabled);
            Assert.AreEqual("0", Frames.TakeCursorSteps());
            Assert.AreEqual(0.5f, Time.timeScale, "test play keeps the scale; editing resets it");
            controller.OnPlayModeChanged(true);
            Assert.AreEqual(1f, Time.timeScale);
        }

        [Test]
        public void APlaySceneCompletionStoresReportsAndHandsOverToTheMenu()
        {
            LevelController controller = Play(8);
            GameObject world = m_Scene.Make(GameNames.Objects.World);
            controller.worldRoot = world.transform;
            int heard = 0;
            controller.LevelEvent += delegate { ++heard; };
            // With the player's consent the completion's metadata reaches the capture service.
            PlayerPrefs.SetInt(GameNames.Preferences.RecordingEnabled, 1);
            ClipcastHalfProbe.TakeCalls();
            controller.LevelComplete();
            PlayerPrefs.DeleteKey(GameNames.Preferences.RecordingEnabled);
            Assert.AreEqual(1, heard);
            Assert.IsFalse(controller.restartKeyAllowed, "the sequence began");
            Assert.AreNotEqual("", PlayerPrefs.GetString(LevelResult.KeyFor(LevelController.CurrentLevel), ""));
            Assert.AreEqual(1, ClipcastHalfProbe.CountOf(ClipcastHalfProbe.TakeCalls(), "SetMetadata"));
            // Time comes to a stop, then the reports reset it; the world and the progress go at
            // the end of the sequence, whose waits do not depend on the time scale.
            Frames.Run(400, 0.02);
            Assert.AreEqual(1f, Time.timeScale);
            Assert.IsTrue(world == null, "the world root is destroyed");
            Assert.IsTrue(m_Scene.progress == null, "the level progress is destroyed");
            PlayerPrefs.DeleteKey(LevelResult.KeyFor(LevelController.CurrentLevel));
        }

        [Test]
        public void AControllerWithoutAChosenLevelFallsBackToTheBuiltInOneOfItsScene()
        {
            // scene, the built-in level asked for
            string[][] cases = { new[] { GameNames.Scenes.Play, GameNames.Levels.Tutorial01 },
                                 new[] { GameNames.Scenes.Menu, GameNames.Levels.MenuLevel } };
            foreach (string[] c in cases)
            {
                if (m_Scene != null)
                    m_Scene.Dispose();
                m_Scene = new LevelScene(8, c[0], false);
                LevelController.Instance = null;
                LevelController.CurrentLevel = null;
                Frames.WatchLog();
                LevelController controller = (LevelController)m_Scene.Make(GameNames.Objects.GameController).AddComponent(typeof(LevelController));
                m_Scene.Adopt(LevelController.Builder.levelRoot);
                // The test bed has no level resources: the builder says which one it looked for.
                StringAssert.Contains("Level '" + c[1] + "' is not among the built-in level resources", Frames.WatchedMessages(), c[0]);
                StringAssert.Contains("no level chosen", Frames.WatchedMessages(), c[0]);
                Assert.IsNotNull(LevelController.CurrentLevel, c[0]);
                Assert.AreEqual(-10f, controller.fallLimitY, c[0]);
                Assert.AreSame(controller, LevelController.Instance, c[0]);
            }
            // A second controller replaces the first, with a warning.
            Frames.WatchLog();
            LevelController second = (LevelController)m_Scene.Make("Second").AddComponent(typeof(LevelController));
            m_Scene.Adopt(LevelController.Builder.levelRoot);
            Assert.AreSame(second, LevelController.Instance);
            StringAssert.Contains("replaces the first", Frames.WatchedMessages());
        }

        [Test]
        public void AStartedPlaySceneLooksUpTheLastPlayedLevelBeforeTheFirstOne()
        {
            // The remembered level is asked for first; the test bed has no level resources, so
            // the scene goes on to its built-in first level, and one remembered as the first
            // level is asked for once.
            string[][] cases = { new[] { "Level05", "Level05" }, new[] { GameNames.Levels.Tutorial01, null }, new[] { "", null } };
            foreach (string[] c in cases)
            {
                if (m_Scene != null)
                    m_Scene.Dispose();
                m_Scene = new LevelScene(8, GameNames.Scenes.Play, false);
                LevelController.Instance = null;
                LevelController.CurrentLevel = null;
                PlayerPrefs.SetString(GameNames.Preferences.LastPlayedLevel, c[0]);
                Frames.WatchLog();
                m_Scene.Make(GameNames.Objects.GameController).AddComponent(typeof(LevelController));
                m_Scene.Adopt(LevelController.Builder.levelRoot);
                string log = Frames.WatchedMessages();
                string first = "Level '" + GameNames.Levels.Tutorial01 + "' is not among the built-in level resources";
                int remembered = c[1] == null ? -1 : log.IndexOf("Level '" + c[1] + "' is not among the built-in level resources");
                if (c[1] != null)
                    Assert.IsTrue(remembered >= 0 && remembered < log.IndexOf(first), c[0] + ": the remembered level first\n" + log);
                Assert.AreEqual(log.IndexOf(first), log.LastIndexOf(first), c[0]);
                StringAssert.Contains("no level chosen; playing the built-in first level", log, c[0]);
                Assert.IsNotNull(LevelController.CurrentLevel, c[0]);
            }
            PlayerPrefs.DeleteKey(GameNames.Preferences.LastPlayedLevel);
        }

        [Test]
        public void AnEmptyPendingTextReportsAndSubscribesNothing()
        {
            LevelController controller = Play(8);
            PlayerPrefs.SetString(GameNames.Preferences.PendingTextA, "%%");
            controller.ReportPendingAchievements();
            Assert.AreEqual(0, CallsTo(GameCenterController.Calls, "ReportAchievement"));
        }
    }
}
