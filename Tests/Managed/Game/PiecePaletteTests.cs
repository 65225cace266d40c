using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A palette of three slots on an editor scene with three theme prefabs. Each prefab holds a
    // ground tab of five items (the fourth is the hidden one), an obstacle tab of two and the
    // flipped tab of four; item prefabs are named "<theme>-<tab>-<index>". The page sounds are
    // on a scene flow that never starts.
    internal sealed class PaletteRig : System.IDisposable
    {
        public readonly EditorScene scene;
        public readonly PiecePalette palette;
        public readonly GameObject[] slots = new GameObject[3];
        public readonly GameObject[] prefabs = new GameObject[3];
        public readonly Material on, off, selected, normal;
        public readonly AudioClip confirm, denied;
        public readonly Transform parent;
        public readonly EditorSceneFlow flow;
        readonly List<Object> m_Assets = new List<Object>();

        public PaletteRig()
        {
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            scene = new EditorScene(EditorScene.Desktop, 1280, 720);
            on = Asset(Presentation.MakeMaterial("On"));
            off = Asset(Presentation.MakeMaterial("Off"));
            selected = Asset(Presentation.MakeMaterial("Selected"));
            normal = Asset(Presentation.MakeMaterial("Normal"));
            confirm = Asset(AudioClip.Create("confirm", 441, 1, 44100, false, false));
            denied = Asset(AudioClip.Create("denied", 441, 1, 44100, false, false));
            GameObject flowHost = scene.Make(new GameObject("Flow"));
            flowHost.active = false;
            flow = (EditorSceneFlow)flowHost.AddComponent(typeof(EditorSceneFlow));
            flow.confirmSound = confirm;
            flow.deniedSound = denied;
            EditorSceneFlow.Instance = flow;

            parent = scene.Make(new GameObject("Palette Parent")).transform;
            parent.position = new Vector3(0, 500, 500);
            for (int t = 0; t < 3; ++t)
                prefabs[t] = Prefab(t);
            GameObject host = scene.Make(new GameObject("Piece Palette"));
            host.active = false;
            palette = (PiecePalette)host.AddComponent(typeof(PiecePalette));
            palette.palettePrefabs = prefabs;
            palette.paletteParent = parent;
            for (int i = 0; i < slots.Length; ++i)
            {
                slots[i] = scene.Make(Frames.MakeRendererObject(1, 1, 1, 1, 1));
                slots[i].name = GameNames.Objects.PieceButtonPrefix + i;
            }
            palette.slots = slots;
            palette.prevArrow = Arrow("Prev Arrow");
            palette.nextArrow = Arrow("Next Arrow");
            host.active = true;
            Frames.Run(2, 0.02);   // subscribed a frame after its start
            SoundManager.Instance.ResetSources();
        }

        T Asset<T>(T made) where T : Object
        {
            m_Assets.Add(made);
            return made;
        }

        MaterialSwitch Arrow(string name)
        {
            GameObject arrow = scene.Make(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            arrow.name = name;
            MaterialSwitch toggle = (MaterialSwitch)arrow.AddComponent(typeof(MaterialSwitch));
            toggle.materialOn = on;
            toggle.materialOff = off;
            return toggle;
        }

        GameObject Prefab(int theme)
        {
            GameObject root = scene.Make(new GameObject("Palette " + theme));
            root.transform.position = new Vector3(0, -900, 0);
            root.transform.localPosition = new Vector3(1, 2, 3);
            Tab(root, theme, GameNames.Editor.DefaultTabName, 5);
            Tab(root, theme, GameNames.Buttons.ObstacleTab, 2);
            Tab(root, theme, GameNames.Editor.FlippedTabName, 4);
            return root;
        }

        void Tab(GameObject root, int theme, string name, int count)
        {
            GameObject made = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            made.name = name;
            made.transform.parent = root.transform;
            PaletteTab tab = (PaletteTab)made.AddComponent(typeof(PaletteTab));
            tab.tabRenderer = made.renderer;
            tab.selectedMaterial = selected;
            tab.normalMaterial = normal;
            tab.items = new PaletteItem[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject piece = scene.Make(new GameObject(theme + "-" + name + "-" + i));
                piece.transform.position = new Vector3(0, -2000, 0);
                piece.tag = GameNames.Tags.Decoration;
                if (name == GameNames.Editor.DefaultTabName && i == 3)
                    piece.name = GameNames.Editor.HiddenItemName;
                tab.items[i] = new PaletteItem();
                tab.items[i].prefab = piece;
                tab.items[i].icon = Asset(new Texture2D(2, 2));
                if (i == 1)
                    tab.items[i].altIcon = Asset(new Texture2D(4, 4));
            }
        }

        public static bool IsOn(MaterialSwitch arrow) { return arrow.renderer.sharedMaterial == arrow.materialOn; }

        public void Theme(int theme)
        {
            LevelController.CurrentLevel.theme = (LevelTheme)theme;
            palette.ResetPalette();
        }

        // Names of the pieces shown in the active slots, "-" for an inactive slot.
        public string Shown()
        {
            List<string> names = new List<string>();
            for (int i = 0; i < slots.Length; ++i)
            {
                GameObject piece = slots[i].active ? palette.GetPieceForButton(GameNames.Objects.PieceButtonPrefix + i) : null;
                names.Add(piece != null ? piece.name : "-");
            }
            return string.Join(" ", names.ToArray());
        }

        public List<AudioClip> TakeSounds()
        {
            List<AudioClip> played = new List<AudioClip>();
            foreach (AudioSource source in SoundManager.Instance.pool)
                if (source != null && source.clip != null)
                    played.Add(source.clip);
            SoundManager.Instance.ResetSources();
            return played;
        }

        public void Dispose()
        {
            EditorSceneFlow.Instance = null;
            if (palette.paletteObject)
                Object.DestroyImmediate(palette.paletteObject);
            scene.Dispose();
            foreach (Object asset in m_Assets)
                if (asset)
                    Object.DestroyImmediate(asset);
            PiecePalette.Instance = null;
            PlayerPrefs.DeleteKey(GameNames.Preferences.HiddenItemUnlocked);
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
        }
    }

    [TestFixture]
    public class PiecePaletteTests
    {
        const string Ground = "GroundTab";

        [Test]
        public void EachThemeGetsItsOwnPaletteUnderTheParentWithTheDefaultTabSelectedAndOtherThemesGetNone()
        {
            using (PaletteRig rig = new PaletteRig())
            {
                Assert.AreSame(rig.palette, PiecePalette.Instance);
                PlayerPrefs.SetInt(GameNames.Preferences.HiddenItemUnlocked, 1);
                for (int theme = 0; theme < 3; ++theme)
                {
                    GameObject before = rig.palette.paletteObject;
                    rig.Theme(theme);
                    Frames.Run(1, 0.02);
                    Assert.IsFalse(before, "the previous palette is gone");
                    GameObject made = rig.palette.paletteObject;
                    Assert.AreSame(rig.parent, made.transform.parent);
                    Assert.AreEqual(new Vector3(1, 2, 3), made.transform.localPosition);
                    Assert.AreEqual(3, rig.palette.tabs.Length);
                    Assert.AreEqual(GameNames.Editor.DefaultTabName, rig.palette.currentTab.name);
                    foreach (PaletteTab tab in rig.palette.tabs)
                    {
                        bool chosen = tab == rig.palette.currentTab;
                        Assert.AreEqual(chosen ? 107.8f : 110f, tab.transform.position.x, 1e-4f, tab.name);
                        Assert.AreSame(chosen ? rig.selected : rig.normal, tab.tabRenderer.sharedMaterial, tab.name);
                    }
                    Assert.AreEqual(theme + "-" + Ground + "-0 " + theme + "-" + Ground + "-1 " + theme + "-" + Ground + "-2", rig.Shown());
                }
                foreach (int theme in new[] { 3, 7 })
                {
                    rig.Theme(theme);
                    Frames.Run(1, 0.02);
                    Assert.IsNull(rig.palette.paletteObject, "theme " + theme);
                    Assert.IsNull(rig.palette.currentTab);
                    Assert.IsNull(rig.palette.GetPieceForButton("Piece0"));
                    Assert.IsFalse(rig.palette.ChangePage(1));
                    foreach (GameObject slot in rig.slots)
                        Assert.IsFalse(slot.active, "no buttons without a palette");
                }
            }
        }

        [Test]
        public void PagesMoveOneItemAtATimeBetweenTheEndsWithTheArrowsFollowingAndASmallTabRefusesEveryStep()
        {
            using (PaletteRig rig = new PaletteRig())
            {
                PlayerPrefs.SetInt(GameNames.Preferences.HiddenItemUnlocked, 1);
                rig.Theme(0);
                Assert.IsFalse(PaletteRig.IsOn(rig.palette.prevArrow));
                Assert.IsTrue(PaletteRig.IsOn(rig.palette.nextArrow));
                Assert.IsFalse(rig.palette.ChangePage(-1));
                Assert.IsTrue(rig.palette.ChangePage(1));
                Assert.AreEqual("0-GroundTab-1 0-GroundTab-2 " + GameNames.Editor.HiddenItemName, rig.Shown());
                Assert.IsTrue(PaletteRig.IsOn(rig.palette.prevArrow) && PaletteRig.IsOn(rig.palette.nextArrow));
                Assert.IsTrue(rig.palette.ChangePage(1));
                Assert.AreEqual(2, rig.palette.firstItem);
                Assert.IsFalse(PaletteRig.IsOn(rig.palette.nextArrow), "at the last page");
                Assert.IsFalse(rig.palette.ChangePage(1));
                Assert.AreEqual(2, rig.palette.firstItem);
                Assert.IsTrue(rig.palette.ChangePage(-1));
                Assert.IsTrue(PaletteRig.IsOn(rig.palette.nextArrow), "back from the end");
                Assert.IsTrue(rig.palette.ChangePage(-1));
                Assert.IsFalse(PaletteRig.IsOn(rig.palette.prevArrow), "at the first page");

                rig.palette.ChangePage(1);
                rig.palette.SelectTab(GameNames.Editor.DefaultTabName);
                Assert.AreEqual(1, rig.palette.firstItem, "reselecting keeps the page");

                rig.palette.SelectTab(GameNames.Buttons.ObstacleTab);
                Assert.AreEqual(0, rig.palette.firstItem);
                Assert.AreEqual("0-ObstacleTab-0 0-ObstacleTab-1 -", rig.Shown());
                Assert.IsFalse(PaletteRig.IsOn(rig.palette.nextArrow));
                Assert.IsFalse(rig.palette.ChangePage(1));
                Assert.IsFalse(rig.palette.ChangePage(-1));
                rig.palette.NextPage();
                CollectionAssert.AreEqual(new[] { rig.denied }, rig.TakeSounds());

                // Only the flipped tab shows its buttons turned over.
                rig.palette.SelectTab(GameNames.Editor.FlippedTabName);
                foreach (GameObject slot in rig.slots)
                    Assert.Less(Quaternion.Angle(Quaternion.Euler(0, 180, 180), slot.transform.rotation), 0.01f);
                rig.palette.SelectTab(GameNames.Editor.DefaultTabName);
                foreach (GameObject slot in rig.slots)
                    Assert.Less(Quaternion.Angle(Quaternion.identity, slot.transform.rotation), 0.01f);
            }
        }

        [Test]
        public void ButtonIdsNameASlotOfTheCurrentPageAndAnythingElsePlacesNothing()
        {
            using (PaletteRig rig = new PaletteRig())
            {
                rig.Theme(1);
                rig.palette.ChangePage(1);
                // id, piece or null
                string[][] rows =
                {
                    new[] { "Piece0", "1-GroundTab-1" },
                    new[] { "Piece2", GameNames.Editor.HiddenItemName },
                    new[] { "Piece3", "1-GroundTab-4" },   // beyond the page, still an item
                    new[] { "Piece4", null },              // beyond the items
                    new[] { "Piece-1", null },
                    new[] { "Piece", null },
                    new[] { "PieceX", null },
                    new[] { "Piece 1", null },
                    new[] { "Piece99999999999", null },
                    new string[] { null, null },
                };
                foreach (string[] row in rows)
                {
                    GameObject piece = rig.palette.GetPieceForButton(row[0]);
                    Assert.AreEqual(row[1], piece != null ? piece.name : null, "id " + row[0]);
                }
            }
        }

        [Test]
        public void TheHiddenItemShowsOnlyWhenUnlockedAndAnAlternateIconWinsWhereSet()
        {
            using (PaletteRig rig = new PaletteRig())
            {
                rig.Theme(2);
                rig.palette.ChangePage(1);
                rig.palette.ChangePage(1);   // items 2, 3 (hidden), 4
                Assert.AreEqual("2-GroundTab-2 - 2-GroundTab-4", rig.Shown());
                PlayerPrefs.SetInt(GameNames.Preferences.HiddenItemUnlocked, 1);
                rig.palette.OnNotified();
                Assert.AreEqual("2-GroundTab-2 " + GameNames.Editor.HiddenItemName + " 2-GroundTab-4", rig.Shown());

                rig.palette.ChangePage(-1);
                rig.palette.ChangePage(-1);
                PaletteItem[] items = rig.palette.currentTab.items;
                Assert.AreSame(items[0].icon, rig.slots[0].renderer.material.mainTexture);
                Assert.AreSame(items[1].altIcon, rig.slots[1].renderer.material.mainTexture);
            }
        }

        [Test]
        public void HeldArrowKeysPageAfterAPauseThenQuicklyWithTheirSoundsAndOnlyWhileEditing()
        {
            using (PaletteRig rig = new PaletteRig())
            {
                rig.Theme(0);
                rig.palette.SelectTab(GameNames.Editor.FlippedTabName);   // four items: one step to the end
                Frames.SetKey((int)KeyCode.RightArrow, true);
                Frames.Run(1, 0.02);
                Assert.AreEqual(1, rig.palette.firstItem);
                CollectionAssert.AreEqual(new[] { rig.confirm }, rig.TakeSounds());
                Frames.Run(18, 0.02);   // 0.38 s held
                Assert.AreEqual(0, rig.TakeSounds().Count, "no repeat before 0.4 s");
                Frames.Run(3, 0.02);    // 0.44 s
                CollectionAssert.AreEqual(new[] { rig.denied }, rig.TakeSounds(), "the repeat is refused at the end");
                int denials = 0;
                for (int i = 0; i < 15; ++i)
                {
                    Frames.Run(1, 0.02);
                    denials += rig.TakeSounds().Count;
                }
                Assert.AreEqual(5, denials, "one every 0.05 s after the pause, at frames of 0.02 s");
                Frames.SetKey((int)KeyCode.RightArrow, false);
                Frames.Run(1, 0.02);

                Frames.SetKey((int)KeyCode.LeftArrow, true);
                Frames.Run(1, 0.02);
                Frames.SetKey((int)KeyCode.LeftArrow, false);
                Frames.Run(1, 0.02);
                Assert.AreEqual(0, rig.palette.firstItem);
                CollectionAssert.AreEqual(new[] { rig.confirm }, rig.TakeSounds());

                rig.scene.editor.SetPlayMode(false);
                Assert.IsFalse(rig.palette.editing);
                Frames.SetKey((int)KeyCode.RightArrow, true);
                Frames.Run(1, 0.02);
                Frames.SetKey((int)KeyCode.RightArrow, false);
                Frames.Run(1, 0.02);
                Assert.AreEqual(0, rig.palette.firstItem, "the keys page only while editing");
            }
        }
    }
}
