using MirelEngine;

namespace MirelTests
{
    // The script of the LevelStore scene, run twice on one home. At its first update, with no
    // stored level yet, it creates three levels from the theme 0 template through the online
    // manager, renames the second, deletes the first and quits; on a later run it lists the
    // player's levels the online manager loaded from the store, with their fields, and quits.
    public class LevelStoreDirector : MonoBehaviour
    {
        int frame;

        void Update()
        {
            if (++frame != 1)
                return;
            OnlineManager online = OnlineManager.Instance;
            if (online.myLevels.Count == 0)
            {
                for (int i = 0; i < 3; ++i)
                {
                    online.AddNewLevel("Theme0Template");
                    Log("created " + online.currentLevel.id + " " + online.currentLevel.name);
                }
                LevelInfo first = online.myLevels[0];
                online.currentLevel = online.myLevels[1];
                online.SetCurrentFieldA("Second, renamed");
                Log("renamed " + online.currentLevel.id + " " + online.currentLevel.name);
                online.RemoveLevel(first);
                Log("deleted " + first.id + " current " + online.currentLevel.id);
            }
            else
            {
                Log("listed " + online.myLevels.Count);
                foreach (LevelInfo level in online.myLevels)
                {
                    LevelSubRecord gold = level.FindSubRecord(2);
                    Log("level " + level.id + " | " + level.name + " | " + level.author + " | " + level.source + " | " +
                        level.ownership + " | " + level.rating + " | gold " + gold.first + "/" + gold.second + " | tiles " +
                        level.groundTiles.Count + " | text names " + LevelBuilder.LevelInfoFromText(level.levelText).name);
                }
            }
            Application.Quit();
        }

        static void Log(string text) { Debug.Log("LevelStore " + text); }
    }
}
