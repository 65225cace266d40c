using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class EditorListenerTests
    {
        // How many handlers of that component the editor's mode event holds.
        static int HandlersOf(LevelEditor editor, Component owner)
        {
            FieldInfo field = typeof(LevelEditor).GetField("PlayModeChanged", BindingFlags.NonPublic | BindingFlags.Instance);
            System.Delegate handlers = (System.Delegate)field.GetValue(editor);
            int count = 0;
            if (handlers != null)
                foreach (System.Delegate one in handlers.GetInvocationList())
                    if (ReferenceEquals(one.Target, owner))
                        ++count;
            return count;
        }

        [Test]
        public void EditorPartsHearTheModeWhileDisabledAndLetGoOnlyWhenDestroyed()
        {
            System.Type[] kinds = { typeof(EditorCamera), typeof(PlayToggle), typeof(HintTimer), typeof(PiecePalette), typeof(EditModeReset) };
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            try
            {
                using (EditorScene scene = new EditorScene(EditorScene.Desktop, 1280, 720))
                {
                    foreach (System.Type kind in kinds)
                    {
                        GameObject host = scene.Make(new GameObject(kind.Name + " host"));
                        Component part = host.AddComponent(kind);
                        Frames.Run(2, 0.02);   // start messages, and the palette's frame after
                        Assert.AreEqual(1, HandlersOf(scene.editor, part), kind.Name + " listens once");
                        ((Behaviour)part).enabled = false;
                        Frames.Run(1, 0.02);
                        Assert.AreEqual(1, HandlersOf(scene.editor, part), kind.Name + " disabled still listens");
                        Object.DestroyImmediate(host);
                        Assert.AreEqual(0, HandlersOf(scene.editor, part), kind.Name + " destroyed lets go");
                    }
                }
            }
            finally
            {
                PlayToggle.Instance = null;
                TapInput.Current = null;
                PiecePalette.Instance = null;
                EditorCamera.Instance = null;
                PlayerPrefs.DeleteKey(GameNames.Preferences.EditorOnceFlag);
                Frames.SetLoadedLevelName(GameNames.Scenes.Play);
            }
        }

        [Test]
        public void TheEditorsResetToAnotherThemeRebuildsThePalette()
        {
            using (PaletteRig rig = new PaletteRig())
            {
                rig.Theme(0);
                GameObject first = rig.palette.paletteObject;
                LevelController.CurrentLevel.theme = LevelTheme.Theme2;
                MethodInfo rebuild = typeof(LevelEditor).GetMethod("RebuildThemeScenery", BindingFlags.NonPublic | BindingFlags.Instance);
                rebuild.Invoke(rig.scene.editor, null);
                Frames.Run(1, 0.02);
                Assert.IsFalse(first);
                GameObject shown = rig.palette.GetPieceForButton("Piece0");
                Assert.AreEqual("2-" + GameNames.Editor.DefaultTabName + "-0", shown.name);
            }
        }
    }
}
