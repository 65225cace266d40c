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
}
