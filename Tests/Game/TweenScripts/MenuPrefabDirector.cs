using System.Collections;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The MenuPrefab scene's director. Two levels completed (the second pack opens at four), a
    // stored result for Level02 ("2%1%0%4530%9%": rank 2, bonus met, count goal not, 45.3 s, 9
    // passengers) and Level02 as the level played last: the menu made from its prefab opens on it.
    // Once the menu's own first frame has run, the director shows the pack progress as the menu
    // scene does and logs what the prefab's panels show ("MenuPrefab <part> <value>").
    public class MenuPrefabDirector : MonoBehaviour
    {
        public const string LevelName = "Level02";

        void Awake()
        {
            PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, 3);
            PlayerPrefs.SetInt(GameNames.Preferences.RatingHintSeen, 1);
            PlayerPrefs.SetString(GameNames.Preferences.LastPlayedLevel, LevelName);
            LevelInfo level = new LevelInfo();
            level.name = LevelName;
            LevelResult.Store(level, LevelResult.Parse("2%1%0%4530%9%"));
            Debug.Log("MenuPrefab menu " + (MenuSystem.Instance != null ? "made" : "missing"));
        }

        IEnumerator Start()
        {
            yield return null;
            yield return null;
            MenuSystem menu = MenuSystem.instance;
            Debug.Log("MenuPrefab panels " + Found(menu.medalRow) + " " + Found(menu.recordPanel) + " " + Found(menu.levelHeader) +
                      " " + Found(menu.progressBar));
            menu.progressBar.ShowCompletion();
            Debug.Log("MenuPrefab selected " + menu.GetSelectedLevelName());
            Debug.Log("MenuPrefab record " + menu.recordPanel.titleText.text + " | " + menu.recordPanel.timeText.text + " | " +
                      menu.recordPanel.countTitleText.text + " | " + menu.recordPanel.countText.text);
            Debug.Log("MenuPrefab header " + menu.levelHeader.titleText.text + " category " + menu.selectedLevel.category);
            Debug.Log("MenuPrefab bar " + menu.progressBar.progressText.text + " fraction " +
                      menu.progressBar.GetFraction().ToString(CultureInfo.InvariantCulture));
        }

        static string Found(Object part) { return part != null ? part.GetType().Name : "null"; }
    }
}
