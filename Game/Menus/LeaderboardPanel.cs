using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

// A page of leaderboard rows (a name and a time each) sliding over the menu. The leaderboard
// service fetches the scores and drives ShowScores and the slides; the panel only presents. One
// panel hangs under the menu system; a second destroys itself.
public class LeaderboardPanel : MonoBehaviour
{
    public const int RowCount = 10;
    public const string HeaderFormat = "{0} - {1}";
    public const string NoScoresText = "No scores yet";
    public const string TimeFieldFormat = "00";
    public const string TimeSeparator = ":";
    public const float BackgroundAlpha = 0.7f;

    public static LeaderboardPanel Instance;
    public static Action<TextMesh> clearName;   // cached cell clearers
    public static Action<TextMesh> clearTime;

    public GameObject nextButton;
    public GameObject previousButton;
    public List<TextMesh> nameTexts;             // at least RowCount
    public List<TextMesh> timeTexts;             // at least RowCount
    public TextMesh headerText;
    public GameObject background;                // the dimming quad; its renderer is off at rest
    public Vector3 shownPosition;                // local
    public Vector3 restPosition;                 // local
    public float slideTime;                      // seconds of the slide and the fade
    public Animation refreshAnimation;           // played by RefreshRoutine, when there is one
    public bool Shown;                           // slid in, and not slid out since

    void Awake()
    {
        if (Instance != null && Instance != this)
        {
            Debug.Log("LeaderboardPanel: a panel already exists; this copy removes itself", Instance);
            Destroy(gameObject);
            return;
        }
        Instance = this;
        MenuSystem menu = FindMenu();
        if (menu != null)
            transform.parent = menu.transform;
        else
            Debug.LogError("LeaderboardPanel.Awake: no menu system to hang under; the panel stays where it is");
        transform.localPosition = restPosition;
        transform.localRotation = Quaternion.identity;
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    // first and second go into the header; entries holds (name, time) pairs, the time as decimal
    // text of hundredths of a second.
    public void ShowScores(int first, int second, List<string> entries)
    {
        if (headerText != null)
            headerText.text = string.Format(CultureInfo.InvariantCulture, HeaderFormat, first, second);
        ClearCells();

        int count = entries != null ? entries.Count : 0;
        if (!HasAnyEntry(entries))
        {
            SetCell(nameTexts, 0, NoScoresText);
            SetNextVisible(false);
        }
        else
        {
            int rows = Math.Min(RowCount, Math.Min(CellCount(nameTexts), CellCount(timeTexts)));
            if (rows < RowCount)
                Debug.LogError("LeaderboardPanel.ShowScores: only " + rows + " row cells; the page is cut short");
            for (int i = 0, row = 0; i < count && row < rows; i += 2, ++row)
            {
                string name = entries[i];
                if (string.IsNullOrEmpty(name))
                {
                    Debug.Log("LeaderboardPanel.ShowScores: entry " + i + " has no name; the rows end here");
                    break;
                }
                if (i + 1 >= count)
                {
                    Debug.Log("LeaderboardPanel.ShowScores: '" + name + "' has no time; the rows end here");
                    break;
                }
                // The service's text: a time that is no finite number ends the page instead of
                // showing nonsense in it.
                float time;
                if (!InvariantText.TryParseFloat(entries[i + 1], out time) || float.IsNaN(time) || float.IsInfinity(time))
                {
                    Debug.LogError("LeaderboardPanel.ShowScores: time '" + entries[i + 1] + "' of '" + name +
                                   "' is not a number; the rows end here");
                    break;
                }
                string shown = FormatTime(time);
                nameTexts[row].text = name;
                timeTexts[row].text = shown;
                Debug.Log("LeaderboardPanel: time " + shown);
                Debug.Log("LeaderboardPanel: row " + row + " '" + nameTexts[row].text + "'");
            }
            SetNextVisible(count > 2 * RowCount);
        }
        SetPreviousVisible(first != 0);
    }

    // A page of lines as the leaderboard service splits them: (name, time) pairs.
    public void Display(int first, int second, string[] lines)
    {
        ShowScores(first, second, lines != null ? new List<string>(lines) : new List<string>());
    }

    // Marks the panel shown at once (a second page that arrives mid-slide must not slide it in
    // again), then slides it in.
    public IEnumerator ShowRoutine()
    {
        Shown = true;
        return SlideIn();
    }

    // Replays the refresh animation and waits for its end; nothing to wait for without one.
    public IEnumerator RefreshRoutine()
    {
        if (refreshAnimation == null)
            yield break;
        refreshAnimation.Rewind();
        refreshAnimation.Play();
        float start = Time.realtimeSinceStartup;
        // The clip's own length bounds the wait: a clip that never reports its end cannot hold it.
        float length = refreshAnimation.clip != null ? refreshAnimation.clip.length : 0f;
        while (refreshAnimation.isPlaying && Time.realtimeSinceStartup - start < length)
            yield return null;
    }

    // Minutes, seconds and hundredths of a time in hundredths of a second.
    public static string FormatTime(float hundredths)
    {
        int minutes = (int)Mathf.Floor(hundredths / 6000f);
        int seconds = (int)Mathf.Floor((hundredths - minutes * 6000f) / 100f);
        int rest = (int)Mathf.Floor(hundredths - minutes * 6000f - seconds * 100f);
        return Field(minutes) + TimeSeparator + Field(seconds) + TimeSeparator + Field(rest);
    }

    public void SetNextVisible(bool visible)
    {
        if (nextButton != null)
            nextButton.SetActive(visible);
    }

    public void SetPreviousVisible(bool visible)
    {
        if (previousButton != null)
            previousButton.SetActive(visible);
    }

    // Callers pair it with SlideOut: the list behind takes no drags while the panel is shown.
    // Taps wait only for the slide: once the panel stands, its paging buttons and the view's own
    // must answer, or the player could neither page nor leave.
    public IEnumerator SlideIn()
    {
        TweenEngine.StartTransformTweenA(gameObject, SlideArgs(shownPosition));
        FadeBackground(BackgroundAlpha, true);
        TapInput gate = TapInput.Current;
        if (gate != null)
            gate.SetAllowC(false);
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetInputEnabled(false);
        SetMenuCollidersTrigger(false);
        // Menu slides run in real time: the menu may sit at time scale 0.
        float start = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - start < slideTime)
            yield return null;
        if (gate != null)
            gate.SetAllowC(true);
        Debug.Log("LeaderboardPanel: shown; taps answer again");
    }

    public IEnumerator SlideOut()
    {
        Shown = false;
        // No tap lands on the panel while it leaves.
        if (TapInput.Current != null)
            TapInput.Current.SetAllowC(false);
        TweenEngine.StartTransformTweenA(gameObject, SlideArgs(restPosition));
        FadeBackground(0f, false);
        float start = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - start < slideTime)
            yield return null;
        if (TapInput.Current != null)
            TapInput.Current.SetAllowC(true);
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetInputEnabled(true);
        SetMenuCollidersTrigger(true);
        Renderer quad = BackgroundRenderer();
        if (quad != null)
            quad.enabled = false;
    }

    // The menu's colliders outside this panel become triggers (on false) or solid again (on
    // true), so that nothing behind the panel takes a tap while it is shown.
    public void SetMenuCollidersTrigger(bool on)
    {
        MenuSystem menu = FindMenu();
        if (menu == null)
        {
            Debug.LogError("LeaderboardPanel.SetMenuCollidersTrigger: no menu system");
            return;
        }
        Transform own = transform;
        foreach (Collider collider in menu.GetComponentsInChildren<Collider>(true))
        {
            // Everything below the panel keeps working, also its nested paging buttons.
            if (collider.transform == own || collider.transform.IsChildOf(own))
                continue;
            collider.isTrigger = !on;
        }
    }

    // The menu the panel belongs to. The panel is part of the menu's prefab, so a missing menu is
    // not made from that prefab here: that would bring a second panel along.
    static MenuSystem FindMenu()
    {
        return MenuSystem.instance != null ? MenuSystem.instance : (MenuSystem)FindObjectOfType(typeof(MenuSystem));
    }

    Hashtable SlideArgs(Vector3 target)
    {
        return TweenEngine.MakeArgs("position", target, "time", slideTime, "islocal", true, "userealtime", true);
    }

    void FadeBackground(float alpha, bool switchOn)
    {
        Renderer quad = BackgroundRenderer();
        if (quad == null)
            return;
        if (switchOn)
            quad.enabled = true;
        TweenEngine.StartFadeToTween(background, TweenEngine.MakeArgs("alpha", alpha, "time", slideTime, "userealtime", true));
    }

    Renderer BackgroundRenderer()
    {
        return background != null ? background.renderer : null;
    }

    void ClearCells()
    {
        if (clearName == null)
            clearName = cell => { if (cell != null) cell.text = ""; };
        if (clearTime == null)
            clearTime = cell => { if (cell != null) cell.text = ""; };
        if (nameTexts != null)
            nameTexts.ForEach(clearName);
        if (timeTexts != null)
            timeTexts.ForEach(clearTime);
    }

    static bool HasAnyEntry(List<string> entries)
    {
        if (entries == null)
            return false;
        foreach (string entry in entries)
            if (!string.IsNullOrEmpty(entry))
                return true;
        return false;
    }

    static int CellCount(List<TextMesh> cells)
    {
        if (cells == null)
            return 0;
        int count = 0;
        while (count < cells.Count && cells[count] != null)
            ++count;
        return count;
    }

    static void SetCell(List<TextMesh> cells, int index, string text)
    {
        if (cells != null && index < cells.Count && cells[index] != null)
            cells[index].text = text;
    }

    static string Field(int value)
    {
        return value.ToString(TimeFieldFormat, CultureInfo.InvariantCulture);
    }
}
