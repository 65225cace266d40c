using System.Collections.Generic;
using MirelEngine;

// Puts the player's saved progress back to its first-run state when it starts: the built-in
// levels' results, the stored levels, the first-run preferences and the statistics.
public class ProgressReset : MonoBehaviour
{
    // A preference and its first-run value: an int, or a text when `text` is set.
    public struct FirstRunValue
    {
        public string key;
        public int number;
        public string text;

        public FirstRunValue(string key, int number) { this.key = key; this.number = number; text = null; }
        public FirstRunValue(string key, string text) { this.key = key; number = 0; this.text = text; }
    }

    // The first-run state, in the order it is written; the recording switch follows it, last.
    public static List<FirstRunValue> FirstRunValues()
    {
        return new List<FirstRunValue>
        {
            new FirstRunValue(GameNames.Preferences.LevelsUnlocked, 0),
            new FirstRunValue(GameNames.Preferences.ExtraFlagA, 0),
            new FirstRunValue(GameNames.Preferences.MenuStateText, ""),
            new FirstRunValue(GameNames.Preferences.GameCenterEnabled, 1),
            new FirstRunValue(GameNames.Preferences.ExtraFlagB, DeviceInfo.IsIOSDevice() ? 1 : 0),
            new FirstRunValue(GameNames.Preferences.GameCenterSecondSwitch, 1),
            new FirstRunValue(GameNames.Preferences.AllUnlocked, 0),
            new FirstRunValue(GameNames.Preferences.EditorOnceFlag, 0),
            new FirstRunValue(GameNames.Preferences.ExtraFlagC, 0),
            new FirstRunValue(GameNames.Preferences.ExtraText, ""),
            new FirstRunValue(GameNames.Preferences.LevelOnceFlag, 0),
            new FirstRunValue(GameNames.Preferences.PopupOnceFlag, 0),
            new FirstRunValue(GameNames.Preferences.RatePromptCounter, 20),
            new FirstRunValue(GameNames.Preferences.RatePromptFlagA, 0),
            new FirstRunValue(GameNames.Preferences.RatePromptFlagB, 0),
            new FirstRunValue(GameNames.Preferences.LevelListCounter, 0),
            new FirstRunValue(GameNames.Preferences.TutorialDone, 0),
            new FirstRunValue(GameNames.Preferences.MenuOnceFlag, 0),
            new FirstRunValue(GameNames.Preferences.PendingTextA, ""),
            new FirstRunValue(GameNames.Preferences.PendingTextB, ""),
            new FirstRunValue(GameNames.Preferences.ListOnceFlag, 0),
            new FirstRunValue(GameNames.Preferences.RatingHintSeen, 0),
        };
    }

    // Recording is offered only where the plug-in can record and the device is not too old.
    public static int FirstRunRecording()
    {
        if (DeviceInfo.IsOldDevice() || !DeviceInfo.IsIOSDevice())
            return 0;
        Clipcast recorder = Clipcast.Instance;
        return recorder != null && recorder.IsSupported() ? 1 : 0;
    }

    public void Start()
    {
        MenuSystem menu = MenuSystem.instance;
        if (MenuSystem.BuiltInPacks != null)
            foreach (Bucket pack in MenuSystem.BuiltInPacks)
                if (pack != null && pack.levels != null)
                    foreach (LevelInfo level in pack.levels)
                        if (level != null)
                            PlayerPrefs.SetString(LevelResult.KeyFor(level), "");
        OnlineManager online = OnlineManager.Instance;
        if (menu != null)
        {
            menu.EnsureDownloadedPage();
            menu.EnsureMyLevelsPage();
        }
        // Pages C and B take the online manager's lists again, in place, so that a page the
        // menu shows stays that page.
        if (online != null)
        {
            Rebind(MenuSystem.DownloadedPage, online.downloadedLevels);
            Rebind(MenuSystem.MyLevelsPage, online.myLevels);
        }
        LevelStore store = LevelStore.Instance;
        // Copies: deleting from the store may shrink the lists the pages share.
        foreach (LevelInfo level in LevelsOf(MenuSystem.DownloadedPage))
        {
            PlayerPrefs.SetString(LevelResult.KeyFor(level), "");
            level.SetPrefInt(-1);
            DeleteStored(store, level);
        }
        foreach (LevelInfo level in LevelsOf(MenuSystem.MyLevelsPage))
            DeleteStored(store, level);
        EmptyFirstPack(MenuSystem.MyLevelsPage);
        EmptyFirstPack(MenuSystem.DownloadedPage);
        if (menu != null)
            menu.RefreshCurrentPage();
        foreach (FirstRunValue value in FirstRunValues())
        {
            if (value.text != null)
                PlayerPrefs.SetString(value.key, value.text);
            else
                PlayerPrefs.SetInt(value.key, value.number);
        }
        PlayerPrefs.SetInt(GameNames.Preferences.RecordingEnabled, FirstRunRecording());
        GameStats.ResetAll();
    }

    static void Rebind(List<Bucket> page, List<LevelInfo> levels)
    {
        if (page != null && page.Count > 0 && page[0] != null && levels != null)
            page[0].levels = levels;
    }

    static List<LevelInfo> LevelsOf(List<Bucket> page)
    {
        List<LevelInfo> levels = new List<LevelInfo>();
        if (page != null)
            foreach (Bucket pack in page)
                if (pack != null && pack.levels != null)
                    foreach (LevelInfo level in pack.levels)
                        if (level != null)
                            levels.Add(level);
        return levels;
    }

    static void DeleteStored(LevelStore store, LevelInfo level)
    {
        if (store == null)
        {
            Debug.LogError("ProgressReset: no level store; '" + level.name + "' stays stored");
            return;
        }
        store.DeleteLevel(level.id);
    }

    static void EmptyFirstPack(List<Bucket> page)
    {
        if (page != null && page.Count > 0 && page[0] != null && page[0].levels != null)
            page[0].levels.Clear();
    }
}
