using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The MenuRun scene's level list: it draws nothing and writes down each level the menu scrolls
    // to ("MenuRun scroll <pack> <level>"). It is the current list and takes input from the start.
    public class MenuRunList : LevelSelectList
    {
        void Awake()
        {
            Current = this;
            SetInputEnabled(true);
        }

        public override IEnumerator PlayScrollHint() { yield break; }
        public override IEnumerator PlayUnlock() { yield break; }
        public override IEnumerator FadeIn() { SetShown(true); yield break; }
        public override void ResetTint() { tint = new Color(1f, 1f, 1f, 1f); }
        public override void BeginDrag() { }
        public override void RefreshLevel(int packIndex, int levelIndex) { }
        public override void RefreshLevelNames() { }
        public override void SetPacks(List<Bucket> packs, bool useAlternateRect) { this.packs = packs; }
        public override void RestoreSavedOffset() { }

        public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound)
        {
            Debug.Log("MenuRun scroll " + packIndex + " " + levelIndex);
        }
    }

    // The MenuRun scene's director. It makes the menu from its prefab with four completed levels,
    // which open the second pack; each change of the selection is logged ("MenuRun selected
    // <name>"); at update 4 the view is saved as MenuRun.png; at update 20 the selection is played
    // in the level scene, whose probe logs what arrived.
    public class MenuRunDirector : MonoBehaviour
    {
        public const int ShotUpdate = 4;
        public const int PlayUpdate = 20;

        int update;
        string selected = "";

        // The menu comes from its prefab among the resources, made on first use.
        void Awake()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.LastPlayedLevel);
            PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, 12);
            Debug.Log("MenuRun menu from the prefab " + (MenuSystem.Instance != null ? "True" : "False"));
        }

        void Update()
        {
            ++update;
            MenuSystem menu = MenuSystem.instance;
            string name = menu.GetSelectedLevelName();
            if (name != selected)
            {
                selected = name;
                Debug.Log("MenuRun selected " + name + " texts " + menu.titleText.text + " | " + menu.descriptionText.text +
                          " | note shown " + (menu.noteGroup.activeSelf ? "True" : "False"));
            }
            if (update == ShotUpdate)
                Application.CaptureScreenshot("MenuRun.png");
            if (update == PlayUpdate)
            {
                Debug.Log("MenuRun play " + name);
                menu.PlaySelectedLevel(GameNames.Scenes.Play);
            }
        }
    }

    // The level scene's probe: the level the menu handed over and where the menu waits.
    public class MenuRunLevelProbe : MonoBehaviour
    {
        void Start()
        {
            LevelInfo level = LevelController.CurrentLevel;
            MenuSystem menu = MenuSystem.instance;
            Vector3 at = menu != null ? menu.transform.position : Vector3.zero;
            Debug.Log("MenuRun level " + (level != null ? level.name : "none") + " in " + Application.loadedLevelName + " menu at " +
                      at.x.ToString("F1", CultureInfo.InvariantCulture) + " " + at.y.ToString("F1", CultureInfo.InvariantCulture) + " " +
                      at.z.ToString("F1", CultureInfo.InvariantCulture) + " last played " +
                      PlayerPrefs.GetString(GameNames.Preferences.LastPlayedLevel, ""));
        }
    }
}
