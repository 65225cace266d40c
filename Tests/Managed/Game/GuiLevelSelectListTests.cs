using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A GUI list that writes down what each GUI event drew, then draws it for real.
    public class DrawRecordingGuiList : GuiLevelSelectList
    {
        public struct Drawn
        {
            public string kind;     // "button", "header", "label", "image"
            public Rect rect;
            public string text;
            public GUIStyle style;
            public Texture image;
        }

        public readonly List<Drawn> drawn = new List<Drawn>();

        protected override bool DrawButton(Rect position, string text, GUIStyle style)
        {
            drawn.Add(new Drawn { kind = "button", rect = position, text = text, style = style });
            return base.DrawButton(position, text, style);
        }

        protected override bool DrawImageButton(Rect position, Texture image)
        {
            drawn.Add(new Drawn { kind = "header", rect = position, image = image });
            return base.DrawImageButton(position, image);
        }

        protected override void DrawLabel(Rect position, string text, GUIStyle style)
        {
            drawn.Add(new Drawn { kind = "label", rect = position, text = text, style = style });
            base.DrawLabel(position, text, style);
        }

        protected override void DrawImage(Rect position, Texture image, ScaleMode mode)
        {
            drawn.Add(new Drawn { kind = "image", rect = position, image = image });
            base.DrawImage(position, image, mode);
        }

        public List<string> ButtonTexts()
        {
            List<string> texts = new List<string>();
            foreach (Drawn d in drawn)
                if (d.kind == "button")
                    texts.Add(d.text);
            return texts;
        }

        public int ImagesOf(Texture image)
        {
            int count = 0;
            foreach (Drawn d in drawn)
                if (d.kind == "image" && d.image == image)
                    ++count;
            return count;
        }
    }

    // A menu scene on an iPad with a GUI list as the current one. The view is 300 x 200 at
    // (100, 50); headers are 30 high, rows 40, so a shown pack's row j of a page starting with
    // that pack has its top at 30 + 40 j.
    internal sealed class GuiListScene : IDisposable
    {
        public readonly MenuScene menu;
        public readonly DrawRecordingGuiList list;
        public readonly GuiListLayout layout;
        public readonly GUISkin skin;
        public readonly Texture2D header, separator, lockImage;
        public readonly Texture2D[] icons = new Texture2D[8];
        readonly List<Object> m_Assets = new List<Object>();
        static readonly MethodInfo s_OnGUI = typeof(GuiLevelSelectList).GetMethod("OnGUI", BindingFlags.Instance | BindingFlags.NonPublic);

        public GuiListScene() : this(8, 1024, 768) { }

        public GuiListScene(int platform, int width, int height)
        {
            menu = new MenuScene(GameNames.Scenes.Menu, platform == 8 ? 8 : 2, false);
            Frames.SetDevice(platform, "iPad3,4");
            Frames.SetScreen(width, height);
            LevelScene.ForgetDevice();
            LevelSelectList.Current = null;
            skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            skin.font = null;
            m_Assets.Add(skin);
            header = Texture("header");
            separator = Texture("separator");
            lockImage = Texture("lock");
            for (int i = 0; i < icons.Length; ++i)
                icons[i] = Texture("icon " + i);
            layout = MakeLayout(3);
            GameObject holder = menu.Make("GUI list");
            holder.SetActive(false);
            list = (DrawRecordingGuiList)holder.AddComponent(typeof(DrawRecordingGuiList));
            GuiListLayout android = MakeLayout(6);
            GuiListLayout desktop = MakeLayout(5);
            list.layouts = new[] { android, desktop, layout };
            list.skin = skin;
            list.headerTexture = header;
            list.separatorTexture = separator;
            list.lockTexture = lockImage;
            list.stateIcons = icons;
            list.scrollSpeed = 10;
            holder.SetActive(true);
            list.menuSystem = menu.menu;
            list.inputEnabled = true;
            list.shown = true;
            GUIUtility.hotControl = 0;
            ResetSounds();
        }

        public static void ResetSounds()
        {
            if (SoundManager.Instance.pool != null)
                SoundManager.Instance.ResetSources();
        }

        Texture2D Texture(string name)
        {
            Texture2D made = new Texture2D(2, 2);
            made.name = name;
            m_Assets.Add(made);
            return made;
        }

        public static GuiListLayout MakeLayout(int deviceType)
        {
            GuiListLayout made = new GuiListLayout();
            made.deviceType = deviceType;
            made.normalStyle = new GUIStyle();
            made.selectedStyle = new GUIStyle();
            made.headerStyle = new GUIStyle();
            made.viewRectA = new Rect(100, 50, 300, 200);
            made.viewRectB = new Rect(500, 60, 300, 400);
            made.rowWidth = 300;
            made.rowHeight = 40;
            made.headerWidth = 300;
            made.headerHeight = 30;
            made.headerX = 250;
            made.headerY = 0;
            made.headerWidth = 50;
            made.separatorX = 10;
            made.separatorY = 38;
            made.separatorWidth = 280;
            made.separatorHeight = 2;
            made.lockX = 260;
            made.lockY = 5;
            made.lockWidth = 30;
            made.lockHeight = 30;
            made.iconX = 5;
            made.iconY = 5;
            made.iconWidth = 30;
            made.iconHeight = 30;
            made.hintSpeed = 20;
            return made;
        }

        // Shows the packs as page A, with the list as the menu's current list.
        public void Show(params Bucket[] packs)
        {
            LevelSelectList.Current = list;
            menu.ShowBuiltIn(packs);
        }

        public void Pass(EventType type, float x, float y)
        {
            list.drawn.Clear();
            Frames.GUIBeginPass((int)type, x, y, 0, 0);
            try
            {
                s_OnGUI.Invoke(list, null);
            }
            finally
            {
                Frames.GUIEndPass();
            }
        }

        public void Click(float x, float y)
        {
            Pass(EventType.MouseDown, x, y);
            Pass(EventType.MouseUp, x, y);
        }

        // The GUI point of the middle of a row whose content top is `top`, at the current offset.
        public Vector2 RowPoint(float top) { return new Vector2(100 + 150, 50 + top + 20 - list.offset); }

        public List<float> Pitches(AudioClip clip)
        {
            List<float> pitches = new List<float>();
            if (SoundManager.Instance.pool == null)
                return pitches;
            foreach (AudioSource source in SoundManager.Instance.pool)
                if (source != null && source.clip == clip)
                    pitches.Add(source.pitch);
            ResetSounds();
            return pitches;
        }

        public void Dispose()
        {
            GUIUtility.hotControl = 0;
            foreach (Object asset in m_Assets)
                if (asset)
                    Object.DestroyImmediate(asset);
            ResetSounds();
            TapInput.Current = null;
            menu.Dispose();
        }
    }

    [TestFixture]
    public class GuiLevelSelectListTests
    {
        static Bucket Pack(string name, string prefix, int count, bool locked, bool shown)
        {
            return MenuScene.Pack(name, prefix, count, locked, shown);
        }

        [Test]
        public void OnlyAnIOSDeviceRegistersTheListAndAndroidNeverTakesALayout()
        {
            // (platform, width, height, registered, layout device type or -1)
            object[][] cases =
            {
                new object[] { 8, 1024, 768, true, 3 },
                new object[] { 2, 1280, 720, false, 5 },
                new object[] { 11, 1280, 800, false, -1 },
            };
            foreach (object[] c in cases)
                using (GuiListScene scene = new GuiListScene((int)c[0], (int)c[1], (int)c[2]))
                {
                    string what = "platform " + c[0];
                    Assert.AreEqual((bool)c[3], LevelSelectList.Current == scene.list, what + ": registered");
                    int type = (int)c[4];
                    if (type < 0)
                        Assert.IsNull(scene.list.layout, what);
                    else
                        Assert.AreEqual(type, scene.list.layout.deviceType, what);
                }
        }

        [Test]
        public void ContentHeightCountsHiddenPacksRowsAndTheRectFollowsTheAlternateFlag()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                Bucket noLevels = new Bucket();
                noLevels.name = "Empty";
                // (packs, alternate, content height)
                object[][] cases =
                {
                    new object[] { new[] { Pack("A", "a", 3, false, true) }, false, 30f + 120f },
                    new object[] { new[] { Pack("A", "a", 3, false, true), Pack("H", "h", 2, false, false) }, true, 150f + 80f },
                    new object[] { new[] { noLevels, Pack("A", "a", 1, true, true) }, false, 30f + 30f + 40f },
                };
                foreach (object[] c in cases)
                {
                    bool alternate = (bool)c[1];
                    scene.list.SetPacks(new List<Bucket>((Bucket[])c[0]), alternate);
                    Assert.AreEqual((float)c[2], scene.list.contentHeight, 1e-4f);
                    Assert.AreEqual(alternate ? scene.layout.viewRectB : scene.layout.viewRectA, scene.layout.viewRect);
                    Assert.AreEqual(alternate, scene.list.useAlternateRect);
                }
                scene.list.SetPacks(null, false);
                scene.Pass(EventType.Repaint, 0, 0);
                Assert.AreEqual(0, scene.list.drawn.Count, "no packs, nothing drawn");
            }
        }

        [Test]
        public void OnlyRowsSeparatorsAndHeadersReachingIntoTheViewAreDrawn()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                scene.Show(Pack("A", "a", 8, false, true));
                scene.list.selectedRow = -1;
                // The header spans 0 to 30; rows have their tops at 30 + 40 j and their separators
                // at 30 + 40 j + 38 (2 high, none under the last row); the view is 200 high.
                // (offset, rows drawn, separator tops drawn, header drawn)
                object[][] cases =
                {
                    new object[] { 0f, new[] { "a0", "a1", "a2", "a3", "a4" }, new[] { 68f, 108f, 148f, 188f }, true },       // a4 ends at 230: partly in
                    new object[] { 50f, new[] { "a0", "a1", "a2", "a3", "a4", "a5" }, new[] { 68f, 108f, 148f, 188f, 228f }, false }, // a0 and a5 partly in
                    new object[] { 70f, new[] { "a1", "a2", "a3", "a4", "a5" }, new[] { 108f, 148f, 188f, 228f, 268f }, false }, // a0 and its separator end on the top edge, a6 starts on the bottom one
                    new object[] { 150f, new[] { "a3", "a4", "a5", "a6", "a7" }, new[] { 188f, 228f, 268f, 308f }, false },
                    new object[] { 29f, new[] { "a0", "a1", "a2", "a3", "a4" }, new[] { 68f, 108f, 148f, 188f, 228f }, true },   // the header's last pixel row
                };
                foreach (object[] c in cases)
                {
                    float offset = (float)c[0];
                    scene.list.offset = offset;
                    scene.list.SetInputEnabled(false);   // holds the offset exactly where it was put
                    scene.Pass(EventType.Repaint, 0, 0);
                    CollectionAssert.AreEqual((string[])c[1], scene.list.ButtonTexts(), "offset " + offset);
                    List<float> separatorYs = new List<float>();
                    int headers = 0;
                    foreach (DrawRecordingGuiList.Drawn d in scene.list.drawn)
                    {
                        if (d.image == scene.separator)
                            separatorYs.Add(d.rect.y);
                        if (d.kind == "header")
                            ++headers;
                    }
                    CollectionAssert.AreEqual((float[])c[2], separatorYs.ToArray(), "offset " + offset + ": separators");
                    Assert.AreEqual((bool)c[3] ? 1 : 0, headers, "offset " + offset + ": header button");
                    Assert.AreEqual(offset, scene.list.offset, "offset " + offset);
                }
            }
        }

        [Test]
        public void PacksAboveAndBelowTheViewDrawNothingButKeepTheRowsNumbered()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                // Packs of 5: each is 30 + 5 x 40 = 230 high. Pack C's header starts at 460, its
                // rows at 490; the selected row 12 is C's third (c2, top 570).
                scene.Show(Pack("A", "a", 5, false, true), Pack("B", "b", 5, false, true), Pack("C", "c", 5, false, true),
                           Pack("D", "d", 5, false, true), Pack("E", "e", 5, false, true));
                scene.list.selectedRow = 12;
                scene.list.offset = 480;
                scene.list.SetInputEnabled(false);
                scene.Pass(EventType.Repaint, 0, 0);
                CollectionAssert.AreEqual(new[] { "c0", "c1", "c2", "c3", "c4" }, scene.list.ButtonTexts());
                int headers = 0, separators = 0;
                foreach (DrawRecordingGuiList.Drawn d in scene.list.drawn)
                {
                    if (d.kind == "header")
                        ++headers;
                    if (d.image == scene.separator)
                        ++separators;
                }
                Assert.AreEqual(1, headers, "only C's header (460 to 490) reaches into 480 to 680");
                Assert.AreEqual(4, separators, "C's four separators");
                GUIStyle selected = scene.layout.selectedStyle;
                DrawRecordingGuiList.Drawn highlighted = scene.list.drawn.Find(d => d.kind == "button" && d.style == selected);
                Assert.AreEqual("c2", highlighted.text, "rows of the packs walked past still count");
                Assert.AreEqual(570f, highlighted.rect.y, 1e-4f);
            }
        }

        [Test]
        public void TappingTheSelectedOrALockedRowDoesNothingAndAnotherRowSelectsItsLevel()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                AudioClip click = AudioClip.Create("click", 441, 1, 44100, false, false);
                try
                {
                    scene.list.clickSound = click;
                    scene.Show(Pack("A", "a", 3, false, true), Pack("L", "l", 6, true, true));
                    Assert.AreEqual(0, scene.list.selectedRow, "the page opens on its first level");
                    Assert.AreEqual("a0", scene.menu.menu.GetSelectedLevelName());

                    scene.menu.menu.SetSelectedLevel(null);
                    Vector2 p = scene.RowPoint(30);
                    scene.Click(p.x, p.y);
                    Assert.IsNull(scene.menu.menu.GetSelectedLevel(), "the selected row takes no tap");
                    Assert.AreEqual(0, scene.Pitches(click).Count, "and plays nothing");

                    p = scene.RowPoint(30 + 80);
                    scene.Click(p.x, p.y);
                    Assert.AreEqual(2, scene.list.selectedRow);
                    Assert.AreEqual("a2", scene.menu.menu.GetSelectedLevelName());
                    Assert.AreEqual(1, scene.Pitches(click).Count, "the click sounds once");

                    // The locked pack's first row: its header starts at 150, the row at 180.
                    scene.list.offset = 100;
                    scene.list.restOffset = 100;
                    scene.Pass(EventType.Repaint, 0, 0);
                    Assert.Contains(LevelSelectList.LockedRowText, scene.list.ButtonTexts());
                    Assert.AreEqual(3, scene.list.ImagesOf(scene.lockImage), "a lock on each locked row in view");
                    scene.list.offset = scene.list.restOffset = 100;
                    p = scene.RowPoint(180);
                    scene.Click(p.x, p.y);
                    Assert.AreEqual(2, scene.list.selectedRow, "a locked row refuses the tap");
                    Assert.AreEqual("a2", scene.menu.menu.GetSelectedLevelName());
                }
                finally
                {
                    Object.DestroyImmediate(click);
                }
            }
        }

        [Test]
        public void ADragEndingOverTheRowItBeganOnSelectsNothingButAStillTapDoes()
        {
            // (pixels moved a frame over two frames, selects)
            object[][] cases = { new object[] { 20f, false }, new object[] { 0.5f, true }, new object[] { 0f, true } };
            foreach (object[] c in cases)
                using (GuiListScene scene = new GuiListScene())
                {
                    scene.Show(Pack("A", "a", 10, false, true));
                    scene.menu.menu.SetSelectedLevel(null);
                    scene.list.offset = scene.list.restOffset = 0;
                    Frames.SetPointer(false, 250, 500);
                    Frames.Run(2, 0.02);
                    // Press on row a2 (content 110 to 150): GUI y 180, screen y 768 - 180.
                    float guiY = 180;
                    Frames.SetPointer(true, 250, 768 - guiY);
                    Frames.Run(1, 0.02);
                    scene.Pass(EventType.MouseDown, 250, guiY);
                    float step = (float)c[0];
                    for (int i = 0; i < 2; ++i)
                    {
                        Frames.SetPointer(true, 250, 768 - guiY + step * (i + 1));
                        Frames.Run(1, 0.02);
                    }
                    Frames.SetPointer(false, 250, 768 - guiY + step * 2);
                    Frames.Run(1, 0.02);
                    // The content followed the finger: the release is over the same row.
                    float releaseY = guiY - step * 2;
                    float releaseContentY = releaseY - 50 + scene.list.offset;
                    Assert.IsTrue(releaseContentY > 110 && releaseContentY < 150, "moved " + step + ": released over a2 at " + releaseContentY);
                    scene.Pass(EventType.MouseUp, 250, releaseY);
                    Assert.AreEqual((bool)c[1] ? "a2" : "", scene.menu.menu.GetSelectedLevelName(), "moved " + step + " a frame");
                }
        }

        [Test]
        public void AHiddenPackBeforeAnotherMovesNeitherItsRowsNorItsHighlight()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                scene.Show(Pack("A", "a", 2, false, true), Pack("H", "h", 3, false, false), Pack("C", "c", 3, false, true));
                Assert.IsTrue(scene.menu.menu.SelectLevel(2, 1));
                scene.list.offset = scene.list.restOffset = 0;
                scene.list.SetInputEnabled(false);
                scene.Pass(EventType.Repaint, 0, 0);
                // C's header is drawn right under A's rows, at 110; its row c1 starts at 180.
                GUIStyle selected = scene.layout.selectedStyle;
                DrawRecordingGuiList.Drawn highlighted = scene.list.drawn.Find(d => d.kind == "button" && d.style == selected);
                Assert.AreEqual("c1", highlighted.text, "the highlight is on the row of the selected level");
                Assert.AreEqual(180, highlighted.rect.y, 1e-4f);
                // Scrolling to c2 (top 220, bottom 260) moves just far enough to show its bottom.
                scene.list.SetInputEnabled(true);
                scene.list.ScrollToLevel(2, 2, false, false);
                Assert.AreEqual(60, scene.list.offset, 1e-4f);
                int row = scene.list.selectedRow;
                scene.list.ScrollToLevel(1, 0, true, false);
                Assert.AreEqual(row, scene.list.selectedRow, "a hidden pack has no row to select");
                Assert.AreEqual(60, scene.list.offset, 1e-4f);
            }
        }

        [Test]
        public void ScrollToLevelCentresOnAHiddenListMovesTheLeastOnAShownOneAndIgnoresStaleIndices()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                // 20 rows: content 830 high, so offsets run from 0 to 630.
                scene.list.SetPacks(new List<Bucket> { Pack("A", "a", 20, false, true) }, false);
                // (shown, offset before, level, offset after)
                object[][] cases =
                {
                    new object[] { false, 0f, 10, 330f },    // top 430 - half the view
                    new object[] { false, 300f, 0, 0f },     // clamped at the top
                    new object[] { false, 0f, 19, 630f },    // and at the bottom
                    new object[] { true, 300f, 5, 230f },    // above the view: its top at the view's top
                    new object[] { true, 300f, 12, 350f },   // below: its bottom at the view's bottom
                    new object[] { true, 300f, 8, 300f },    // fully visible: nothing moves
                    new object[] { true, 310f, 7, 310f },    // top exactly on the view's top
                };
                foreach (object[] c in cases)
                {
                    string what = "shown " + c[0] + ", from " + c[1] + " to level " + c[2];
                    scene.list.shown = (bool)c[0];
                    scene.list.offset = scene.list.restOffset = (float)c[1];
                    scene.list.ScrollToLevel(0, (int)c[2], true, false);
                    Assert.AreEqual((float)c[3], scene.list.offset, 1e-3f, what);
                    Assert.AreEqual((float)c[3], scene.list.restOffset, 1e-3f, what + ": rest");
                    Assert.AreEqual((int)c[2], scene.list.selectedRow, what + ": selected row");
                }
                int[,] stale = { { 0, 20 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };
                for (int s = 0; s < stale.GetLength(0); ++s)
                {
                    scene.list.offset = scene.list.restOffset = 123;
                    scene.list.selectedRow = 4;
                    scene.list.shown = s % 2 == 0;
                    scene.list.ScrollToLevel(stale[s, 0], stale[s, 1], true, true);
                    Assert.AreEqual(123, scene.list.offset, "stale " + stale[s, 0] + "," + stale[s, 1]);
                    Assert.AreEqual(4, scene.list.selectedRow, "stale " + stale[s, 0] + "," + stale[s, 1]);
                }
            }
        }

        [Test]
        public void RestoringTheSavedOffsetAddsOneHeaderHeight()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                scene.list.savedOffset = 120;
                scene.list.RestoreSavedOffset();
                Assert.AreEqual(150, scene.list.offset);
                Assert.AreEqual(150, scene.list.restOffset);
            }
        }

        // Drags the pointer over the list: down at screen y 668 (inside the view), then moves by
        // each step per frame, then lifts; every frame 0.02 s.
        static void Drag(GuiListScene scene, float[] steps)
        {
            float y = 668;
            Frames.SetPointer(true, 250, y);
            Frames.Run(1, 0.02);
            foreach (float step in steps)
            {
                y += step;
                Frames.SetPointer(true, 250, y);
                Frames.Run(1, 0.02);
            }
            Frames.SetPointer(false, 250, y);
            Frames.Run(1, 0.02);
        }

        [Test]
        public void AStillReleaseStaysWhereItIsAndAFlickGlidesAndStopsWithinOneSecond()
        {
            // (moves per frame, glides)
            object[][] cases =
            {
                new object[] { new float[] { 10, 10, 0 }, false },   // the finger stopped before lifting
                new object[] { new float[] { 10, 30, 30 }, true },
            };
            foreach (object[] c in cases)
                using (GuiListScene scene = new GuiListScene())
                {
                    scene.Show(Pack("A", "a", 30, false, true));
                    scene.list.offset = scene.list.restOffset = 0;
                    Frames.SetPointer(false, 250, 668);
                    Frames.Run(2, 0.02);
                    scene.list.offset = 0;
                    float[] steps = (float[])c[0];
                    Drag(scene, steps);
                    float moved = 0;
                    for (int i = 0; i < steps.Length - 1; ++i)
                        moved += steps[i];
                    // Each held frame adds the previous frame's movement; the release frame's
                    // glide adds velocity x scroll speed x frame time.
                    float velocity = steps[steps.Length - 1];
                    Assert.AreEqual(velocity, scene.list.velocity, 1e-3f, "velocity at the release");
                    Assert.AreEqual(moved + velocity * 10 * 0.02f, scene.list.offset, 1e-2f, "offset at the release");
                    float atRelease = scene.list.offset;
                    Frames.Run(20, 0.02);
                    if ((bool)c[1])
                        Assert.Greater(scene.list.offset, atRelease + 1, "a flick glides on");
                    else
                        Assert.AreEqual(atRelease, scene.list.offset, "a still release does not move");
                    Frames.Run(31, 0.02);   // past one second since the release
                    Assert.AreEqual(0, scene.list.velocity, "the glide is over after one second");
                    float stopped = scene.list.offset;
                    Frames.Run(10, 0.02);
                    Assert.AreEqual(stopped, scene.list.offset);
                }
        }

        [Test]
        public void WithInputOffTheOffsetGoesBackToRestInEveryFrameAndGUIEvent()
        {
            string[] ways = { "input off", "tap gate closed" };
            foreach (string way in ways)
                using (GuiListScene scene = new GuiListScene())
                {
                    scene.Show(Pack("A", "a", 10, false, true));
                    scene.list.selectedRow = -1;
                    scene.list.offset = scene.list.restOffset = 40;
                    if (way == "input off")
                        scene.list.SetInputEnabled(false);
                    else
                    {
                        TapInput.Current = (TapInput)scene.menu.Make("Tap").AddComponent(typeof(TapInput));
                        TapInput.Current.isEnabled = false;
                    }
                    scene.list.offset = 99;
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(40, scene.list.offset, way + ": a frame");
                    scene.list.velocity = 30;
                    Drag(scene, new float[] { 20, 20, 20 });
                    Assert.AreEqual(40, scene.list.offset, way + ": a drag");
                    foreach (EventType type in new[] { EventType.Layout, EventType.Repaint, EventType.MouseDown })
                    {
                        scene.list.offset = 99;
                        scene.Pass(type, 250, 50 + 70 + 20 - 40);
                        Assert.AreEqual(40, scene.list.offset, way + ": " + type);
                    }
                    scene.Pass(EventType.MouseUp, 250, 50 + 70 + 20 - 40);
                    Assert.AreEqual(-1, scene.list.selectedRow, way + ": a tap selects nothing");
                }
        }

        [Test]
        public void TheUnlockRevealsARowEveryQuarterSecondWithRisingPitchWhileTheRestStayLocked()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                AudioClip chime = AudioClip.Create("chime", 441, 1, 44100, false, false);
                GameObject effect = scene.menu.Make("Unlock effect");
                effect.transform.rotation = Quaternion.Euler(0, 30, 0);
                GameObject cameraObject = scene.menu.Make(LevelSelectList.MenuCameraName);
                Camera camera = (Camera)cameraObject.AddComponent(typeof(Camera));
                try
                {
                    scene.list.unlockSound = chime;
                    scene.list.unlockEffect = effect;
                    scene.Show(Pack("A", "a", 4, false, true), Pack("L", "l", 2, true, true));
                    scene.list.selectedRow = -1;
                    scene.list.SetInputEnabled(false);
                    Assert.AreSame(MenuSystem.BuiltInPacks[0], scene.menu.menu.GetPackToUnlock());
                    scene.list.StartCoroutine(scene.list.PlayUnlock());
                    Assert.AreEqual(1, scene.list.revealedCount, "the first row at once");
                    scene.list.offset = scene.list.restOffset = 0;
                    scene.Pass(EventType.Repaint, 0, 0);
                    CollectionAssert.AreEqual(new[] { "a0", LevelSelectList.LockedRowText, LevelSelectList.LockedRowText, LevelSelectList.LockedRowText },
                                              scene.list.ButtonTexts().GetRange(0, 4), "rows not yet reached draw locked");

                    List<float> pitches = new List<float>(scene.Pitches(chime));
                    List<int> revealed = new List<int>();
                    float time = 0;
                    while (scene.list.unlockingPack != null && time < 3)
                    {
                        Frames.Run(1, 0.05);
                        time += 0.05f;
                        revealed.Add(scene.list.revealedCount);
                        pitches.AddRange(scene.Pitches(chime));
                    }
                    Assert.AreEqual(1.0f, time, 0.051f, "four rows take one second");
                    CollectionAssert.AreEqual(new[] { 1.0f, 1.2f, 1.4f, 1.6f }, pitches);
                    Assert.AreEqual(2, revealed[5], "the second row after a quarter second");
                    Assert.IsTrue(scene.list.inputEnabled, "input back on at the end");
                    Assert.AreEqual(0, scene.list.revealedCount);

                    // One effect per row, over the row's centre in the view, with the effect's rotation.
                    List<Vector3> places = new List<Vector3>();
                    foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                    {
                        GameObject copy = (GameObject)found;
                        if (copy != effect && copy.name.StartsWith("Unlock effect", StringComparison.Ordinal))
                        {
                            places.Add(copy.transform.position);
                            Assert.AreEqual(30, copy.transform.rotation.eulerAngles.y, 1e-3f);
                            scene.menu.made.Add(copy);
                        }
                    }
                    Assert.AreEqual(4, places.Count);
                    for (int i = 0; i < 4; ++i)
                    {
                        float centre = 50 + 30 + 40 * i + 20;
                        Vector3 expected = camera.ScreenToWorldPoint(new Vector3(100 + 150, Screen.height - centre, 1));
                        Assert.IsTrue(places.Exists(p => (p - expected).magnitude < 1e-3f), "an effect over row " + i);
                    }
                }
                finally
                {
                    Object.DestroyImmediate(chime);
                }
            }
        }

        [Test]
        public void WithoutAPackToRevealTheUnlockOnlyTurnsInputOn()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                scene.Show(Pack("L", "l", 2, true, true));
                scene.list.SetInputEnabled(false);
                IEnumerator unlock = scene.list.PlayUnlock();
                Assert.IsFalse(unlock.MoveNext(), "ends at once");
                Assert.IsTrue(scene.list.inputEnabled);
                Assert.IsNull(scene.list.unlockingPack);
            }
        }

        [Test]
        public void TheScrollHintGoesDownPausesAndComesBackAndTheFadeEndsWhite()
        {
            using (GuiListScene scene = new GuiListScene())
            {
                scene.Show(Pack("A", "a", 20, false, true));
                scene.list.offset = scene.list.restOffset = 0;
                scene.list.SetInputEnabled(false);
                scene.list.StartCoroutine(scene.list.PlayScrollHint());
                float peak = 0, time = 0;
                while (scene.list.velocity > 0.01f && time < 10)
                {
                    Frames.Run(1, 0.05);
                    time += 0.05f;
                    peak = Mathf.Max(peak, scene.list.offset);
                    Assert.AreEqual(scene.list.offset, scene.list.restOffset, "the rest offset follows the hint");
                }
                Assert.Greater(peak, 10, "the list went down");
                Frames.Run(10, 0.05);
                Assert.AreEqual(peak, scene.list.offset, 1e-3f, "it pauses");
                Frames.Run(200, 0.05);
                Assert.AreEqual(0, scene.list.offset, peak * 0.2f, "and comes back near where it started");

                scene.list.shown = false;
                scene.list.SetDarkness(0.5f);
                scene.list.StartCoroutine(scene.list.FadeIn());
                Assert.IsTrue(scene.list.GetShown());
                Frames.Run(1, 0.25);
                Assert.AreEqual(0.5f, scene.list.tint.a, 0.11f, "half way");
                Frames.Run(2, 0.25);
                Assert.AreEqual(new Color(1, 1, 1, 1), scene.list.tint);
            }
        }
    }
}
