using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A header that answers the Game Center question as the test says.
    public class SwitchableHeader : LevelHeader
    {
        public static bool supported = true;
        protected override bool GameCenterSupported() { return supported; }
    }

    public class SwitchableMedalRow : MedalRow
    {
        public static bool supported = true;
        protected override bool GameCenterSupported() { return supported; }
    }

    // The objects of one panel test: a menu whose own start-up does not run (its object stays
    // inactive), materials to tell looks apart, and quads of known size. Everything made goes at
    // the end, with the statics and preferences the panels read.
    internal sealed class PanelScene : System.IDisposable
    {
        public readonly List<GameObject> made = new List<GameObject>();
        public readonly MenuSystem menu;
        readonly List<string> m_Keys = new List<string>();

        public PanelScene(string sceneName)
        {
            Time.timeScale = 1;
            Frames.SetLoadedLevelName(sceneName);
            Frames.Run(1, 0.02);
            GameObject menuObject = Make("Menu");
            menuObject.SetActive(false);
            menu = (MenuSystem)menuObject.AddComponent(typeof(MenuSystem));
            MenuSystem.instance = menu;
            menu.EarnedMaterials = Materials(5, 0.9f);
            menu.UnearnedMaterials = Materials(5, 0.1f);
            menu.categoryMaterials = Materials(6, 0.5f);
            menu.gameCenterEarnedMaterial = Material(0.8f, 0.8f, 0.0f);
            menu.gameCenterUnearnedMaterial = Material(0.3f, 0.3f, 0.0f);
            menu.plainEarnedMaterial = Material(0.0f, 0.8f, 0.8f);
            menu.plainUnearnedMaterial = Material(0.0f, 0.3f, 0.3f);
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            this.made.Add(made);
            return made;
        }

        public Material Material(float r, float g, float b)
        {
            GameObject holder = Frames.MakeRendererObject(1, r, g, b, 1);
            made.Add(holder);
            return holder.renderer.sharedMaterial;
        }

        public Material[] Materials(int count, float grey)
        {
            Material[] looks = new Material[count];
            for (int i = 0; i < count; ++i)
                looks[i] = Material(grey, i / 10f, 0f);
            return looks;
        }

        // A renderer on a quad of the given size in the x-y plane (with the same depth on z), left
        // edge at its origin, under `parent`.
        public Renderer Quad(string name, Transform parent, float width, float height)
        {
            GameObject quad = Frames.MakeRendererObject(1, 0.5f, 0.5f, 0.5f, 1);
            made.Add(quad);
            quad.name = name;
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(width, 0, width), new Vector3(0, height, 0),
                                            new Vector3(width, height, width) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1) };
            mesh.triangles = new int[] { 0, 2, 1, 2, 3, 1 };
            mesh.RecalculateBounds();
            ((MeshFilter)quad.GetComponent(typeof(MeshFilter))).mesh = mesh;
            if (parent != null)
                quad.transform.parent = parent;
            return quad.renderer;
        }

        public TextMesh Text(string name, Transform parent)
        {
            GameObject text = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            made.Add(text);
            text.name = name;
            text.AddComponent(typeof(TextMesh));
            text.transform.parent = parent;
            return (TextMesh)text.GetComponent(typeof(TextMesh));
        }

        public void SetPref(string key, int value)
        {
            m_Keys.Add(key);
            PlayerPrefs.SetInt(key, value);
        }

        public void SetPref(string key, string value)
        {
            m_Keys.Add(key);
            PlayerPrefs.SetString(key, value);
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject gameObject in made)
                if (gameObject)
                    Object.DestroyImmediate(gameObject);
            made.Clear();
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
            MenuSystem.instance = null;
            MenuSystem.BuiltInPacks = MenuSystem.MyLevelsPage = MenuSystem.DownloadedPage = MenuSystem.OnlinePage = null;
            MedalRow.Instance = null;
            ProgressBar.Instance = null;
            SwitchableHeader.supported = SwitchableMedalRow.supported = true;
            Frames.SetLoadedLevelName(GameNames.Scenes.Menu);
            Frames.Run(1, 0.02);
        }
    }

    // The record panel: the record's texts and unit labels, the rating block and hiding.
    [TestFixture]
    public class LevelRecordPanelTests
    {
        sealed class RecordPanel
        {
            public LevelRecordPanel panel;
            public Renderer[] starRenderers = new Renderer[5];
            public Renderer hint;
        }

        static RecordPanel MakePanel(PanelScene scene)
        {
            GameObject root = scene.Make("Record Panel");
            root.SetActive(false);
            LevelRecordPanel panel = (LevelRecordPanel)root.AddComponent(typeof(LevelRecordPanel));
            RecordPanel made = new RecordPanel { panel = panel };
            panel.titleText = scene.Text("Title", root.transform);
            panel.countTitleText = scene.Text("Count Title", root.transform);
            panel.countText = scene.Text("Count", root.transform);
            panel.timeText = scene.Text("Time", root.transform);
            panel.countText.transform.localPosition = new Vector3(1.5f, -1f, 0.25f);
            panel.timeText.transform.localPosition = new Vector3(-2f, 0f, 0.25f);
            panel.countUnit = scene.Quad("Count Unit", root.transform, 0.3f, 0.2f).transform;
            panel.timeUnit = scene.Quad("Time Unit", root.transform, 0.3f, 0.2f).transform;
            panel.countUnit.localPosition = new Vector3(9f, -1f, 0.5f);
            panel.timeUnit.localPosition = new Vector3(9f, 0f, 0.5f);
            made.hint = scene.Quad("Rate Hint", root.transform, 1, 1);
            panel.rateHint = made.hint;
            panel.ratingFrame = scene.Quad("Rating Frame", root.transform, 3, 1);
            panel.ratingText = scene.Text("Rating Caption", root.transform);
            panel.ratingBackground = new Renderer[] { scene.Quad("Rating Back A", root.transform, 3, 1), scene.Quad("Rating Back B", root.transform, 3, 1) };
            panel.stars = new Component[5];
            for (int i = 0; i < 5; ++i)
            {
                made.starRenderers[i] = scene.Quad("Star " + i, root.transform, 0.5f, 0.5f);
                panel.stars[i] = made.starRenderers[i].gameObject.AddComponent(typeof(TapButton));
            }
            root.SetActive(true);
            return made;
        }

        static int LitStars(RecordPanel made)
        {
            int lit = 0;
            foreach (Renderer star in made.starRenderers)
                if (star.enabled)
                    ++lit;
            return lit;
        }

        static bool StarsTappable(RecordPanel made, bool expected)
        {
            foreach (Component star in made.panel.stars)
                if (((TapButton)star).interactable != expected)
                    return false;
            return true;
        }

        [Test]
        public void ARecordShowsTheTimeInShortestFormAndTheCountWithUnitsBehindEachNumberOnTheScenesAxis()
        {
            string[] scenes = { GameNames.Scenes.Menu, GameNames.Scenes.Play };
            foreach (string sceneName in scenes)
                using (PanelScene scene = new PanelScene(sceneName))
                {
                    RecordPanel made = MakePanel(scene);
                    LevelRecordPanel panel = made.panel;
                    int[,] cases = { { 1234, 7 }, { 500, 0 }, { 1250, 12 }, { 4530, 9 } };
                    string[] times = { "12.34", "5", "12.5", "45.3" };
                    for (int c = 0; c < times.Length; ++c)
                    {
                        panel.ShowRecord(cases[c, 0], cases[c, 1]);
                        string what = sceneName + " " + cases[c, 0];
                        Assert.AreEqual(times[c], panel.timeText.text, what);
                        Assert.AreEqual(cases[c, 1].ToString(System.Globalization.CultureInfo.InvariantCulture), panel.countText.text, what);
                        Assert.AreEqual(LevelRecordPanel.RecordCaption, panel.titleText.text, what);
                        Assert.AreEqual(LevelRecordPanel.CountCaption, panel.countTitleText.text, what);
                        Assert.IsTrue(panel.timeUnit.renderer.enabled && panel.countUnit.renderer.enabled, what);
                        Assert.AreEqual(0, LitStars(made), what + ": the rating block stays hidden");
                        Assert.IsFalse(panel.ratingFrame.enabled, what);
                        // Each unit behind its own number's measured edge, on the scene's axis.
                        bool xy = sceneName == GameNames.Scenes.Menu;
                        Vector3 timeSize = panel.timeText.renderer.bounds.size, countSize = panel.countText.renderer.bounds.size;
                        Assert.AreEqual(-2f + (xy ? timeSize.x : timeSize.z) + 0.13f, panel.timeUnit.localPosition.x, 1e-4f, what);
                        Assert.AreEqual(1.5f + (xy ? countSize.x : countSize.z) + 0.13f, panel.countUnit.localPosition.x, 1e-4f, what);
                        Assert.AreEqual(-1f, panel.countUnit.localPosition.y, 1e-5f, what);
                    }

                    // Placement measured against quads of known extent: x in the menu scene, z
                    // in the level scene; the unit keeps its own y and z.
                    bool menuScene = sceneName == GameNames.Scenes.Menu;
                    Renderer wide = scene.Quad("Number", panel.transform, 2f, 1f);
                    wide.transform.localPosition = new Vector3(0.5f, 3f, 0f);
                    wide.transform.localScale = new Vector3(1f, 1f, 1.5f);
                    panel.PlaceAfter(panel.timeUnit, wide);
                    float expectedWidth = menuScene ? 2f : 3f;
                    Assert.AreEqual(0.5f + expectedWidth + 0.13f, panel.timeUnit.localPosition.x, 1e-4f, sceneName);
                    Assert.AreEqual(0f, panel.timeUnit.localPosition.y, 1e-5f, sceneName);
                    Assert.AreEqual(0.5f, panel.timeUnit.localPosition.z, 1e-5f, sceneName);
                }
        }

        [Test]
        public void TheRatingBlockLightsStarsFromTheRatingOrTheOwnVoteAndNeverMoreThanItHas()
        {
            // rating text, own vote, lit stars, caption, hint seen
            object[,] cases =
            {
                { LevelInfo.DefaultRating, -1, 0, LevelRecordPanel.UnratedText, 0 },
                { "3.5", -1, 4, LevelRecordPanel.PublicRatingText, 0 },
                { "2.5", -1, 2, LevelRecordPanel.PublicRatingText, 0 },
                { "4.4", -1, 4, LevelRecordPanel.PublicRatingText, 1 },
                // Outside data: clamped to the stars, and a non-number shows unrated.
                { "7.5", -1, 5, LevelRecordPanel.PublicRatingText, 0 },
                { "-3", -1, 0, LevelRecordPanel.UnratedText, 0 },
                { "lots", -1, 0, LevelRecordPanel.UnratedText, 0 },
                { "NaN", -1, 0, LevelRecordPanel.UnratedText, 0 },
                { "1,5", -1, 0, LevelRecordPanel.UnratedText, 0 },
                { "2.5", 5, 5, LevelRecordPanel.OwnRatingText, 1 },
                { "4", 1, 1, LevelRecordPanel.OwnRatingText, 0 },
                { "4", 9, 5, LevelRecordPanel.OwnRatingText, 0 },
            };
            for (int c = 0; c < cases.GetLength(0); ++c)
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    RecordPanel made = MakePanel(scene);
                    string name = "Rated Level " + c;
                    LevelInfo level = new LevelInfo();
                    level.name = name;
                    level.rating = (string)cases[c, 0];
                    if ((int)cases[c, 1] != -1)
                        scene.SetPref(GameNames.Preferences.VotePrefix + name, (int)cases[c, 1]);
                    else
                        PlayerPrefs.DeleteKey(GameNames.Preferences.VotePrefix + name);
                    scene.SetPref(GameNames.Preferences.RatingHintSeen, (int)cases[c, 4]);
                    Frames.WatchLog();
                    made.panel.ShowRating(level);
                    string what = "rating " + cases[c, 0] + " vote " + cases[c, 1];
                    Assert.AreEqual((int)cases[c, 2], LitStars(made), what);
                    Assert.AreEqual((string)cases[c, 3], made.panel.ratingText.text, what);
                    Assert.AreEqual((int)cases[c, 4] == 0, made.hint.enabled, what + ": hint");
                    Assert.IsTrue(made.panel.ratingFrame.enabled && made.panel.ratingBackground[1].enabled, what);
                    Assert.IsTrue(StarsTappable(made, true), what);
                    bool bad = (string)cases[c, 0] == "lots" || (string)cases[c, 0] == "NaN" || (string)cases[c, 0] == "1,5";
                    Assert.AreEqual(bad ? 1 : 0, Frames.WatchedWarnings(), what + ": " + Frames.WatchedMessages());
                }
        }

        [Test]
        public void MessagesAndHideAllLeaveOnlyWhatTheyShow()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                RecordPanel made = MakePanel(scene);
                LevelRecordPanel panel = made.panel;
                LevelInfo level = new LevelInfo();
                level.name = "Hidden Level";
                level.rating = "4";
                panel.ShowRecord(1234, 7);
                panel.ShowRating(level);
                panel.HideAll();
                Assert.Greater(panel.allRenderers.Length, 15);
                foreach (Renderer part in panel.allRenderers)
                    Assert.IsFalse(part.enabled, part.name);
                Assert.IsTrue(StarsTappable(made, false));

                panel.ShowRating(level);
                panel.ShowNoRecord();
                Assert.AreEqual(LevelRecordPanel.NoRecordText, panel.titleText.text);
                foreach (Renderer part in panel.allRenderers)
                    Assert.AreEqual(part == panel.titleText.renderer, part.enabled, part.name);
                Assert.IsTrue(StarsTappable(made, false));

                panel.ShowSpecialNote();
                Assert.AreEqual(LevelRecordPanel.SpecialLevelText, panel.titleText.text);
                panel.ShowMessageWithValue("17");
                Assert.AreEqual(LevelRecordPanel.MessageCaption, panel.titleText.text);
                Assert.AreEqual("17", panel.timeText.text);
                foreach (Renderer part in panel.allRenderers)
                    Assert.AreEqual(part == panel.titleText.renderer || part == panel.timeText.renderer, part.enabled, part.name);
            }
        }
    }

    // The header: categories, counters and the missing-value marker, the two name tables, the
    // reserved levels and the icon's punch on a new category.
    [TestFixture]
    public class LevelHeaderTests
    {
        sealed class Header
        {
            public SwitchableHeader header;
            public Renderer[] groupParts;
            public TextMesh noteText;
        }

        static Header MakeHeader(PanelScene scene, bool supported)
        {
            SwitchableHeader.supported = supported;
            // The header's own renderer shows the Game Center or the plain look.
            GameObject root = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            scene.made.Add(root);
            root.name = "Header";
            root.SetActive(false);
            Header made = new Header();
            SwitchableHeader header = (SwitchableHeader)root.AddComponent(typeof(SwitchableHeader));
            made.header = header;
            header.icon = scene.Quad("Icon", root.transform, 1, 1);
            header.titleText = scene.Text("Title", root.transform);
            header.countText = scene.Text("Count", root.transform);
            header.bestText = scene.Text("Best", root.transform);
            header.messageText = scene.Text("Message", root.transform);
            header.noBestMarker = scene.Quad("No Best", root.transform, 1, 1);
            made.noteText = scene.Text("Note", root.transform);
            header.note = made.noteText.renderer;
            GameObject group = scene.Make("Decoration");
            group.transform.parent = root.transform;
            made.groupParts = new Renderer[] { scene.Quad("Deco A", group.transform, 1, 1), scene.Quad("Deco B", group.transform, 1, 1) };
            header.group = group.transform;
            header.reservedMaterial = scene.Material(1, 0, 1);
            header.modeMaterials = scene.Materials(3, 0.7f);
            root.SetActive(true);
            return made;
        }

        static LevelInfo Select(PanelScene scene, string name, int category, params LevelSubRecord[] records)
        {
            LevelInfo level = new LevelInfo();
            level.name = name;
            level.category = category;
            level.SetSubRecords(new List<LevelSubRecord>(records));
            scene.menu.selectedLevel = level;
            return level;
        }

        static bool GroupOn(Header made) { return made.groupParts[0].enabled && made.groupParts[1].enabled; }
        static bool GroupOff(Header made) { return !made.groupParts[0].enabled && !made.groupParts[1].enabled; }

        [Test]
        public void ALevelShowsItsCategorysIconTitleAndCountersOrTheMarkerForAMissingValue()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Header made = MakeHeader(scene, true);
                LevelHeader header = made.header;
                // category, second value, marker shown, best text, title, icon material
                object[,] cases =
                {
                    { 1, 42, false, "42", LevelHeader.TitlePrefix + LevelHeader.ShortNamesB[1], 1 },
                    { 2, int.MaxValue, true, null, LevelHeader.TitlePrefix + LevelHeader.ShortNamesB[2], 2 },
                    { 4, 0, false, "0", LevelHeader.TitlePrefix + LevelHeader.ShortNamesB[4], 4 },
                };
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    int category = (int)cases[c, 0];
                    Select(scene, "Category Level", category, new LevelSubRecord(category, 7 + c, (int)cases[c, 1]));
                    header.ShowForLevel("Category Level");
                    string what = "category " + category;
                    Assert.AreEqual((string)cases[c, 4], header.titleText.text, what);
                    Assert.AreSame(scene.menu.categoryMaterials[(int)cases[c, 5]], header.icon.sharedMaterial, what);
                    Assert.IsTrue(header.icon.enabled && GroupOn(made) && header.countText.renderer.enabled, what);
                    Assert.AreEqual((7 + c).ToString(System.Globalization.CultureInfo.InvariantCulture), header.countText.text, what);
                    Assert.AreEqual((bool)cases[c, 2], header.noBestMarker.enabled, what);
                    Assert.AreEqual(!(bool)cases[c, 2], header.bestText.renderer.enabled, what);
                    if (cases[c, 3] != null)
                        Assert.AreEqual((string)cases[c, 3], header.bestText.text, what);
                    // The fifth short name is the long one, drawn smaller.
                    float scale = category == 4 ? 0.8f : 1f;
                    Assert.AreEqual(new Vector3(scale, scale, scale), header.titleText.transform.localScale, what);
                    Assert.AreEqual(5, header.selectedIndex, what);
                    Assert.IsFalse(header.note.enabled, what);
                }

                // No category: material 5, its own title, no counters and no decoration.
                Select(scene, "Plain Level", -1);
                header.ShowForLevel("Plain Level");
                Assert.AreSame(scene.menu.categoryMaterials[5], header.icon.sharedMaterial);
                Assert.AreEqual(LevelHeader.NoCategoryTitle, header.titleText.text);
                Assert.IsTrue(header.icon.enabled);
                Assert.IsFalse(header.countText.renderer.enabled || header.bestText.renderer.enabled);
                Assert.IsTrue(GroupOff(made));

                // A category the tables do not have (outside data) shows as none, with a warning;
                // a category without its record shows the missing-value marker.
                Frames.WatchLog();
                Select(scene, "Odd Level", 9);
                header.ShowForLevel("Odd Level");
                Assert.AreEqual(LevelHeader.NoCategoryTitle, header.titleText.text);
                Assert.AreEqual(1, Frames.WatchedWarnings(), Frames.WatchedMessages());
                Select(scene, "Bare Level", 3);
                header.ShowForLevel("Bare Level");
                Assert.IsTrue(header.noBestMarker.enabled);
                Assert.AreEqual("0", header.countText.text);
            }
        }

        [Test]
        public void TheReservedLevelsAndTheOwnLevelsPageShowNoCounters()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Header made = MakeHeader(scene, true);
                LevelHeader header = made.header;
                foreach (int allUnlocked in new int[] { 0, 1 })
                {
                    scene.SetPref(GameNames.Preferences.AllUnlocked, allUnlocked);
                    Select(scene, LevelHeader.SpecialLevelName, 1, new LevelSubRecord(1, 3, 4));
                    header.ShowForLevel(LevelHeader.SpecialLevelName);
                    string what = "all unlocked " + allUnlocked;
                    Assert.AreSame(header.reservedMaterial, header.icon.sharedMaterial, what);
                    Assert.IsTrue(header.icon.enabled, what);
                    Assert.IsTrue(GroupOff(made), what);
                    Assert.IsFalse(header.countText.renderer.enabled || header.bestText.renderer.enabled || header.noBestMarker.enabled, what);
                    Assert.AreEqual(allUnlocked == 0, header.note.enabled, what);
                    Assert.AreEqual(allUnlocked == 1 ? LevelHeader.ReservedTitle : LevelHeader.TitlePrefix + LevelHeader.SpecialLevelName,
                                    header.titleText.text, what);
                    if (allUnlocked == 0)
                        Assert.AreEqual(LevelHeader.ReservedNote, made.noteText.text, what);
                }

                // The tutorial level, and any level on the own-levels page: nothing but an empty title.
                MenuSystem.MyLevelsPage = new List<Bucket>();
                foreach (bool ownPage in new bool[] { false, true })
                {
                    scene.menu.currentPage = ownPage ? MenuSystem.MyLevelsPage : null;
                    string id = ownPage ? "Own Level" : LevelHeader.TutorialLevelId;
                    Select(scene, id, 1, new LevelSubRecord(1, 3, 4));
                    header.ShowForLevel(id);
                    Assert.AreEqual("", header.titleText.text, id);
                    Assert.IsFalse(header.icon.enabled || header.countText.renderer.enabled || header.noBestMarker.enabled, id);
                    Assert.IsTrue(GroupOff(made), id);
                }
            }
        }

        [Test]
        public void TheTablesFollowGameCenterAndARefreshRewritesOnlyATableEntryOrAPrefixedShortName()
        {
            foreach (bool supported in new bool[] { true, false })
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    Header made = MakeHeader(scene, supported);
                    LevelHeader header = made.header;
                    Assert.AreSame(supported ? LevelHeader.NamesB : LevelHeader.NamesA, header.names);
                    Assert.AreSame(supported ? LevelHeader.ShortNamesB : LevelHeader.ShortNamesA, header.shortNames);
                    string[] otherNames = supported ? LevelHeader.NamesA : LevelHeader.NamesB;
                    string[] otherShort = supported ? LevelHeader.ShortNamesA : LevelHeader.ShortNamesB;
                    header.plainMaterial = scene.Material(0.2f, 0.2f, 0.2f);
                    header.gameCenterMaterial = scene.Material(0.6f, 0.6f, 0.6f);
                    Renderer own = header.renderer;
                    own.sharedMaterial = supported ? header.gameCenterMaterial : header.plainMaterial;

                    // A selected table entry is rewritten from the new table.
                    LevelInfo level = Select(scene, "Switch Level", 3, new LevelSubRecord(3, 1, 2), new LevelSubRecord(4, 5, 6));
                    header.SelectCategory(3, level);
                    Assert.AreEqual(header.names[3], header.titleText.text);
                    SwitchableHeader.supported = !supported;
                    header.Refresh();
                    Assert.AreEqual(otherNames[3], header.titleText.text, "table entry");
                    Assert.AreSame(supported ? header.plainMaterial : header.gameCenterMaterial, own.sharedMaterial);

                    // A prefixed short name is rewritten too.
                    SwitchableHeader.supported = supported;
                    header.Refresh();
                    header.ShowForLevel("Switch Level");
                    SwitchableHeader.supported = !supported;
                    header.Refresh();
                    Assert.AreEqual(LevelHeader.TitlePrefix + otherShort[3], header.titleText.text, "prefixed short name");

                    // Any other title stays: the no-category title, and the reserved level's.
                    SwitchableHeader.supported = supported;
                    header.Refresh();
                    Select(scene, "Plain Level", -1);
                    header.ShowForLevel("Plain Level");
                    SwitchableHeader.supported = !supported;
                    header.Refresh();
                    Assert.AreEqual(LevelHeader.NoCategoryTitle, header.titleText.text);
                    scene.SetPref(GameNames.Preferences.AllUnlocked, 0);
                    Select(scene, LevelHeader.SpecialLevelName, 3, new LevelSubRecord(3, 1, 2));
                    header.ShowForLevel(LevelHeader.SpecialLevelName);
                    SwitchableHeader.supported = supported;
                    header.Refresh();
                    Assert.AreEqual(LevelHeader.TitlePrefix + LevelHeader.SpecialLevelName, header.titleText.text);
                }
        }

        [Test]
        public void SelectingACategoryShowsItsRecordAndPunchesTheIconOnlyWhenTheCategoryChanges()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Header made = MakeHeader(scene, true);
                LevelHeader header = made.header;
                GameObject icon = header.icon.gameObject;
                LevelInfo level = Select(scene, "Punch Level", 1, new LevelSubRecord(1, 11, 22), new LevelSubRecord(2, 33, int.MaxValue));
                header.ShowForLevel("Punch Level");

                header.SelectCategory(1, level);
                Assert.AreEqual(header.names[1], header.titleText.text);
                Assert.AreEqual("11", header.countText.text);
                Assert.AreEqual("22", header.bestText.text);
                Assert.IsFalse(header.noBestMarker.enabled);
                Assert.AreEqual(1, header.selectedIndex);
                Assert.AreEqual(1, TweenEngine.CountAll(icon), "a new category punches the icon");
                Frames.Run(60, 0.02);
                Assert.AreEqual(0, TweenEngine.CountAll(icon), "the punch ran out");
                Assert.AreEqual(new Vector3(20, 1, 20), icon.transform.localScale, "the rest scale is back");

                header.SelectCategory(1, level);
                Assert.AreEqual(0, TweenEngine.CountAll(icon), "the same category again does not punch");

                header.SelectCategory(2, level);
                Assert.AreEqual(1, TweenEngine.CountAll(icon));
                Assert.IsTrue(header.noBestMarker.enabled);
                Assert.IsFalse(header.bestText.renderer.enabled);
                Assert.AreEqual("33", header.countText.text);

                // After ShowForLevel the next selection always punches, even of the same category.
                Frames.Run(60, 0.02);
                header.ShowForLevel("Punch Level");
                header.SelectCategory(2, level);
                Assert.AreEqual(1, TweenEngine.CountAll(icon));
                Frames.Run(60, 0.02);
            }
        }

        [Test]
        public void AFlashedMessageShowsAfterItsDelayFadesOutAndGoesWithItsAlphaBack()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                LevelHeader header = MakeHeader(scene, true).header;
                Renderer line = header.messageText.renderer;
                line.enabled = false;
                // Shown at 0.2 s, held 0.3 s, faded over 0.4 s: gone at 0.9 s.
                header.StartCoroutine(header.FlashMessage("Well done", 0.2f, true, 0.3f, 0.4f));
                Frames.Run(5, 0.02);
                Assert.IsFalse(line.enabled, "still waiting");
                Frames.Run(10, 0.02);
                Assert.IsTrue(line.enabled);
                Assert.AreEqual("Well done", header.messageText.text);
                Assert.AreEqual(1f, line.material.color.a, 1e-4f);
                Frames.Run(25, 0.02);
                Assert.Less(line.material.color.a, 0.9f, "fading");
                Frames.Run(20, 0.02);
                Assert.IsFalse(line.enabled, "gone once faded");
                Assert.AreEqual(1f, line.material.color.a, 1e-4f, "alpha back for the next message");

                // Without fading the message stays.
                header.StartCoroutine(header.FlashMessage("Stays", 0f, false, 0.1f, 0.1f));
                Frames.Run(30, 0.02);
                Assert.IsTrue(line.enabled);
                Assert.AreEqual("Stays", header.messageText.text);

                // ShowForLevelAfter shows the selected level once its delay has passed.
                Select(scene, "Later Level", 2, new LevelSubRecord(2, 4, 5));
                header.titleText.text = "before";
                header.StartCoroutine(header.ShowForLevelAfter(0.3f, "Later Level"));
                Frames.Run(10, 0.02);
                Assert.AreEqual("before", header.titleText.text);
                Frames.Run(10, 0.02);
                Assert.AreEqual(LevelHeader.TitlePrefix + LevelHeader.ShortNamesB[2], header.titleText.text);
            }
        }

        [Test]
        public void ModesShowTheirIconAndTitle()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                LevelHeader header = MakeHeader(scene, true).header;
                string[] titles = { LevelHeader.ModeTitle0, LevelHeader.ModeTitle1, LevelHeader.ModeTitle2 };
                for (int mode = 0; mode < 3; ++mode)
                {
                    header.ShowMode(mode);
                    Assert.AreSame(header.modeMaterials[mode], header.icon.sharedMaterial);
                    Assert.AreEqual(titles[mode], header.titleText.text);
                    Assert.IsTrue(header.icon.enabled);
                }
                header.ShowMode(3);
                Assert.IsNull(header.icon.sharedMaterial);
                Assert.AreEqual("", header.titleText.text);
            }
        }
    }

    // The medal row: the medal rule, newly earned medals, the pointer per scene, the count medal's
    // look and the one instance.
    [TestFixture]
    public class MedalRowTests
    {
        static SwitchableMedalRow MakeRow(PanelScene scene, bool supported)
        {
            SwitchableMedalRow.supported = supported;
            GameObject root = scene.Make("Medal Row");
            root.SetActive(false);
            SwitchableMedalRow row = (SwitchableMedalRow)root.AddComponent(typeof(SwitchableMedalRow));
            GameObject strip = scene.Make("Medal Strip");
            strip.transform.parent = root.transform;
            strip.transform.position = new Vector3(1, 2, 3);
            string[] names = { LevelResult.BronzeMedal, LevelResult.SilverMedal, LevelResult.GoldMedal, LevelResult.CountMedal, LevelResult.BonusMedal };
            row.medals = new Renderer[5];
            for (int i = 0; i < 5; ++i)
            {
                row.medals[i] = scene.Quad(names[i], strip.transform, 1, 1);
                row.medals[i].transform.localPosition = new Vector3(2 * i, 0.5f, -i);
            }
            row.extras = new Renderer[] { scene.Quad("Extra", root.transform, 1, 1) };
            row.unlockMarker = scene.Quad("Unlock Marker", root.transform, 1, 1);
            Renderer pointer = scene.Quad(MedalRow.PointerChildName, root.transform, 1, 1);
            pointer.transform.position = new Vector3(-5, -5, -5);
            row.rankPointerMaterial = scene.Material(1, 1, 0);
            row.bonusPointerMaterial = scene.Material(0, 1, 1);
            root.SetActive(true);
            return row;
        }

        [Test]
        public void MedalsAreEarnedByRankCountGoalAndBonus()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MedalRow row = MakeRow(scene, true);
                // rank, bonus, count goal -> earned medals 0..4
                object[,] cases =
                {
                    { 2, 1, 0, new bool[] { true, true, false, false, true } },
                    { 0, 0, 0, new bool[] { false, false, false, false, false } },
                    { 3, 0, 1, new bool[] { true, true, true, true, false } },
                    { 1, 1, 1, new bool[] { true, false, false, true, true } },
                };
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    row.HideAll();
                    row.unlockMarker.enabled = true;
                    LevelResult result = new LevelResult((int)cases[c, 0], (int)cases[c, 1], (int)cases[c, 2], 100, 1);
                    row.ShowMedals(result);
                    bool[] earned = (bool[])cases[c, 3];
                    for (int i = 0; i < 5; ++i)
                    {
                        string what = "case " + c + " medal " + i;
                        Assert.IsTrue(row.medals[i].enabled, what);
                        Assert.AreSame(earned[i] ? scene.menu.EarnedMaterials[i] : scene.menu.UnearnedMaterials[i], row.medals[i].sharedMaterial, what);
                    }
                    Assert.IsFalse(row.unlockMarker.enabled);
                    Assert.IsTrue(row.extras[0].enabled);
                }
                row.PointAt(1);
                row.HideAll();
                foreach (Renderer medal in row.medals)
                    Assert.IsFalse(medal.enabled);
                Assert.IsFalse(row.extras[0].enabled || row.pointer.enabled);
            }
        }

        [Test]
        public void NewlyEarnedMedalsTakeTheEarnedLookAndWaitHidden()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MedalRow row = MakeRow(scene, true);
                row.ShowMedals(new LevelResult(1, 0, 0, 100, 1));
                row.RevealNewMedals(new LevelResult(1, 0, 0, 100, 1), new LevelResult(3, 0, 0, 90, 1));
                Assert.IsTrue(row.medals[0].enabled, "medal 0 was earned before");
                Assert.AreSame(scene.menu.EarnedMaterials[0], row.medals[0].sharedMaterial);
                for (int i = 1; i <= 2; ++i)
                {
                    Assert.IsFalse(row.medals[i].enabled, "medal " + i);
                    Assert.AreSame(scene.menu.EarnedMaterials[i], row.medals[i].sharedMaterial, "medal " + i);
                }
                for (int i = 3; i <= 4; ++i)
                {
                    Assert.IsTrue(row.medals[i].enabled, "medal " + i);
                    Assert.AreSame(scene.menu.UnearnedMaterials[i], row.medals[i].sharedMaterial, "medal " + i);
                }
                row.RevealNewMedals(new LevelResult(3, 0, 0, 90, 1), new LevelResult(3, 1, 1, 90, 1));
                Assert.IsFalse(row.medals[3].enabled || row.medals[4].enabled);
                Assert.AreSame(scene.menu.EarnedMaterials[4], row.medals[4].sharedMaterial);
            }
        }

        [Test]
        public void ThePointerTakesTheMedalsPlaceOnTheMenuPlaneOfTheScene()
        {
            // scene, which of the pointer's coordinates follow the medal (x, y, z)
            object[,] cases =
            {
                { GameNames.Scenes.Menu, new bool[] { true, true, false } },
                { GameNames.Scenes.Play, new bool[] { false, true, true } },
                { GameNames.Scenes.Editor, new bool[] { false, false, false } },
            };
            for (int c = 0; c < cases.GetLength(0); ++c)
                using (PanelScene scene = new PanelScene((string)cases[c, 0]))
                {
                    MedalRow row = MakeRow(scene, true);
                    Assert.AreEqual(MedalRow.PointerChildName, row.pointer.name);
                    Assert.AreEqual(5, row.anchors.Length);
                    for (int medal = 0; medal < 5; ++medal)
                    {
                        row.pointer.transform.position = new Vector3(-5, -5, -5);
                        row.PointAt(medal);
                        string what = cases[c, 0] + " medal " + medal;
                        Assert.IsTrue(row.pointer.enabled, what);
                        Assert.AreSame(medal < 3 ? row.rankPointerMaterial : row.bonusPointerMaterial, row.pointer.sharedMaterial, what);
                        // The strip sits at (1, 2, 3): medal i at (1 + 2i, 2.5, 3 - i).
                        Vector3 medalAt = new Vector3(1 + 2 * medal, 2.5f, 3 - medal);
                        bool[] follows = (bool[])cases[c, 1];
                        Vector3 at = row.pointer.transform.position;
                        Assert.AreEqual(follows[0] ? medalAt.x : -5f, at.x, 1e-4f, what + " x");
                        Assert.AreEqual(follows[1] ? medalAt.y : -5f, at.y, 1e-4f, what + " y");
                        Assert.AreEqual(follows[2] ? medalAt.z : -5f, at.z, 1e-4f, what + " z");
                        Assert.AreEqual(MedalRow.MedalAnchorName, row.anchors[medal].name);
                        Assert.AreEqual(row.medals[medal].transform.position, row.anchors[medal].position, what);
                    }
                    row.PointAt(7);
                    Assert.IsNull(row.pointer.sharedMaterial);
                    row.HidePointer();
                    Assert.IsFalse(row.pointer.enabled);
                }
        }

        [Test]
        public void TheCountMedalsLookFollowsGameCenterAndTheStoredResult()
        {
            // Game Center supported, stored result -> the look of medal 3
            object[,] cases = { { true, "0%0%1%100%3%" }, { true, "3%1%0%100%3%" }, { false, "0%0%1%100%3%" }, { false, "" }, { false, "garbled" } };
            for (int c = 0; c < cases.GetLength(0); ++c)
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    LevelInfo level = new LevelInfo();
                    level.name = "Medal Level";
                    scene.menu.selectedLevel = level;
                    scene.SetPref(LevelResult.ResultKeyPrefix + level.name, (string)cases[c, 1]);
                    bool supported = (bool)cases[c, 0];
                    MedalRow row = MakeRow(scene, supported);   // OnEnable refreshes
                    bool earned = (string)cases[c, 1] == "0%0%1%100%3%";
                    Material expected = supported ? (earned ? scene.menu.gameCenterEarnedMaterial : scene.menu.gameCenterUnearnedMaterial)
                                                  : (earned ? scene.menu.plainEarnedMaterial : scene.menu.plainUnearnedMaterial);
                    Assert.AreSame(expected, row.medals[3].sharedMaterial, "case " + c);
                }
        }

        [Test]
        public void ASecondRowRemovesItselfAndLeavesTheFirstAsTheInstance()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MedalRow first = MakeRow(scene, true);
                Assert.AreSame(first, MedalRow.Instance);
                MedalRow second = MakeRow(scene, true);
                GameObject secondObject = second.gameObject;
                Assert.AreSame(first, MedalRow.Instance);
                Frames.Run(1, 0.02);
                Assert.IsTrue(secondObject == null, "the duplicate is gone at the end of the frame");
                Assert.AreSame(first, MedalRow.Instance);
                Assert.IsTrue(first != null);
            }
        }
    }

    // The completion bar: the far edge and its texture coordinates follow the fraction, and the
    // completion is measured between the thresholds of the packs around the player's count.
    [TestFixture]
    public class ProgressBarTests
    {
        static ProgressBar MakeBar(PanelScene scene, int axis, Vector3[] vertices, Vector2[] uv, int[] triangles)
        {
            GameObject root = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            scene.made.Add(root);
            root.name = "Bar";
            root.SetActive(false);
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.uv = uv;
            mesh.triangles = triangles;
            ((MeshFilter)root.GetComponent(typeof(MeshFilter))).mesh = mesh;
            ProgressBar bar = (ProgressBar)root.AddComponent(typeof(ProgressBar));
            bar.axis = axis;
            bar.frame = scene.Quad("Frame", root.transform, 1, 1);
            bar.background = scene.Quad("Background", root.transform, 1, 1);
            bar.progressText = scene.Text("Progress", root.transform);
            root.SetActive(true);
            return bar;
        }

        // The plane of one segment: four vertices, the far edge on +axis made of vertices 1 and 3.
        static Vector3[] Plane(int axis)
        {
            Vector3[] corners = new Vector3[4];
            for (int i = 0; i < 4; ++i)
            {
                float along = (i & 1) == 0 ? -1f : 3f, across = (i & 2) == 0 ? 0f : 1f;
                corners[i] = axis == 0 ? new Vector3(along, across, 0) : axis == 1 ? new Vector3(across, along, 0) : new Vector3(0, across, along);
            }
            return corners;
        }

        static readonly Vector2[] PlaneUV = { new Vector2(0.25f, 0), new Vector2(0.75f, 0), new Vector2(0.25f, 1), new Vector2(0.75f, 1) };
        static readonly int[] PlaneTriangles = { 0, 2, 1, 2, 3, 1 };

        static float Along(Vector3 vertex, int axis) { return axis == 0 ? vertex.x : axis == 1 ? vertex.y : vertex.z; }

        [Test]
        public void TheFarEdgeAndItsTextureFollowTheFractionOnEachAxis()
        {
            for (int axis = 0; axis < 3; ++axis)
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    ProgressBar bar = MakeBar(scene, axis, Plane(axis), PlaneUV, PlaneTriangles);
                    Assert.AreEqual(1, bar.endVertexA, "axis " + axis);
                    Assert.AreEqual(3, bar.endVertexB, "axis " + axis);
                    Assert.AreEqual(-1f, bar.minValue);
                    Assert.AreEqual(3f, bar.maxValue);
                    Assert.AreEqual(0.25f, bar.minU);
                    Assert.AreEqual(0.75f, bar.maxU);
                    // t, far-edge coordinate, far-edge u, bar shown
                    float[,] cases = { { 0f, -1f, 0.25f, 0f }, { 0.25f, 0f, 0.375f, 1f }, { 0.5f, 1f, 0.5f, 1f }, { 1f, 3f, 0.75f, 1f }, { 1.5f, 3f, 1f, 1f } };
                    for (int c = 0; c < cases.GetLength(0); ++c)
                    {
                        bar.frame.enabled = bar.background.enabled = false;
                        bar.SetFraction(cases[c, 0]);
                        string what = "axis " + axis + " t " + cases[c, 0];
                        Vector3[] vertices = bar.mesh.vertices;
                        Vector2[] uv = bar.mesh.uv;
                        Vector3[] plane = Plane(axis);
                        foreach (int far in new int[] { 1, 3 })
                        {
                            Assert.AreEqual(cases[c, 1], Along(vertices[far], axis), 1e-5f, what);
                            Assert.AreEqual(cases[c, 2], uv[far].x, 1e-5f, what);
                            Assert.AreEqual(PlaneUV[far].y, uv[far].y, what);
                            Vector3 across = vertices[far] - plane[far];
                            Assert.AreEqual(0f, across.magnitude - Mathf.Abs(Along(across, axis)), 1e-5f, what + ": only the axis moves");
                        }
                        foreach (int near in new int[] { 0, 2 })
                        {
                            Assert.AreEqual(plane[near], vertices[near], what);
                            Assert.AreEqual(PlaneUV[near], uv[near], what);
                        }
                        Assert.AreEqual(cases[c, 3] == 1f, bar.renderer.enabled, what);
                        Assert.IsTrue(bar.frame.enabled && bar.background.enabled, what);
                        Assert.AreEqual(cases[c, 0], bar.GetFraction(), what);
                    }
                    // t 1 gives back the edge as built.
                    bar.SetFraction(1f);
                    Assert.AreEqual(Plane(axis), bar.mesh.vertices);
                    Assert.AreEqual(PlaneUV, bar.mesh.uv);
                }
        }

        [Test]
        public void AFarEdgeOfOneVertexIsFoundAsSuchAndItsFractionIsRefused()
        {
            // The same triangle in two vertex orders: the far vertex last, and the near edge first.
            Vector3[][] orders =
            {
                new Vector3[] { new Vector3(0, 0, 0), new Vector3(0, 1, 0), new Vector3(2, 0.5f, 0) },
                new Vector3[] { new Vector3(0, 0, 0), new Vector3(2, 0.5f, 0), new Vector3(0, 1, 0) },
            };
            Vector2[] uv = { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 0.5f) };
            foreach (Vector3[] order in orders)
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    ProgressBar bar = MakeBar(scene, 0, order, uv, new int[] { 0, 1, 2 });
                    Assert.AreEqual(-1, bar.endVertexB);
                    Assert.GreaterOrEqual(bar.endVertexA, 1);
                    Frames.WatchLog();
                    bar.SetFraction(0.5f);
                    Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
                    Assert.AreEqual(order, bar.mesh.vertices, "the mesh is left as built");
                }
        }

        static Bucket Pack(string name, int threshold, bool shown, bool locked)
        {
            Bucket pack = new Bucket();
            pack.name = name;
            pack.threshold = threshold;
            pack.shown = shown;
            pack.locked = locked;
            pack.levels = new List<LevelInfo>();
            return pack;
        }

        [Test]
        public void CompletionCountsFromTheLastUnlockedPacksThresholdToTheNextLockedOnes()
        {
            // thresholds of the unlocked and the locked pack, completed levels -> text, fraction
            object[,] cases =
            {
                { 0, 8, 5, "5/8", 0.625f },
                { 4, 10, 6, "2/6", 1f / 3f },
                { 4, 10, 4, "0/6", 0f },
                // Two packs at one threshold: a full bar, never NaN.
                { 5, 5, 5, "0/0", 1f },
            };
            for (int c = 0; c < cases.GetLength(0); ++c)
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    ProgressBar bar = MakeBar(scene, 0, Plane(0), PlaneUV, PlaneTriangles);
                    // A small first pack and a hidden one between: what counts are the thresholds.
                    MenuSystem.BuiltInPacks = new List<Bucket>
                    {
                        Pack("First", 0, true, false), Pack("Second", (int)cases[c, 0], true, false), Pack("Hidden", 1, false, true),
                        Pack("Locked", (int)cases[c, 1], true, true), Pack("Later", 99, true, true)
                    };
                    scene.SetPref(GameNames.Preferences.LevelsUnlocked, (int)cases[c, 2]);
                    bar.ShowCompletion();
                    Assert.AreEqual((string)cases[c, 3] + ProgressBar.ProgressSuffix, bar.progressText.text, "case " + c);
                    Assert.AreEqual((float)cases[c, 4], bar.GetFraction(), 1e-6f, "case " + c);
                    Assert.IsTrue(bar.frame.enabled && bar.progressText.renderer.enabled);
                }

            // Without a pack to unlock, or a locked pack to reach, the bar is hidden.
            bool[] firstLocked = { true, false };
            foreach (bool locked in firstLocked)
                using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
                {
                    ProgressBar bar = MakeBar(scene, 0, Plane(0), PlaneUV, PlaneTriangles);
                    MenuSystem.BuiltInPacks = new List<Bucket> { Pack("Only", 3, true, locked) };
                    bar.SetVisible(true);
                    bar.ShowCompletion();
                    Assert.IsFalse(bar.frame.enabled || bar.background.enabled || bar.progressText.renderer.enabled, "locked " + locked);
                }

            // A bar that showed a fraction and is hidden later leaves no fill behind; shown again,
            // the fill comes back with it, and an empty fraction draws none.
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                ProgressBar bar = MakeBar(scene, 0, Plane(0), PlaneUV, PlaneTriangles);
                bar.SetFraction(0.5f);
                Assert.IsTrue(bar.renderer.enabled);
                bar.SetVisible(false);
                Assert.IsFalse(bar.renderer.enabled, "the fill of a hidden bar");
                bar.SetVisible(true);
                Assert.IsTrue(bar.renderer.enabled, "the fill of a bar shown again");
                bar.SetFraction(0f);
                bar.SetVisible(true);
                Assert.IsFalse(bar.renderer.enabled, "an empty fraction");
            }
        }

        [Test]
        public void TheInstanceIsFoundOnDemand()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                ProgressBar bar = MakeBar(scene, 0, Plane(0), PlaneUV, PlaneTriangles);
                Assert.AreSame(bar, ProgressBar.GetInstance());
                ProgressBar.Instance = null;
                Assert.AreSame(bar, ProgressBar.GetInstance());
            }
        }
    }

    // The menu's model: the pages told apart by identity, the selection slots of each page, the
    // pack queries and the selected level's texts.
    [TestFixture]
    public class MenuModelTests
    {
        static Bucket Pack(string name, bool shown, bool locked)
        {
            Bucket pack = new Bucket();
            pack.name = name;
            pack.shown = shown;
            pack.locked = locked;
            return pack;
        }

        [Test]
        public void ANewPackIsShownAndLockedWithNothingElse()
        {
            Bucket pack = new Bucket();
            Assert.IsTrue(pack.shown && pack.locked);
            Assert.IsNull(pack.name);
            Assert.IsNull(pack.levels);
            Assert.AreEqual(0, pack.threshold);
        }

        [Test]
        public void PagesAreToldApartByIdentityAndTheOnlineListsByTheirFirstPack()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MenuSystem menu = scene.menu;
                MenuSystem.BuiltInPacks = new List<Bucket> { Pack("A", true, false) };
                MenuSystem.MyLevelsPage = new List<Bucket> { Pack(MenuSystem.MyLevelsPackName, true, false) };
                MenuSystem.DownloadedPage = new List<Bucket> { Pack(MenuSystem.DownloadedPackName, true, false) };
                MenuSystem.OnlinePage = new List<Bucket> { Pack(MenuSystem.OnlineListAName, true, false) };
                // current page, last online list name -> A B C D, list B, list A, search
                object[,] cases =
                {
                    { null, null, "0000000" },
                    { MenuSystem.BuiltInPacks, null, "1000000" },
                    { new List<Bucket>(MenuSystem.BuiltInPacks), null, "0000000" },
                    { MenuSystem.MyLevelsPage, null, "0100000" },
                    { MenuSystem.DownloadedPage, MenuSystem.OnlineListBName, "0010000" },
                    { MenuSystem.OnlinePage, MenuSystem.OnlineListBName, "0001100" },
                    { MenuSystem.OnlinePage, MenuSystem.OnlineListAName, "0001010" },
                    { MenuSystem.OnlinePage, MenuSystem.SearchListName, "0001001" },
                    { MenuSystem.OnlinePage, "Something Else", "0001000" },
                    { MenuSystem.OnlinePage, null, "0001000" },
                };
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    menu.currentPage = (List<Bucket>)cases[c, 0];
                    menu.lastOnlinePage = cases[c, 1] == null ? null : new List<Bucket> { Pack((string)cases[c, 1], true, false) };
                    string answers = (menu.IsOnPageA() ? "1" : "0") + (menu.IsOnPageB() ? "1" : "0") + (menu.IsOnPageC() ? "1" : "0") +
                                     (menu.IsOnPageD() ? "1" : "0") + (menu.IsOnOnlineListB() ? "1" : "0") +
                                     (menu.IsOnOnlineListA() ? "1" : "0") + (menu.IsOnSearchList() ? "1" : "0");
                    Assert.AreEqual((string)cases[c, 2], answers, "case " + c);
                    Assert.AreEqual(answers[2] == '1' || answers[3] == '1', menu.IsOnPageCOrD(), "case " + c);
                }
                menu.currentPage = MenuSystem.OnlinePage;
                menu.lastOnlinePage = new List<Bucket>();
                Assert.IsFalse(menu.IsOnOnlineListB() || menu.IsOnOnlineListA() || menu.IsOnSearchList(), "an empty last online page");
            }
        }

        // The slot fields, in the order of the table's columns.
        static int[] Slots(MenuSystem menu)
        {
            return new int[] { menu.selectedPackA, menu.selectedLevelA, menu.selectedPackB, menu.selectedLevelB, menu.selectedPackOnline,
                               menu.selectedLevelDownloaded, menu.selectedLevelOnlineB, menu.selectedLevelOnlineA, menu.selectedLevelSearch };
        }

        [Test]
        public void EachPageReadsAndWritesItsOwnSelectionSlots()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MenuSystem menu = scene.menu;
                MenuSystem.BuiltInPacks = new List<Bucket>();
                MenuSystem.MyLevelsPage = new List<Bucket>();
                MenuSystem.DownloadedPage = new List<Bucket>();
                MenuSystem.OnlinePage = new List<Bucket>();
                // page, online list, slot index of the pack, of the level (-1: not written, read as the default)
                object[,] cases =
                {
                    { MenuSystem.BuiltInPacks, null, 0, 1 },
                    { MenuSystem.MyLevelsPage, null, 2, 3 },
                    { MenuSystem.DownloadedPage, null, 4, 5 },
                    { MenuSystem.OnlinePage, MenuSystem.OnlineListBName, 4, 6 },
                    { MenuSystem.OnlinePage, MenuSystem.OnlineListAName, 4, 7 },
                    { MenuSystem.OnlinePage, MenuSystem.SearchListName, 4, 8 },
                    { MenuSystem.OnlinePage, "Unknown List", -1, -1 },
                    { null, null, -1, -1 },
                };
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    for (int slot = 0; slot < 9; ++slot)
                        SetSlot(menu, slot, 10 + slot);
                    menu.currentPage = (List<Bucket>)cases[c, 0];
                    menu.lastOnlinePage = cases[c, 1] == null ? null : new List<Bucket> { Pack((string)cases[c, 1], true, false) };
                    int packSlot = (int)cases[c, 2], levelSlot = (int)cases[c, 3];
                    string what = "case " + c;
                    // Reads: the row's slots; anything else reads the online pack slot and level 0.
                    Assert.AreEqual(packSlot >= 0 ? 10 + packSlot : 14, menu.GetSelectionForMode(), what);
                    Assert.AreEqual(levelSlot >= 0 ? 10 + levelSlot : 0, menu.GetLevelIndexForMode(), what);
                    menu.SetSelectionForMode(77);
                    menu.SetLevelIndexForMode(88);
                    int[] slots = Slots(menu);
                    for (int slot = 0; slot < 9; ++slot)
                    {
                        int expected = slot == packSlot ? 77 : slot == levelSlot ? 88 : 10 + slot;
                        Assert.AreEqual(expected, slots[slot], what + " slot " + slot);
                    }
                }
            }
        }

        static void SetSlot(MenuSystem menu, int slot, int value)
        {
            switch (slot)
            {
                case 0: menu.selectedPackA = value; break;
                case 1: menu.selectedLevelA = value; break;
                case 2: menu.selectedPackB = value; break;
                case 3: menu.selectedLevelB = value; break;
                case 4: menu.selectedPackOnline = value; break;
                case 5: menu.selectedLevelDownloaded = value; break;
                case 6: menu.selectedLevelOnlineB = value; break;
                case 7: menu.selectedLevelOnlineA = value; break;
                default: menu.selectedLevelSearch = value; break;
            }
        }

        [Test]
        public void ThePackToUnlockAndItsIndexNameTheSamePack()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MenuSystem menu = scene.menu;
                // packs as shown/locked pairs ("s" shown unlocked, "l" shown locked, "h" hidden
                // unlocked, "x" hidden locked) -> index of the pack to unlock, of the first locked
                object[,] cases =
                {
                    { "shl", 0, 2 },
                    { "sss", 2, -1 },
                    { "ssh", 1, -1 },
                    { "lss", -1, 0 },
                    { "hxl", -1, 2 },
                    { "xssl", 2, 3 },
                    { "", -1, -1 },
                };
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    string kinds = (string)cases[c, 0];
                    MenuSystem.BuiltInPacks = new List<Bucket>();
                    foreach (char kind in kinds)
                        MenuSystem.BuiltInPacks.Add(Pack(kind.ToString(), kind == 's' || kind == 'l', kind == 'l' || kind == 'x'));
                    int toUnlock = (int)cases[c, 1], firstLocked = (int)cases[c, 2];
                    Assert.AreEqual(toUnlock, menu.GetPackToUnlockIndex(), kinds);
                    Assert.AreSame(toUnlock < 0 ? null : MenuSystem.BuiltInPacks[toUnlock], menu.GetPackToUnlock(), kinds);
                    Assert.AreSame(firstLocked < 0 ? null : MenuSystem.BuiltInPacks[firstLocked], menu.GetFirstLockedPack(), kinds);
                }
                MenuSystem.BuiltInPacks = null;
                Assert.IsNull(menu.GetPackToUnlock());
                Assert.IsNull(menu.GetFirstLockedPack());
                Assert.AreEqual(-1, menu.GetPackToUnlockIndex());
            }
        }

        [Test]
        public void TheSelectedLevelsNameAndLeaderboardTextAreEmptyWithoutOne()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                MenuSystem menu = scene.menu;
                Assert.AreEqual("", menu.GetSelectedLevelName());
                Assert.AreEqual("", menu.GetSelectedLevelText());
                LevelInfo level = new LevelInfo();
                level.name = "Board Level";
                level.leaderboardId = "board.level";
                menu.selectedLevel = level;
                Assert.AreEqual("Board Level", menu.GetSelectedLevelName());
                Assert.AreEqual("board.level", menu.GetSelectedLevelText());
                Assert.AreSame(level, menu.GetSelectedLevel());
                Assert.AreSame(menu, MenuSystem.Instance, "the recorded menu");
            }
        }

        [Test]
        public void WithoutAMenuOrItsPrefabTheInstanceIsNullAndSaysSo()
        {
            MenuSystem.instance = null;
            Frames.WatchLog();
            MenuSystem menu = MenuSystem.Instance;
            int errors = Frames.WatchedErrors();
            string messages = Frames.WatchedMessages();
            Frames.UnwatchLog();
            Assert.IsTrue(menu == null);
            Assert.AreEqual(1, errors, messages);
            StringAssert.Contains(MenuSystem.MenuPrefabName, messages);
        }
    }
}
