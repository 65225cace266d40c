using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A level-select list that only writes down what the menu asked of it.
    public class RecordingList : LevelSelectList
    {
        public readonly List<string> calls = new List<string>();
        public readonly List<float> scrollTimes = new List<float>();

        void Note(string call) { calls.Add(call); }

        public override IEnumerator PlayScrollHint() { Note("PlayScrollHint"); yield break; }
        public override IEnumerator PlayUnlock() { Note("PlayUnlock"); yield break; }
        public override IEnumerator FadeIn() { Note("FadeIn"); yield break; }
        public override void ResetTint() { Note("ResetTint"); }
        public override void BeginDrag() { Note("BeginDrag"); }
        public override void RefreshLevel(int packIndex, int levelIndex) { Note("RefreshLevel " + packIndex + " " + levelIndex); }
        public override void RefreshLevelNames() { Note("RefreshLevelNames"); }
        public override void RestoreSavedOffset() { Note("RestoreSavedOffset"); }

        public override void SetPacks(List<Bucket> packs, bool useAlternateRect)
        {
            this.packs = packs;
            Note("SetPacks " + (useAlternateRect ? "alternate" : "normal"));
        }

        public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound)
        {
            Note("ScrollToLevel " + packIndex + " " + levelIndex);
            scrollTimes.Add(Time.time);
        }

        public List<string> Scrolls() { return calls.FindAll(call => call.StartsWith("ScrollToLevel", System.StringComparison.Ordinal)); }
    }

    // A menu that answers the Game Center question as the test says.
    public class SwitchableMenu : MenuSystem
    {
        public static bool supported = true;
        protected override bool GameCenterSupported() { return supported; }
    }

    // One menu test's objects: a menu (its own start-up held back unless asked for), a recording
    // list as the current one, pages built by the test, and the device it runs on. Everything
    // made goes at the end, with the statics and preferences the menu touches.
    internal sealed class MenuScene : System.IDisposable
    {
        public readonly List<GameObject> made = new List<GameObject>();
        public readonly MenuSystem menu;
        public readonly RecordingList list;
        readonly List<string> m_Keys = new List<string>();

        static readonly string[] kMenuKeys =
        {
            MenuSystem.LastPlayedLevelKey, MenuSystem.LevelsUnlockedKey, MenuSystem.RecordingEnabledKey, MenuSystem.RecordingOfferedKey,
            MenuSystem.RatePromptCountdownKey, MenuSystem.RatingHintSeenKey, MenuSystem.AllUnlockedKey, MenuSystem.OnlineTutorialDoneKey,
        };

        // `platform` 8 with a 1024 x 768 screen is an iPad (device type 3), 2 the desktop (5).
        public MenuScene(string sceneName, int platform, bool switchable)
        {
            Time.timeScale = 1;
            LevelScene.ForgetDevice();
            Frames.SetDevice(platform, "iPad3,4");
            Frames.SetScreen(platform == 8 ? 1024 : 1280, platform == 8 ? 768 : 720);
            Frames.SetLoadedLevelName(sceneName);
            Frames.Run(1, 0.02);
            ClearKeys();
            GameObject listObject = Make("List");
            list = (RecordingList)listObject.AddComponent(typeof(RecordingList));
            list.inputEnabled = true;
            LevelSelectList.Current = list;
            GameObject menuObject = Make("Menu");
            menuObject.SetActive(false);
            menu = (MenuSystem)menuObject.AddComponent(switchable ? typeof(SwitchableMenu) : typeof(MenuSystem));
            MenuSystem.instance = menu;
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            this.made.Add(made);
            return made;
        }

        public Renderer MakeRenderer(string name, float grey)
        {
            GameObject holder = Frames.MakeRendererObject(1, grey, grey, grey, 1);
            holder.name = name;
            made.Add(holder);
            return holder.renderer;
        }

        public Material Material(float grey) { return MakeRenderer("Material holder", grey).sharedMaterial; }

        public TextMesh Text(string name)
        {
            GameObject text = Frames.MakeRendererObject(1, 1, 1, 1, 1);
            made.Add(text);
            text.name = name;
            text.AddComponent(typeof(TextMesh));
            return (TextMesh)text.GetComponent(typeof(TextMesh));
        }

        // Wakes the menu up and lets its first frame (rest poses, page A, placing) pass.
        public void Start()
        {
            menu.gameObject.SetActive(true);
            Frames.Run(2, 0.02);
        }

        public void Own(string key) { m_Keys.Add(key); }

        void ClearKeys()
        {
            foreach (string key in kMenuKeys)
                PlayerPrefs.DeleteKey(key);
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
        }

        public static LevelInfo Level(string name)
        {
            LevelInfo level = new LevelInfo();
            level.name = name;
            return level;
        }

        // A pack of levels named prefix + index.
        public static Bucket Pack(string name, string prefix, int count, bool locked, bool shown)
        {
            Bucket pack = new Bucket();
            pack.name = name;
            pack.locked = locked;
            pack.shown = shown;
            pack.levels = new List<LevelInfo>();
            for (int i = 0; i < count; ++i)
                pack.levels.Add(Level(prefix + i));
            return pack;
        }

        public void ShowBuiltIn(params Bucket[] packs)
        {
            MenuSystem.BuiltInPacks = new List<Bucket>(packs);
            menu.ShowPage(MenuSystem.BuiltInPacks);
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject gameObject in made)
                if (gameObject)
                    Object.DestroyImmediate(gameObject);
            made.Clear();
            if (menu)
                Object.DestroyImmediate(menu.gameObject);
            ClearKeys();
            MenuSystem.instance = null;
            MenuSystem.BuiltInPacks = MenuSystem.MyLevelsPage = MenuSystem.DownloadedPage = MenuSystem.OnlinePage = null;
            MenuSystem.DlcCatalogue = null;
            MenuSystem.DeveloperShortcuts = false;
            LevelSelectList.Current = null;
            LevelController.CurrentLevel = null;
            SwitchableMenu.supported = true;
            Time.timeScale = 1;
            // The host's own device: the one the other fixtures expect.
            Frames.SetScreen(64, 48);
            Frames.SetDevice(8, "iPad3,4");
            LevelScene.ForgetDevice();
            Frames.SetLoadedLevelName(GameNames.Scenes.Menu);
            Frames.Run(1, 0.02);
        }
    }
}
