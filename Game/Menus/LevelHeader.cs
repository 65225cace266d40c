using System.Collections;
using MirelEngine;

// The category header above the selected level's details.
public class LevelHeader : MonoBehaviour
{
    // Without Game Center the fourth and fifth categories are the passenger and bonus goals;
    // with it they are named after its achievement and leaderboard.
    public static string[] NamesA = { "Bronze Challenge", "Silver Challenge", "Gold Challenge", "Passenger Challenge", "Bonus" };
    public static string[] ShortNamesA = { "Bronze", "Silver", "Gold", "Passengers", "Bonus" };
    public static string[] NamesB = { "Bronze Challenge", "Silver Challenge", "Gold Challenge", "Achievement Challenge", "Leaderboard" };
    public static string[] ShortNamesB = { "Bronze", "Silver", "Gold", "Achievement", "Leaderboard" };
    public static string TitlePrefix = "Goal: ";

    public const string SpecialLevelName = GameNames.Levels.SpecialLevel;
    // The reserved tutorial entry, which shows a note instead of goals and medals. No built-in
    // level bears it: the first level, Tutorial01, is played for its medals like the others.
    public const string TutorialLevelId = GameNames.Levels.ReservedTutorial;
    public const string ReservedTitle = "Secret level open";
    public const string ReservedNote = "Earn every medal to open it";
    public const string NoCategoryTitle = "Free play";
    public const string ModeTitle0 = "Built-in levels";
    public const string ModeTitle1 = "My levels";
    public const string ModeTitle2 = "Online levels";
    public const int NoCategoryMaterial = 5;

    public string[] names;
    public string[] shortNames;
    public MedalRow medalRow;
    public string shortName = "";
    public TextMesh countText;
    public TextMesh bestText;
    public Renderer noBestMarker;
    public Material reservedMaterial;
    public Renderer icon;
    public TextMesh titleText;
    public TextMesh messageText;
    public Component group;
    public Material plainMaterial;
    public Material gameCenterMaterial;
    public Material[] modeMaterials;   // three
    public Renderer note;
    public int selectedIndex;
    public int category = -1;          // -1 none
    public int bestValue;
    public int countValue;
    public Vector3 iconScale = new Vector3(20f, 1f, 20f);

    void Awake()
    {
        PickTables();
    }

    void OnEnable()
    {
        // A scene without the notifier's script gets none; the looks then stay as they are.
        GlobalNotifier notifier = GlobalNotifier.Instance;
        if (notifier != null)
            notifier.Notified += Refresh;
    }

    void OnDisable()
    {
        if (GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= Refresh;
    }

    protected virtual bool GameCenterSupported() { return GameCenterSettings.IsSupported(); }

    void PickTables()
    {
        bool supported = GameCenterSupported();
        names = supported ? NamesB : NamesA;
        shortNames = supported ? ShortNamesB : ShortNamesA;
    }

    // After the Game Center switch changed: a title that shows a table entry or a prefixed short
    // name is rewritten from the new table; any other title stays.
    public void Refresh()
    {
        string title = titleText != null ? titleText.text ?? "" : "";
        bool shown = names != null && selectedIndex >= 0 && selectedIndex < names.Length && title == names[selectedIndex];
        bool prefixed = title.StartsWith(TitlePrefix, System.StringComparison.Ordinal) && category != -1 &&
                        !title.EndsWith(SpecialLevelName, System.StringComparison.Ordinal);
        PickTables();
        if (category >= 0 && category < shortNames.Length)
            shortName = shortNames[category];
        if (shown)
            SetTitle(names[selectedIndex]);
        else if (prefixed)
            SetTitle(TitlePrefix + shortName);
        Renderer own = renderer;
        if (own == null)
            return;
        bool supported = GameCenterSupported();
        if (own.sharedMaterial == plainMaterial && supported)
            own.sharedMaterial = gameCenterMaterial;
        else if (own.sharedMaterial == gameCenterMaterial && !supported)
            own.sharedMaterial = plainMaterial;
    }

    public void ShowMode(int mode)
    {
        Hide();
        bool known = mode >= 0 && mode <= 2;
        SetIcon(true, known && modeMaterials != null && mode < modeMaterials.Length ? modeMaterials[mode] : null);
        SetTitle(mode == 0 ? ModeTitle0 : mode == 1 ? ModeTitle1 : mode == 2 ? ModeTitle2 : "");
    }

    public void ShowForLevel(string levelId)
    {
        selectedIndex = NoCategoryMaterial;
        if (medalRow != null)
            medalRow.HidePointer();
        MenuSystem menu = MenuSystem.instance;
        LevelInfo level = menu != null ? menu.selectedLevel : null;
        category = level != null ? level.category : -1;
        bestValue = countValue = 0;
        shortName = shortNames[0];
        if (category != -1)
        {
            // A level from outside may name a category the header has no name for.
            if (category < 0 || category >= shortNames.Length)
            {
                Debug.LogWarning("LevelHeader: level '" + levelId + "' has the unknown category " + category + "; shown without one");
                category = -1;
            }
            else
            {
                LevelSubRecord record = level.FindSubRecord(category);
                countValue = record != null ? record.first : 0;
                bestValue = record != null ? record.second : int.MaxValue;
                shortName = shortNames[category];
            }
        }

        if (levelId == SpecialLevelName)
        {
            SetIcon(true, reservedMaterial);
            SetGroupVisible(false);
            SetCounters(false);
            SetEnabled(noBestMarker, false);
            if (PlayerPrefs.GetInt(GameNames.Preferences.AllUnlocked, 0) == 1)
            {
                SetEnabled(note, false);
                SetTitle(ReservedTitle);
            }
            else
            {
                SetEnabled(note, true);
                TextMesh noteMesh = note != null ? (TextMesh)note.GetComponent(typeof(TextMesh)) : null;
                if (noteMesh != null)
                    noteMesh.text = ReservedNote;
                SetTitle(TitlePrefix + SpecialLevelName);
            }
            return;
        }
        if ((menu != null && menu.IsOnPageB()) || levelId == TutorialLevelId)
        {
            SetGroupVisible(false);
            SetEnabled(icon, false);
            SetCounters(false);
            SetEnabled(noBestMarker, false);
            SetTitle("");
            return;
        }
        SetEnabled(icon, true);
        SetEnabled(note, false);
        if (category == -1)
        {
            SetIcon(true, CategoryMaterial(menu, NoCategoryMaterial));
            SetTitle(NoCategoryTitle);
            SetGroupVisible(false);
            SetCounters(false);
            return;
        }
        SetGroupVisible(true);
        SetCounters(true);
        if (countText != null)
            countText.text = InvariantText.Format(countValue);
        ShowBest(bestValue);
        SetIcon(true, CategoryMaterial(menu, category));
        SetTitle(TitlePrefix + shortName);
        if (titleText != null)
            titleText.transform.localScale = shortName == shortNames[4] ? new Vector3(0.8f, 0.8f, 0.8f) : Vector3.one;
    }

    public void SelectCategory(int index, LevelInfo level)
    {
        if (names == null || index < 0 || index >= names.Length)
        {
            Debug.LogWarning("LevelHeader: no category " + index);
            return;
        }
        MenuSystem menu = MenuSystem.instance;
        SetGroupVisible(true);
        SetIcon(true, CategoryMaterial(menu, index));
        SetTitle(names[index]);
        LevelSubRecord record = level != null ? level.FindSubRecord(index) : null;
        if (titleText != null)
            titleText.transform.localScale = Vector3.one;
        ShowBest(record != null ? record.second : int.MaxValue);
        SetEnabled(countText, true);
        if (countText != null)
            countText.text = InvariantText.Format(record != null ? record.first : 0);
        if (index == selectedIndex)
            return;
        if (icon != null)
        {
            TweenEngine.StopAll(icon.gameObject);
            icon.transform.localScale = iconScale;
            TweenEngine.StartPresetTween(icon.gameObject, TweenEngine.MakeArgs("x", 15f, "z", 15f, "time", 0.5f));
            if (menu != null)
                StartCoroutine(menu.SetScaleAfter(icon.transform, 1f, new Vector3(20f, 1f, 20f)));
        }
        selectedIndex = index;
        if (medalRow != null)
            medalRow.PointAt(index);
    }

    public void Hide()
    {
        SetEnabled(icon, false);
        SetEnabled(noBestMarker, false);
        SetTitle("");
        SetEnabled(note, false);
        SetGroupVisible(false);
    }

    public void SetGroupVisible(bool on)
    {
        if (group == null)
            return;
        foreach (Renderer part in group.GetComponentsInChildren<Renderer>())
            part.enabled = on;
    }

    public IEnumerator ShowForLevelAfter(float delay, string levelId)
    {
        yield return new WaitForSeconds(delay);
        ShowForLevel(levelId);
    }

    public IEnumerator FlashMessage(string text, float delay, bool fadeOut, float hold, float fadeTime)
    {
        yield return new WaitForSeconds(delay);
        if (messageText == null)
            yield break;
        Renderer line = messageText.renderer;
        if (line != null)
            line.enabled = true;
        messageText.text = text;
        SetAlpha(line, 1f);
        if (!fadeOut)
            yield break;
        yield return new WaitForSeconds(hold);
        TweenEngine.StartFadeToTweenWith(messageText.gameObject, 0f, fadeTime);
        yield return new WaitForSeconds(fadeTime);
        // The fade may still owe its last step, which would write alpha 0 over the reset below.
        TweenEngine.StopAll(messageText.gameObject);
        if (line != null)
        {
            line.enabled = false;
            SetAlpha(line, 1f);
        }
    }

    static void SetAlpha(Renderer line, float alpha)
    {
        if (line == null || line.material == null)
            return;
        Color color = line.material.color;
        color.a = alpha;
        line.material.color = color;
    }

    void ShowBest(int value)
    {
        bool missing = value == int.MaxValue;
        SetEnabled(noBestMarker, missing);
        SetEnabled(bestText, !missing);
        if (!missing && bestText != null)
            bestText.text = InvariantText.Format(value);
    }

    void SetCounters(bool on)
    {
        SetEnabled(countText, on);
        SetEnabled(bestText, on);
    }

    void SetIcon(bool on, Material look)
    {
        if (icon == null)
            return;
        icon.enabled = on;
        icon.sharedMaterial = look;
    }

    void SetTitle(string text)
    {
        if (titleText != null)
            titleText.text = text;
    }

    static Material CategoryMaterial(MenuSystem menu, int index)
    {
        if (menu == null || menu.categoryMaterials == null || index < 0 || index >= menu.categoryMaterials.Length)
            return null;
        return menu.categoryMaterials[index];
    }

    static void SetEnabled(Component part, bool on)
    {
        if (part == null)
            return;
        Renderer r = part as Renderer ?? part.renderer;
        if (r != null)
            r.enabled = on;
    }
}
