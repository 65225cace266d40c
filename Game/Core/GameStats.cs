using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The player's lifetime statistics in the preferences, with a sliding banner for each newly
// reached one and the pending list the level controller reports.
public class GameStats : MonoBehaviour
{
    public static GameStats Instance;    // the last one woken

    // The achievements reached since the last report, under the two pending-text keys the level
    // controller reads and clears: '%' before each name, and before each value in the same order.
    const char kSeparator = '%';

    public GameObject banner;
    public TextMesh bannerText;
    public List<AchievementTypes> queue = new List<AchievementTypes>();   // served last in, first out
    public float shownCoordinate = 8.0f;
    public float hiddenCoordinate = 12.0f;
    public bool showing;

    static readonly string[] s_GameCenterTitles =
    {
        null,
        "Achievement: 10 passengers delivered",
        "Achievement: 50 passengers delivered",
        "Achievement: 200 passengers delivered",
        "Achievement: full flip",
        "Achievement: long wheelie",
        "Achievement: last one lost",
        "Achievement: back on board",
        "Achievement: full load delivered",
        "Achievement: 50 levels",
        "Achievement: 100 levels",
        "Achievement: the special level",
        "Achievement: level builder",
        "Achievement: online player",
    };

    static readonly string[] s_PlainTitles =
    {
        null,
        "10 passengers delivered!",
        "50 passengers delivered!",
        "200 passengers delivered!",
        "Full flip!",
        "Long wheelie!",
        "Last one lost!",
        "Back on board!",
        "Full load delivered!",
        "50 levels!",
        "100 levels!",
        "The special level!",
        "Level builder!",
        "Online player!",
    };

    void Awake()
    {
        Instance = this;
    }

    void Start()
    {
        banner = gameObject;
        if (DeviceInfo.GetDeviceType() == 1)
            shownCoordinate = 7.5f;
        if (DeviceInfo.GetDeviceType() == 4 || DeviceInfo.GetDeviceType() == 7 || DeviceInfo.Is16By9())
            shownCoordinate = 7.3f;
        if (GameUtil.IsEditorScene())
        {
            Vector3 position = banner.transform.position;
            position.x = 105f;
            banner.transform.position = position;
        }
    }

    void Update()
    {
        if (queue.Count > 0 && !showing)
        {
            AchievementTypes next = queue[queue.Count - 1];
            queue.RemoveAt(queue.Count - 1);
            StartCoroutine("ShowAchievement", next);
        }
    }

    // Only the editor's own achievements count in the level-editor scene.
    static bool Gated(AchievementTypes type)
    {
        return GameUtil.IsEditorScene() && type != AchievementTypes.EditorUsed && type != AchievementTypes.OnlineUsed;
    }

    static string Key(AchievementTypes type) { return type.ToString(); }

    public void RecordStat(AchievementTypes type, int value)
    {
        if (Gated(type))
            return;
        Record(type, value);
    }

    public void UpdateStat(AchievementTypes type, int value, int mode)
    {
        if (Gated(type))
            return;
        switch (mode)
        {
            case 0:
                PlayerPrefs.SetInt(Key(type), PlayerPrefs.GetInt(Key(type), 0) + value);
                CheckMilestones(type, PlayerPrefs.GetInt(Key(type), 0));
                break;
            case 1:
                PlayerPrefs.SetInt(Key(type), PlayerPrefs.GetInt(Key(type), 0) - value);
                CheckMilestones(type, PlayerPrefs.GetInt(Key(type), 0));
                break;
            case 2:
                Record(type, value);
                break;
            default:
                Debug.Log("GameStats: unknown update mode " + InvariantText.Format(mode));
                break;
        }
    }

    public void SetStatText(AchievementTypes type, string text)
    {
        if (Gated(type))
            return;
        PlayerPrefs.SetString(Key(type), text);
        Announce(type);
    }

    public static void ResetAll()
    {
        for (int value = 0; value <= (int)AchievementTypes.OnlineUsed; ++value)
            PlayerPrefs.SetInt(Key((AchievementTypes)value), 0);
    }

    void Record(AchievementTypes type, int value)
    {
        if (value <= PlayerPrefs.GetInt(Key(type), 0))
            return;
        PlayerPrefs.SetInt(Key(type), value);
        string names = PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, "");
        if (System.Array.IndexOf(names.Split(kSeparator), type.ToString()) < 0)
        {
            PlayerPrefs.SetString(GameNames.Preferences.PendingTextA, names + kSeparator + type.ToString());
            PlayerPrefs.SetString(GameNames.Preferences.PendingTextB, PlayerPrefs.GetString(GameNames.Preferences.PendingTextB, "") + kSeparator + InvariantText.Format(value));
        }
        Announce(type);
    }

    void Announce(AchievementTypes type)
    {
        if (showing)
        {
            if (!queue.Contains(type))
                queue.Add(type);
        }
        else
            StartCoroutine("ShowAchievement", type);
    }

    // The passenger counter's milestones; other types have none.
    void CheckMilestones(AchievementTypes type, int stored)
    {
        if (type != AchievementTypes.PassengersDelivered)
        {
            Debug.Log("GameStats: no milestones for " + type.ToString());
            return;
        }
        if (stored == 10)
            RecordStat(AchievementTypes.Delivered10, 1);
        else if (stored == 50)
            RecordStat(AchievementTypes.Delivered50, 1);
        else if (stored == 200)
            RecordStat(AchievementTypes.Delivered200, 1);
    }

    public IEnumerator ShowAchievement(AchievementTypes type)
    {
        int index = (int)type;
        if (index >= 1 && index < s_PlainTitles.Length && bannerText != null)
            bannerText.text = GameCenterSettings.IsSupported() ? s_GameCenterTitles[index] : s_PlainTitles[index];
        showing = true;
        TweenEngine.StartTransformTweenA(banner, TweenEngine.MakeArgs("y", shownCoordinate, "time", 0.8f, "userealtime", true));
        yield return StartCoroutine(GameUtil.WaitRealtime(3.0f));
        TweenEngine.StartTransformTweenA(banner, TweenEngine.MakeArgs("y", hiddenCoordinate, "time", 0.8f, "userealtime", true));
        yield return StartCoroutine(GameUtil.WaitRealtime(0.9f));
        showing = false;
    }

    public IEnumerator WaitRealtime(float seconds)
    {
        float start = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - start < seconds)
            yield return null;
    }
}
