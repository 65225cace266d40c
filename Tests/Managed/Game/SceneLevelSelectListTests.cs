using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    internal static class CameraProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void MakeOrthographic(Camera camera);
    }

    // A 3D list that answers the Game Center question as the test says.
    public class SwitchableSceneList : SceneLevelSelectList
    {
        public static bool supported = true;
        protected override bool GameCenterSupported() { return supported; }
    }

    // A desktop menu scene with a 3D list as the current one. The list camera is orthographic
    // (size 5, so the view is 10 units high) at (0, 0, -10) looking along z; the column hangs at
    // z = 1. Rows are 1 unit apart with a frame collider 0.9 high, headers 1.5 above their first
    // row. The prefabs are live objects far to the side.
    internal sealed class SceneListScene : IDisposable
    {
        public readonly MenuScene menu;
        public readonly SwitchableSceneList list;
        public readonly SceneListLayout layout;
        public readonly Camera camera;
        public readonly Material rowMaterial, selectedMaterial, headerMaterial, headerBackMaterial, lockMaterial, separatorMaterial;
        public readonly Material[] stateMaterials = new Material[8];
        readonly GameObject m_Notifier;

        public SceneListScene()
        {
            menu = new MenuScene(GameNames.Scenes.Menu, 2, false);
            Frames.SetPointer(false, 0, 0);
            LevelSelectList.Current = null;
            SwitchableSceneList.supported = true;
            bool hadNotifier = GlobalNotifier.instance != null;
            rowMaterial = menu.Material(0.5f);
            selectedMaterial = menu.Material(0.6f);
            headerMaterial = menu.Material(0.7f);
            headerBackMaterial = menu.Material(0.8f);
            lockMaterial = menu.Material(0.9f);
            separatorMaterial = menu.Material(0.4f);
            for (int i = 0; i < stateMaterials.Length; ++i)
                stateMaterials[i] = menu.Material(0.1f * i);

            GameObject eye = menu.Make("List camera");
            camera = (Camera)eye.AddComponent(typeof(Camera));
            CameraProbe.MakeOrthographic(camera);
            eye.transform.position = new Vector3(0, 0, -10);

            layout = new SceneListLayout();
            layout.deviceTypes = new[] { 5, 2 };
            layout.rowMaterial = rowMaterial;
            layout.selectedRowMaterial = selectedMaterial;
            layout.headerMaterial = headerMaterial;
            layout.orthographicSize = 5;
            layout.labelX = 0.5f;
            layout.selectedLabelX = 0.7f;
            layout.rowHeight = 1;
            layout.headerHeight = 1.5f;

            GameObject holder = menu.Make("3D list");
            holder.SetActive(false);
            list = (SwitchableSceneList)holder.AddComponent(typeof(SwitchableSceneList));
            SceneListLayout iPhone = new SceneListLayout();
            iPhone.deviceTypes = new[] { 1, 4 };
            list.layouts = new[] { iPhone, layout };
            list.itemPrefab = ItemPrefab();
            list.headerPrefab = HeaderPrefab();
            list.separatorPrefab = menu.MakeRenderer("Separator", 0.4f).gameObject;
            list.separatorPrefab.renderer.sharedMaterial = separatorMaterial;
            list.separatorPrefab.transform.position = new Vector3(1000, 0, 0);
            list.stateMaterials = stateMaterials;
            list.listCamera = camera;
            list.cameraTransform = eye.transform;
            list.viewportSet = true;        // the camera keeps the whole screen
            list.scrollSpeed = 10;
            list.dragFactor = 0.01f;
            list.wheelFactor = 0.1f;
            holder.SetActive(true);
            list.inputEnabled = true;
            if (list.poolRoot != null)
                menu.made.Add(list.poolRoot.gameObject);
            if (!hadNotifier && GlobalNotifier.instance != null)
                m_Notifier = GlobalNotifier.instance.gameObject;
            GuiListScene.ResetSounds();
            Frames.Run(1, 0.02);
        }

        GameObject ItemPrefab()
        {
            GameObject row = menu.Make("Row");
            LevelItem item = (LevelItem)row.AddComponent(typeof(LevelItem));
            item.label = menu.Text("Label");
            item.label.transform.parent = row.transform;
            item.background = Part(row, "Background", rowMaterial);
            item.stateIcon = Part(row, "State", stateMaterials[0]);
            item.lockIcon = Part(row, "Lock", lockMaterial);
            item.decoration = Part(row, "Decoration", rowMaterial).gameObject;
            GameObject frame = new GameObject(SceneLevelSelectList.ItemFrameName);
            frame.transform.parent = row.transform;
            frame.transform.localPosition = Vector3.zero;
            frame.transform.localScale = new Vector3(6, 0.9f, 0.2f);
            frame.AddComponent(typeof(BoxCollider));
            row.transform.position = new Vector3(1000, 0, 0);
            return row;
        }

        GameObject HeaderPrefab()
        {
            GameObject header = menu.Make("Header");
            ShowToggle toggle = (ShowToggle)header.AddComponent(typeof(ShowToggle));
            toggle.rendererA = Part(header, "Background", headerMaterial);
            toggle.rendererB = Part(header, "Edge", headerBackMaterial);
            toggle.label = menu.Text("Pack name");
            toggle.label.transform.parent = header.transform;
            GameObject frame = new GameObject("Header frame");
            frame.transform.parent = header.transform;
            frame.transform.localPosition = Vector3.zero;
            frame.transform.localScale = new Vector3(6, 1.4f, 0.2f);
            frame.AddComponent(typeof(BoxCollider));
            header.transform.position = new Vector3(1000, 0, 0);
            return header;
        }

        Renderer Part(GameObject parent, string name, Material material)
        {
            Renderer part = menu.MakeRenderer(name, 1);
            part.sharedMaterial = material;
            part.transform.parent = parent.transform;
            part.transform.localPosition = Vector3.zero;
            return part;
        }

        public void Show(params Bucket[] packs)
        {
            LevelSelectList.Current = list;
            menu.ShowBuiltIn(packs);
        }

        public LevelItem Row(string name)
        {
            return list.items.Find(r => r.shown && r.gameObject.name == name);
        }

        public Vector3 ScreenOf(LevelItem row) { return camera.WorldToScreenPoint(row.transform.position); }

        public void Frame(bool held, float x, float y)
        {
            Frames.SetPointer(held, x, y);
            Frames.Run(1, 0.02);
        }

        // A touch as the menu starts it: down at `from`, the list told to drag, held for `frames`
        // frames while moving by `step` pixels a frame, then up where the pointer ended.
        public void Touch(Vector3 from, int frames, float step)
        {
            Frames.SetPointer(true, from.x, from.y);
            list.BeginDrag();
            float y = from.y;
            Frames.Run(1, 0.02);
            for (int i = 0; i < frames; ++i)
            {
                y += step;
                Frame(true, from.x, y);
            }
            Frame(false, from.x, y);
        }

        public void Dispose()
        {
            Frames.SetPointer(false, 0, 0);
            Frames.Run(1, 0.02);
            if (m_Notifier)
                Object.DestroyImmediate(m_Notifier);
            GlobalNotifier.instance = null;
            SwitchableSceneList.supported = true;
            GuiListScene.ResetSounds();
            menu.Dispose();
        }
    }

    [TestFixture]
    public class SceneLevelSelectListTests
    {
        static Bucket Pack(string name, string prefix, int count, bool locked, bool shown)
        {
            return MenuScene.Pack(name, prefix, count, locked, shown);
        }

        [Test]
        public void PoolsStartAtFiveHeadersFortyTwoRowsAndThirtySevenSeparatorsAndGrowOnDemand()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                SceneLevelSelectList list = scene.list;
                Assert.AreSame(list, LevelSelectList.Current, "the desktop registers the 3D list");
                Assert.AreSame(scene.layout, list.layout);
                Assert.AreEqual(5, list.headers.Count);
                Assert.AreEqual(42, list.items.Count);
                Assert.AreEqual(37, list.separators.Count);
                Assert.IsTrue(list.headers.TrueForAll(h => !h.isShown) && list.items.TrueForAll(r => !r.shown) &&
                              list.separators.TrueForAll(s => !s.active), "every pooled object starts free");

                // Seven shown packs of seven levels and a hidden one: 7 headers, 49 rows, 42 separators.
                List<Bucket> page = new List<Bucket>();
                for (int p = 0; p < 8; ++p)
                    page.Add(Pack("P" + p, "p" + p + "_", 7, false, p != 1));
                scene.Show(page.ToArray());
                Assert.AreEqual(7, list.headers.Count);
                Assert.AreEqual(49, list.items.Count);
                Assert.AreEqual(42, list.separators.Count);
                Assert.AreEqual(42, list.separators.FindAll(s => s.active).Count);
                LevelItem row = scene.Row("2:5");
                Assert.IsNotNull(row, "rows are named pack:level with the page's pack index");
                Assert.AreEqual("p2_5", row.level.name);
                Assert.AreEqual(2, row.header.bucketIndex);
                Assert.IsNull(scene.Row("1:0"), "the hidden pack has no rows");

                // Down the column: a header, then rows a unit apart with separators between.
                float top = list.startY;
                Assert.AreEqual(top - 1.5f, scene.Row("0:0").transform.localPosition.y, 1e-4f);
                Assert.AreEqual(top - 2.5f, scene.Row("0:1").transform.localPosition.y, 1e-4f);
                Assert.AreEqual(top - 8.5f, list.headers[1].transform.localPosition.y, 1e-4f, "the next shown pack's header");
                Assert.AreEqual(top - 10f, scene.Row("2:0").transform.localPosition.y, 1e-4f);
                GameObject firstSeparator = list.separators.Find(s => s.active);
                Assert.AreEqual(top - 2f, firstSeparator.transform.localPosition.y, 1e-4f);
                Assert.AreEqual(270, firstSeparator.transform.localRotation.eulerAngles.x, 1e-3f);

                // 7 x (1.5 + 7) units of column in a 10 unit view.
                Assert.AreEqual(10, list.viewHeight, 1e-4f);
                Assert.AreEqual(0, list.maxOffset, 1e-4f);
                Assert.AreEqual(-49.5f, list.minOffset, 1e-3f);

                // A short page reuses the pool and cannot scroll.
                scene.Show(Pack("S", "s", 2, false, true));
                Assert.AreEqual(7, list.headers.Count);
                Assert.AreEqual(49, list.items.Count);
                Assert.AreEqual(1, list.headers.FindAll(h => h.isShown).Count);
                Assert.AreEqual(2, list.items.FindAll(r => r.shown).Count);
                Assert.AreEqual(1, list.separators.FindAll(s => s.active).Count);
                Assert.AreEqual(list.maxOffset, list.minOffset, "a list shorter than the view");
            }
        }

        [Test]
        public void RowsShowTheirLockStateAndLevelStateAndLockedRowsRefuseSelection()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                // (state, Game Center supported, material index or -1 for a hidden icon)
                object[][] cases =
                {
                    new object[] { -1, true, -1 }, new object[] { 0, true, 0 }, new object[] { 3, true, 6 },
                    new object[] { 3, false, 3 }, new object[] { 7, true, 7 },
                };
                foreach (object[] c in cases)
                {
                    SwitchableSceneList.supported = (bool)c[1];
                    Bucket pack = Pack("A", "Score run ", 1, false, true);
                    pack.levels[0].state = (int)c[0];
                    scene.Show(pack, Pack("L", "l", 2, true, true));
                    LevelItem row = scene.Row("0:0");
                    string what = "state " + c[0] + ", Game Center " + c[1];
                    int material = (int)c[2];
                    Assert.AreEqual(material >= 0, row.stateIcon.enabled, what);
                    if (material >= 0)
                        Assert.AreSame(scene.stateMaterials[material], row.stateIcon.sharedMaterial, what);
                    Assert.AreEqual((bool)c[1] ? "Score run 0" : "Time run 0", row.label.text, what + ": name");
                }

                SwitchableSceneList.supported = true;
                scene.Show(Pack("A", "a", 2, false, true), Pack("L", "l", 2, true, true));
                LevelItem locked = scene.Row("1:0");
                Assert.AreEqual(LevelSelectList.LockedRowText, locked.label.text);
                Assert.IsTrue(locked.lockIcon.enabled);
                Assert.IsFalse(scene.Row("0:1").lockIcon.enabled);
                LevelItem selected = scene.list.selectedItem;
                Assert.AreSame(scene.Row("0:0"), selected, "the page opens on its first level");
                scene.list.SelectItem(locked, true, true);
                Assert.AreSame(selected, scene.list.selectedItem, "a locked row is not selected");
                Assert.AreEqual("a0", scene.menu.menu.GetSelectedLevelName());
                scene.list.RefreshLevelNames();
                Assert.AreEqual(LevelSelectList.LockedRowText, locked.label.text, "renaming passes locked rows over");

                // Selecting shows in the font, material and label place; the old row goes back.
                scene.list.SelectItem(scene.Row("0:1"), true, false);
                Assert.AreEqual("a1", scene.menu.menu.GetSelectedLevelName());
                Assert.AreSame(scene.selectedMaterial, scene.Row("0:1").background.sharedMaterial);
                Assert.AreEqual(0.7f, scene.Row("0:1").label.transform.localPosition.x, 1e-5f);
                Assert.AreSame(scene.rowMaterial, selected.background.sharedMaterial);
                Assert.AreEqual(0.5f, selected.label.transform.localPosition.x, 1e-5f);
            }
        }

        [Test]
        public void ItemsShowTheirPartsOnlyWhileInUseAndTheLockOnlyWhenLocked()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                LevelItem row = scene.list.items[0];
                // (shown, locked) -> background, lock icon, state icon, decoration
                bool[][] cases = { new[] { true, false }, new[] { true, true }, new[] { false, true }, new[] { false, false } };
                foreach (bool[] c in cases)
                {
                    row.label.text = "name";
                    row.SetShown(c[0]);
                    row.SetLocked(c[1]);
                    string what = "shown " + c[0] + ", locked " + c[1];
                    Assert.AreEqual(c[0], row.IsShown(), what);
                    Assert.AreEqual(c[1], row.IsLocked(), what);
                    Assert.AreEqual(c[0], row.background.enabled, what);
                    Assert.AreEqual(c[0] && c[1], row.lockIcon.enabled, what);
                    Assert.AreEqual(c[0], row.stateIcon.enabled, what);
                    Assert.AreEqual(c[0], row.decoration.active, what);
                    Assert.AreEqual(c[1] ? LevelSelectList.LockedRowText : "name", row.label.text, what);
                }
            }
        }

        [Test]
        public void APressAndReleaseOverOneRowIsATapAndAnythingElseADrag()
        {
            // (frames held, pixels moved per frame, tapped)
            object[][] cases =
            {
                new object[] { 3, 0f, true },
                new object[] { 3, 0.6f, true },    // 1.8 pixels in all
                new object[] { 3, 1.0f, false },   // 3 pixels
                new object[] { 26, 0f, false },    // held past half a second
            };
            foreach (object[] c in cases)
                using (SceneListScene scene = new SceneListScene())
                {
                    scene.Show(Pack("A", "a", 4, false, true), Pack("H", "h", 2, false, false), Pack("C", "c", 4, false, true));
                    string what = c[0] + " frames, " + c[1] + " px a frame";
                    LevelItem target = scene.Row("2:1");
                    Assert.AreEqual("c1", target.level.name);
                    scene.Touch(scene.ScreenOf(target), (int)c[0], (float)c[1]);
                    bool tapped = (bool)c[2];
                    Assert.AreEqual(tapped ? "c1" : "a0", scene.menu.menu.GetSelectedLevelName(), what);
                    Assert.AreEqual(tapped ? 2 : 0, scene.menu.menu.selectedPackA, what + ": the page's pack index");
                    Assert.AreSame(tapped ? target : scene.Row("0:0"), scene.list.selectedItem, what);
                    Assert.IsFalse(scene.list.dragging, what + ": the release ends the drag");
                    Assert.IsNull(scene.list.pressedCollider, what);
                }

            using (SceneListScene scene = new SceneListScene())
            {
                scene.Show(Pack("A", "a", 4, false, true));
                Vector3 from = scene.ScreenOf(scene.Row("0:2"));
                Vector3 to = scene.ScreenOf(scene.Row("0:3"));
                Frames.SetPointer(true, from.x, from.y);
                scene.list.BeginDrag();
                Frames.Run(1, 0.02);
                scene.Frame(true, to.x, to.y);
                scene.list.dragFactor = 0;   // the release lands on the other row, not between them
                scene.Frame(false, to.x, to.y);
                Assert.AreEqual("a0", scene.menu.menu.GetSelectedLevelName(), "released over another row");

                scene.list.inputEnabled = false;
                scene.Touch(scene.ScreenOf(scene.Row("0:2")), 1, 0);
                Assert.AreEqual("a0", scene.menu.menu.GetSelectedLevelName(), "input off");
                Assert.IsFalse(scene.list.dragging, "no drag begins with input off");
            }
        }

        [Test]
        public void AFlickGlidesAtMostTenPixelsAFrameAndStopsWithinASecond()
        {
            // (pixels a frame, velocity at the release)
            float[][] cases = { new[] { 40f, 10f }, new[] { -40f, -10f }, new[] { 4f, 4f } };
            foreach (float[] c in cases)
                using (SceneListScene scene = new SceneListScene())
                {
                    scene.Show(Pack("A", "a", 30, false, true));
                    scene.list.SetOffset(-10);
                    scene.Touch(new Vector3(640, 300, 0), 3, c[0]);
                    Assert.AreEqual(c[1], scene.list.velocity, 1e-4f, c[0] + " px a frame");
                    float atRelease = scene.list.offset;
                    Frames.Run(5, 0.02);
                    Assert.AreEqual(Mathf.Sign(-c[1]), Mathf.Sign(scene.list.offset - atRelease), "the glide goes on the drag's way");
                    Frames.Run(50, 0.02);
                    Assert.AreEqual(0, scene.list.velocity, c[0] + " px a frame");
                }
        }

        [Test]
        public void DraggingPastAnEndStopsAtTheOverscrollAndSpringsBackInASeventhOfASecond()
        {
            // (rows, pixels a frame): past the top of a long list, past the bottom of a short one.
            object[][] cases = { new object[] { 30, -100f, 0f }, new object[] { 3, 100f, 0f } };
            foreach (object[] c in cases)
                using (SceneListScene scene = new SceneListScene())
                {
                    scene.Show(Pack("A", "a", (int)c[0], false, true));
                    SceneLevelSelectList list = scene.list;
                    list.scrollSpeed = 0;   // no glide: only the spring moves the camera
                    float step = (float)c[1];
                    bool pastTop = step < 0;
                    float end = pastTop ? list.maxOffset : list.minOffset;
                    float limit = pastTop ? list.maxOffset + 2.5f : list.minOffset - 2.5f;
                    Vector3 from = new Vector3(640, 360, 0);
                    Frames.SetPointer(true, from.x, from.y);
                    list.BeginDrag();
                    Frames.Run(1, 0.02);
                    float y = from.y;
                    for (int i = 0; i < 6; ++i)
                    {
                        y += step;
                        scene.Frame(true, from.x, y);
                    }
                    Assert.AreEqual(limit, list.offset, 1e-4f, "held at the overscroll");
                    Assert.AreEqual(limit, list.cameraTransform.localPosition.y, 1e-4f);
                    Assert.IsFalse(list.springing, "no spring while the finger is down");
                    scene.Frame(false, from.x, y);
                    Assert.IsTrue(list.springing);
                    for (int frame = 1; frame <= 6; ++frame)
                    {
                        Frames.Run(1, 0.02);
                        float t = 0.14f * (frame + 1);
                        Assert.AreEqual(Mathf.Lerp(limit, end, t), list.cameraTransform.localPosition.y, 1e-3f, "frame " + frame);
                    }
                    Frames.Run(1, 0.02);   // 0.16 s: t passes 1
                    Assert.IsFalse(list.springing, "done after a seventh of a second");
                    Assert.AreEqual(end, list.offset, 1e-4f);
                    Assert.AreEqual(end, list.cameraTransform.localPosition.y, 1e-4f);
                }
        }

        [Test]
        public void ScrollToLevelShowsTheRowByTheLeastMoveIgnoresStaleIndicesAndRestoreGoesAHeaderUp()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                scene.Show(Pack("A", "a", 20, false, true), Pack("H", "h", 3, false, false), Pack("C", "c", 3, false, true));
                SceneLevelSelectList list = scene.list;
                float half = 0.45f;   // of the row frame's collider
                // (shown, offset before, pack, level)
                object[][] cases =
                {
                    new object[] { false, 0f, 0, 10 }, new object[] { false, 0f, 2, 2 }, new object[] { false, -20f, 0, 0 },
                    new object[] { true, 0f, 0, 12 }, new object[] { true, -20f, 0, 3 }, new object[] { true, -5f, 0, 6 },
                };
                foreach (object[] c in cases)
                {
                    list.shown = (bool)c[0];
                    list.SetOffset((float)c[1]);
                    float before = list.offset;
                    LevelItem row = list.headers.Find(h => h.isShown && h.bucketIndex == (int)c[2]).items[(int)c[3]];
                    float y = row.transform.position.y;
                    float expected;
                    if (!list.shown)
                        expected = Mathf.Clamp(y, list.minOffset, list.maxOffset);
                    else if (y + half > before + 5)
                        expected = Mathf.Min(y + half - 5, list.maxOffset);
                    else if (y - half < before - 5)
                        expected = Mathf.Max(y - half + 5, list.minOffset);
                    else
                        expected = before;
                    list.ScrollToLevel((int)c[2], (int)c[3], true, false);
                    string what = "shown " + c[0] + ", from " + c[1] + " to " + c[2] + ":" + c[3];
                    Assert.AreEqual(expected, list.offset, 1e-3f, what);
                    Assert.AreSame(row, list.selectedItem, what);
                    if (list.shown)
                        Assert.IsTrue(y + half <= list.offset + 5 + 1e-3f && y - half >= list.offset - 5 - 1e-3f, what + ": the row is in view");
                }
                int[,] stale = { { 1, 0 }, { 3, 0 }, { -1, 0 }, { 0, 20 }, { 2, -1 } };
                for (int s = 0; s < stale.GetLength(0); ++s)
                {
                    list.SetOffset(-7);
                    LevelItem selected = list.selectedItem;
                    list.ScrollToLevel(stale[s, 0], stale[s, 1], true, true);
                    list.RefreshLevel(stale[s, 0], stale[s, 1]);
                    Assert.AreEqual(-7, list.offset, "stale " + stale[s, 0] + ":" + stale[s, 1]);
                    Assert.AreSame(selected, list.selectedItem, "stale " + stale[s, 0] + ":" + stale[s, 1]);
                }

                list.savedOffset = -6;
                list.RestoreSavedOffset();
                Assert.AreEqual(-7.5f, list.offset, 1e-4f, "one header height above the saved offset");
            }
        }

        // Page: A (12), H (2, hidden), B (3), L (2, locked). B is the pack to unlock, page index 2
        // but the second header of the pool; its rows start below the first view.
        static List<Bucket> UnlockPage(SceneListScene scene)
        {
            scene.Show(Pack("A", "a", 12, false, true), Pack("H", "h", 2, false, false), Pack("B", "b", 3, false, true),
                       Pack("L", "l", 2, true, true));
            Assert.AreSame(MenuSystem.BuiltInPacks[2], scene.menu.menu.GetPackToUnlock());
            return MenuSystem.BuiltInPacks;
        }

        [Test]
        public void TheUnlockRevealsTheRowsOfItsOwnPackWithAHiddenPackBeforeIt()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                AudioClip chime = AudioClip.Create("chime", 441, 1, 44100, false, false);
                GameObject effect = scene.menu.Make("Unlock effect");
                try
                {
                    SceneLevelSelectList list = scene.list;
                    list.unlockSound = chime;
                    list.unlockEffect = effect;
                    UnlockPage(scene);
                    for (int j = 0; j < 3; ++j)
                        scene.Row("2:" + j).SetLocked(true);
                    list.SetShown(true);
                    list.SetInputEnabled(false);
                    Frames.WatchLog();
                    list.StartCoroutine(list.PlayUnlock());
                    List<float> pitches = GetPitches(chime);
                    float time = 0;
                    List<int> unlockedAt = new List<int>();
                    while (!list.inputEnabled && time < 3)
                    {
                        Frames.Run(1, 0.05);
                        time += 0.05f;
                        pitches.AddRange(GetPitches(chime));
                        int unlocked = 0;
                        for (int j = 0; j < 3; ++j)
                            if (!scene.Row("2:" + j).locked)
                                ++unlocked;
                        unlockedAt.Add(unlocked);
                    }
                    string log = Frames.WatchedMessages();
                    Assert.AreEqual(0.75f, time, 0.051f, "three rows, a quarter second each");
                    Assert.AreEqual(2, unlockedAt[5], "the second row after a quarter second");
                    CollectionAssert.AreEqual(new[] { 1.0f, 1.2f, 1.4f }, pitches);
                    StringAssert.Contains("'B'", log);
                    for (int j = 0; j < 3; ++j)
                        Assert.AreEqual("b" + j, scene.Row("2:" + j).label.text);
                    Assert.AreEqual(LevelSelectList.LockedRowText, scene.Row("3:0").label.text, "the locked pack stays locked");
                    Assert.AreEqual("a0", scene.Row("0:0").label.text);
                    Assert.IsNull(list.unlockingPack);
                    // The list scrolled to the last revealed row.
                    float lastY = scene.Row("2:2").transform.position.y;
                    Assert.Less(lastY, -5, "B's rows start out of the first view");
                    Assert.IsTrue(lastY - 0.45f >= list.offset - 5 - 1e-3f && lastY + 0.45f <= list.offset + 5 + 1e-3f,
                                  "the list scrolled to the last revealed row");

                    int effects = 0;
                    foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                    {
                        GameObject copy = (GameObject)found;
                        if (copy == effect || !copy.name.StartsWith("Unlock effect", StringComparison.Ordinal))
                            continue;
                        scene.menu.made.Add(copy);
                        ++effects;
                        Vector3 p = copy.transform.position;
                        Assert.IsTrue(list.headers[1].items.Exists(r => (r.transform.position - new Vector3(0, 0, 0.1f) - p).magnitude < 1e-4f),
                                      "an effect just in front of one of B's rows");
                    }
                    Assert.AreEqual(3, effects);
                }
                finally
                {
                    Object.DestroyImmediate(chime);
                }
            }
        }

        static List<float> GetPitches(AudioClip clip)
        {
            List<float> pitches = new List<float>();
            if (SoundManager.Instance.pool == null)
                return pitches;
            foreach (AudioSource source in SoundManager.Instance.pool)
                if (source != null && source.clip == clip)
                    pitches.Add(source.pitch);
            GuiListScene.ResetSounds();
            return pitches;
        }

        [Test]
        public void RefreshingAPageIndexReachesThatPacksRowWhateverHidesBeforeIt()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                List<Bucket> page = UnlockPage(scene);
                page[2].levels[1].state = 4;
                page[3].levels[1].state = 5;
                scene.list.RefreshLevel(2, 1);
                Assert.AreSame(scene.stateMaterials[4], scene.Row("2:1").stateIcon.sharedMaterial);
                Assert.AreNotSame(scene.stateMaterials[5], scene.Row("3:1").stateIcon.sharedMaterial, "the locked pack's row is left alone");
                Frames.WatchLog();
                scene.list.RefreshLevel(1, 0);
                StringAssert.Contains("pack 1", Frames.WatchedMessages(), "a hidden pack's refresh is logged");
            }
        }

        [Test]
        public void AnUnlockOfAPackNoHeaderShowsLogsThePackTouchesNoRowAndTurnsInputOn()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                List<Bucket> page = UnlockPage(scene);
                scene.list.SetPacks(new List<Bucket> { page[0], page[3] }, false);
                scene.list.SetInputEnabled(false);
                List<string> before = scene.list.items.ConvertAll(r => r.label.text + (r.locked ? "+" : "-"));
                Frames.WatchLog();
                scene.list.StartCoroutine(scene.list.PlayUnlock());
                Frames.Run(2, 0.25f);
                Assert.AreEqual(1, Frames.WatchedErrors());
                StringAssert.Contains("'B'", Frames.WatchedMessages());
                CollectionAssert.AreEqual(before, scene.list.items.ConvertAll(r => r.label.text + (r.locked ? "+" : "-")));
                Assert.IsTrue(scene.list.inputEnabled);
                Assert.IsNull(scene.list.unlockingPack);
            }
        }

        [Test]
        public void AlphaAndDarknessReachTheSharedMaterialsAndTheFadeEndsOpaque()
        {
            using (SceneListScene scene = new SceneListScene())
            {
                SceneLevelSelectList list = scene.list;
                scene.Show(Pack("A", "a", 3, false, true));
                list.SetAlpha(0.3f);
                Assert.AreEqual(0.3f, list.GetAlpha());
                foreach (Material m in new[] { scene.rowMaterial, scene.selectedMaterial, scene.headerMaterial, scene.headerBackMaterial,
                                               scene.lockMaterial, scene.separatorMaterial, scene.stateMaterials[7] })
                    Assert.AreEqual(0.3f, m.color.a, 1e-5f, m.name);
                list.SetDarkness(0.4f);
                Assert.AreEqual(0.4f, list.GetDarkness());
                foreach (Material m in new[] { scene.headerMaterial, scene.headerBackMaterial, scene.lockMaterial, scene.stateMaterials[2] })
                {
                    Assert.AreEqual(0.6f, m.color.r, 1e-5f, m.name);
                    Assert.AreEqual(0.3f, m.color.a, 1e-5f, m.name + ": alpha kept");
                }
                Assert.AreEqual(0.5f, scene.rowMaterial.color.r, 1e-5f, "rows keep their own grey");

                list.SetShown(false);
                Assert.IsFalse(scene.camera.enabled);
                list.StartCoroutine(list.FadeIn());
                Assert.IsTrue(list.GetShown());
                Assert.IsTrue(scene.camera.enabled);
                Assert.AreEqual(0, scene.headerMaterial.color.a, 1e-5f);
                Frames.Run(1, 0.25);
                Assert.AreEqual(0.5f, scene.headerMaterial.color.a, 0.05f);
                Frames.Run(2, 0.25);
                Assert.AreEqual(1, scene.headerMaterial.color.a, 1e-5f);
                Assert.AreEqual(0.3f, list.GetAlpha(), "the fade leaves the alpha field alone");
            }
        }
    }
}
