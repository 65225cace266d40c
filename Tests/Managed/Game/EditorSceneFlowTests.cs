using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The editor's flow with its scene loads written down instead of made.
    public class RecordingSceneFlow : EditorSceneFlow
    {
        public readonly List<string> loads = new List<string>();

        protected override void LoadScene(string name, bool additive)
        {
            loads.Add(name + (additive ? " added" : ""));
        }
    }

    [TestFixture]
    public class EditorSceneFlowTests
    {
        // The palette's scene with a running flow, its taps and an editor camera: the flow starts
        // the scene and resets it a frame later.
        sealed class FlowRig : System.IDisposable
        {
            public readonly PaletteRig palette;
            public readonly RecordingSceneFlow flow;
            public readonly TapInput taps;
            public readonly EditorCamera eye;
            public readonly List<string> loadsAtStart;

            public FlowRig() : this(null) { }

            // `before` adds the scene's other parts before the flow starts.
            public FlowRig(System.Action<PaletteRig> before)
            {
                palette = new PaletteRig();
                if (before != null)
                    before(palette);
                LevelController.CurrentLevel.theme = LevelTheme.Theme0;
                GameObject eyeHost = palette.scene.Make(new GameObject("Editor Camera Rig"));
                eye = (EditorCamera)eyeHost.AddComponent(typeof(EditorCamera));
                GameObject tapHost = palette.scene.Make(new GameObject("Taps"));
                tapHost.active = false;
                taps = (TapInput)tapHost.AddComponent(typeof(TapInput));
                taps.rayCamera = palette.scene.main;
                GameObject host = palette.scene.Make(new GameObject("Editor Flow"));
                host.active = false;
                flow = (RecordingSceneFlow)host.AddComponent(typeof(RecordingSceneFlow));
                flow.confirmSound = palette.confirm;
                flow.deniedSound = palette.denied;
                taps.controller = flow;
                tapHost.active = true;
                TapInput.Current = taps;
                palette.scene.main.transform.position = new Vector3(30, 0, 0);
                palette.scene.modes.Clear();
                host.active = true;
                Frames.Run(1, 0.02);   // the flow's start
                loadsAtStart = new List<string>(flow.loads);
                Frames.Run(1, 0.02);   // its reset
                palette.TakeSounds();
            }

            public void Key(KeyCode key)
            {
                Frames.SetKey((int)key, true);
                Frames.Run(1, 0.02);
                Frames.SetKey((int)key, false);
                Frames.Run(1, 0.02);
            }

            public void Dispose()
            {
                TapInput.Current = null;
                EditorCamera.Instance = null;
                palette.Dispose();
            }
        }

        [Test]
        public void TheSceneLoadsTheLevelAddedAndAFrameLaterEveryPartIsBroughtIntoEditing()
        {
            using (FlowRig rig = new FlowRig())
            {
                Assert.AreSame(rig.flow, EditorSceneFlow.Instance);
                CollectionAssert.AreEqual(new[] { GameNames.Scenes.Play + " added" }, rig.loadsAtStart);
                Assert.AreSame(rig.palette.scene.main, rig.eye.editorCamera, "the camera is taken");
                Assert.IsNotNull(rig.palette.palette.paletteObject, "the palette is built");
                Assert.AreEqual(GameNames.Editor.DefaultTabName, rig.palette.palette.currentTab.name);
                CollectionAssert.AreEqual(new[] { true }, rig.palette.scene.modes, "editing, once, last");
                // The camera was taken before editing began, so the switch glides it home.
                Frames.Run(45, 0.02);
                Assert.Less(Vector3.Distance(rig.eye.desktopPreset, rig.palette.scene.main.transform.position), 1e-3f);
            }
        }

        [Test]
        public void TheResetPlacesTheHudsFirstPanelAndMeasuresTheProgressBarAgainstItsBar()
        {
            GameObject panel = null;
            TrackProgressBar progress = null;
            System.Action<PaletteRig> parts = delegate(PaletteRig scene)
            {
                GameObject hudHost = scene.scene.Make(new GameObject("Level HUD"));
                hudHost.active = false;
                LevelHud hud = (LevelHud)hudHost.AddComponent(typeof(LevelHud));
                panel = scene.scene.Make(new GameObject("Panel A"));
                panel.transform.localPosition = new Vector3(1, 1, 1);
                hud.panelA = panel;
                hud.panelAShownPosition = new Vector3(108, -12, 0);
                hud.rayCamera = scene.scene.main;
                hudHost.active = true;
                GameObject bar = scene.scene.Make(Frames.MakeRendererObject(1, 1, 1, 1, 1));
                bar.transform.position = new Vector3(0, 700, 40);
                GameObject barHost = scene.scene.Make(new GameObject("Progress"));
                barHost.active = false;
                progress = (TrackProgressBar)barHost.AddComponent(typeof(TrackProgressBar));
                progress.bar = bar.renderer;
                progress.margin = 0.25f;
                progress.zStart = progress.zEnd = -1000;
                barHost.active = true;
            };
            using (FlowRig rig = new FlowRig(parts))
            {
                Assert.AreEqual(new Vector3(108, -12, 0), panel.transform.localPosition);
                Bounds bar = progress.bar.bounds;
                Assert.AreEqual(bar.max.z - 0.25f, progress.zStart, 1e-3f, "the bar's far end less the margin");
                Assert.AreEqual(bar.min.z + 0.25f, progress.zEnd, 1e-3f);
                LevelHud.Instance = null;
            }
        }

        [Test]
        public void ButtonIdsReachTheirPartsWithTheirSoundsAndPieceIdsWinOverTabIds()
        {
            using (FlowRig rig = new FlowRig())
            {
                PopupGUI popup = rig.palette.scene.popup;
                LevelEditor editor = rig.palette.scene.editor;
                PiecePalette palette = rig.palette.palette;
                AudioClip confirm = rig.palette.confirm, denied = rig.palette.denied;

                rig.flow.OnButton("Piece0Tab");
                Assert.AreEqual(GameNames.Editor.DefaultTabName, palette.currentTab.name, "a piece id, not a tab");
                Assert.IsNull(editor.ghost);
                rig.flow.OnButton("Piece7");
                Assert.IsNull(editor.ghost, "beyond the items");
                Assert.AreEqual(0, rig.palette.TakeSounds().Count, "piece ids play nothing");

                // id, the sounds it plays
                object[][] rows =
                {
                    new object[] { GameNames.Buttons.NextPageButton, new[] { confirm } },
                    new object[] { GameNames.Buttons.PrevPageButton, new[] { confirm } },
                    new object[] { GameNames.Buttons.PrevPageButton, new[] { denied } },
                    new object[] { GameNames.Buttons.ObstacleTab, new[] { confirm } },
                    new object[] { GameNames.Buttons.NextPageButton, new[] { denied } },
                    new object[] { GameNames.Buttons.TestButton, new[] { confirm } },
                    new object[] { GameNames.Buttons.EditButton, new[] { confirm } },
                    new object[] { GameNames.Buttons.DuplicateButton, new AudioClip[0] },
                    new object[] { "SomethingElse", new AudioClip[0] },
                };
                foreach (object[] row in rows)
                {
                    rig.flow.OnButton((string)row[0]);
                    CollectionAssert.AreEqual((AudioClip[])row[1], rig.palette.TakeSounds(), (string)row[0]);
                }
                Assert.AreEqual(GameNames.Buttons.ObstacleTab, palette.currentTab.name);
                CollectionAssert.AreEqual(new[] { true, false, true }, rig.palette.scene.modes);

                rig.flow.OnButton("Piece1");
                Assert.IsNotNull(editor.ghost, "an item of the page follows the pointer");
                Assert.AreEqual(LevelEditor.DragMode.Place, editor.dragMode);

                rig.flow.OnButton(GameNames.Buttons.ResetButton);
                Assert.IsTrue(popup.IsMessageVisible());
                Assert.IsTrue(popup.messageTwoButtons);
                Assert.IsNull(popup.onCancel);
                Assert.AreEqual("OnResetConfirmed", popup.onConfirm.Method.Name);
                Assert.IsTrue(editor.selected == null, "the selection is cleared");
                popup.SetMessageVisible(false);

                foreach (string quit in new[] { GameNames.Buttons.QuitButton, GameNames.Buttons.MenuButton })
                {
                    rig.flow.OnButton(quit);
                    Assert.IsTrue(popup.IsMessageVisible(), quit);
                    Assert.AreEqual("OnQuitConfirmed", popup.onConfirm.Method.Name, quit);
                    popup.SetMessageVisible(false);
                }
                Assert.AreEqual(0, rig.flow.loads.Count - 1, "asking leaves nothing");
            }
        }

        [Test]
        public void TheBackKeyClosesOneDialogPerPressAndOnlyThenAsksToLeave()
        {
            using (FlowRig rig = new FlowRig())
            {
                PopupGUI popup = rig.palette.scene.popup;
                popup.levelInfoVisible = true;
                popup.SetDialogDVisible(true);
                popup.ShowMessageWithCallbacks("t", "x", false, null, null);
                rig.Key(KeyCode.Escape);
                Assert.IsFalse(popup.IsMessageVisible());
                Assert.IsTrue(popup.IsDialogDVisible() && popup.IsLevelInfoVisible());
                rig.Key(KeyCode.Escape);
                Assert.IsFalse(popup.IsDialogDVisible());
                Assert.IsTrue(popup.IsLevelInfoVisible());
                rig.Key(KeyCode.Escape);
                Assert.IsFalse(popup.IsLevelInfoVisible());
                Assert.IsFalse(popup.IsMessageVisible(), "no question yet");
                rig.Key(KeyCode.Escape);
                Assert.IsTrue(popup.IsMessageVisible(), "now it asks");
                Assert.AreEqual("OnQuitConfirmed", popup.onConfirm.Method.Name);
                CollectionAssert.AreEqual(new[] { GameNames.Scenes.Play + " added" }, rig.flow.loads, "asking is not leaving");
            }
        }

        [Test]
        public void AConfirmedQuitShowsTheLoadingPanelAndLoadsTheMenu()
        {
            using (FlowRig rig = new FlowRig())
            {
                GameObject loading = rig.palette.scene.Make(new GameObject(GameNames.Objects.LoadingPanel));
                loading.transform.localPosition = new Vector3(4, 90, 6);
                rig.flow.OnButton(GameNames.Buttons.QuitButton);
                rig.palette.scene.popup.onConfirm();
                Assert.AreEqual(new Vector3(4, 0, 6), loading.transform.localPosition);
                CollectionAssert.AreEqual(new[] { GameNames.Scenes.Play + " added", GameNames.Scenes.Menu }, rig.flow.loads);
                CollectionAssert.AreEqual(new[] { rig.palette.confirm }, rig.palette.TakeSounds());
            }
        }
    }
}
