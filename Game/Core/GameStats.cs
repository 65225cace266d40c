using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The player's lifetime statistics in the preferences, with a sliding banner for each newly
// reached one and the pending list the level controller reports.
public class GameStats : MonoBehaviour
{
    public static GameStats Instance;    // the last one woken

    public GameObject banner;
    public TextMesh bannerText;
    public List<AchievementTypes> queue = new List<AchievementTypes>();   // served last in, first out
    public float shownCoordinate = 8.0f;
    public float hiddenCoordinate = 12.0f;
    public bool showing;

    public void RecordStat(AchievementTypes type, int value) { throw Unbuilt.Member("GameStats", "RecordStat"); }
    public void UpdateStat(AchievementTypes type, int value, int mode) { throw Unbuilt.Member("GameStats", "UpdateStat"); }
    public void SetStatText(AchievementTypes type, string text) { throw Unbuilt.Member("GameStats", "SetStatText"); }
    public static void ResetAll() { throw Unbuilt.Member("GameStats", "ResetAll"); }
    public IEnumerator ShowAchievement(AchievementTypes type) { throw Unbuilt.Member("GameStats", "ShowAchievement"); }
    public IEnumerator WaitRealtime(float seconds) { throw Unbuilt.Member("GameStats", "WaitRealtime"); }
}
