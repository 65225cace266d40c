using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The MenuPanels scene's director: once the menu's own first frame has opened its page (which
    // shows no level: the pack list is not among this scene's resources), it builds page A (packs unlocked at 0
    // and 4 completed levels, the next at 12), stores a result for the selected level and shows
    // that level on the menu's panels as a selection does. Then it logs what the panels show
    // ("MenuPanels <part> <value>"), which the test reads beside the picture.
    public class MenuPanelsDirector : MonoBehaviour
    {
        public const string LevelName = "Panel Level";

        IEnumerator Start()
        {
            yield return null;
            yield return null;
            MenuSystem menu = (MenuSystem)GetComponent(typeof(MenuSystem));
            MenuSystem.instance = menu;
            MenuSystem.BuiltInPacks = new List<Bucket> { Pack("First", 0, false), Pack("Second", 4, false), Pack("Third", 12, true) };
            menu.currentPage = MenuSystem.BuiltInPacks;
            PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, 8);
            PlayerPrefs.SetInt(GameNames.Preferences.RatingHintSeen, 1);

            LevelInfo level = new LevelInfo();
            level.name = LevelName;
            level.rating = "3.5";
            level.category = 1;
            level.SetSubRecords(new List<LevelSubRecord> { new LevelSubRecord(1, 6, 40) });
            LevelResult.Store(level, LevelResult.Parse("2%1%0%4530%9%"));
            menu.selectedLevel = level;

            LevelResult result = LevelResult.ReadStored(level);
            menu.recordPanel.ShowRecord(result.time, result.count);
            menu.recordPanel.ShowRating(level);
            menu.medalRow.ShowMedals(result);
            menu.medalRow.Refresh();
            menu.levelHeader.ShowForLevel(level.name);
            menu.progressBar.ShowCompletion();

            Debug.Log("MenuPanels time " + menu.recordPanel.timeText.text + " count " + menu.recordPanel.countText.text);
            Debug.Log("MenuPanels units " + X(menu.recordPanel.timeUnit) + " " + X(menu.recordPanel.countUnit) + " after " +
                      Edge(menu.recordPanel.timeText) + " " + Edge(menu.recordPanel.countText));
            Debug.Log("MenuPanels header " + menu.levelHeader.titleText.text + " | " + menu.levelHeader.countText.text + " | " +
                      menu.levelHeader.bestText.text);
            Debug.Log("MenuPanels bar " + menu.progressBar.progressText.text + " fraction " +
                      menu.progressBar.GetFraction().ToString(CultureInfo.InvariantCulture));
        }

        static Bucket Pack(string name, int threshold, bool locked)
        {
            Bucket pack = new Bucket();
            pack.name = name;
            pack.threshold = threshold;
            pack.locked = locked;
            pack.levels = new List<LevelInfo>();
            return pack;
        }

        static string X(Transform unit) { return unit.localPosition.x.ToString("F3", CultureInfo.InvariantCulture); }

        // A number's right edge in its parent, from its own bounds: what its unit must sit 0.13 behind.
        static string Edge(TextMesh number)
        {
            return (number.transform.localPosition.x + number.renderer.bounds.size.x).ToString("F3", CultureInfo.InvariantCulture);
        }
    }
}
