using System.Globalization;
using MirelEngine;

// The level clock on screen: minutes, seconds and hundredths. The level controller starts and
// stops it and reads the result; the clock-freeze power-up holds it by moving its start time.
public class LevelTimer : MonoBehaviour
{
    public const string ZeroText = "00:00:00";

    public static LevelTimer Instance;   // the first one that started; never cleared

    public TextMesh display;             // may be null: the clock then only counts
    public string separator = ":";
    public string numberFormat = "00";   // integer format of each of the three numbers
    public bool running;
    public float elapsed;                // seconds
    public float interval = 0.04f;       // seconds between shown updates
    public float lastUpdate;
    public float startTime;              // game time at which the shown time was 0

    bool subscribedToEditor;

    void Start()
    {
        if (Instance == null)
            Instance = this;
        if (running)
            startTime = Time.time;
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    void Update()
    {
        float now = Time.time;
        if (!running)
        {
            lastUpdate = now;
            return;
        }
        if ((double)now - lastUpdate < interval)
            return;
        // A fixed step, not the frame's time: a long frame catches up one step per frame.
        lastUpdate = (float)((double)lastUpdate + interval);
        elapsed = (float)((double)now - startTime);
        Show(Format(elapsed));
    }

    void Show(string text)
    {
        if (display != null)
            display.text = text;
    }

    public void StartTimer(bool reset)
    {
        running = true;
        if (reset)
            startTime = Time.time;
    }

    // Without clear the shown time stands at the moment of the call; moving the start time
    // forward by the time it stood makes StartTimer continue from there.
    public void SetIdle(bool clear)
    {
        running = false;
        if (clear)
        {
            elapsed = 0f;
            Show(ZeroText);
            return;
        }
        elapsed = (float)((double)Time.time - startTime);
        Show(Format(elapsed));
    }

    public int GetHundredths() { return Mathf.FloorToInt((float)((double)elapsed * 100.0)); }

    public float Elapsed() { return elapsed; }

    public void AddToStart(float seconds) { startTime = (float)((double)startTime + seconds); }

    public string Format(float seconds)
    {
        int minutes = Mathf.FloorToInt((float)(seconds / 60.0));
        float afterMinutes = (float)((double)seconds - 60.0 * minutes);
        int wholeSeconds = Mathf.FloorToInt(afterMinutes);
        int hundredths = Mathf.FloorToInt((float)(((double)afterMinutes - wholeSeconds) * 100.0));
        return Number(minutes) + separator + Number(wholeSeconds) + separator + Number(hundredths);
    }

    // The clock is read the same in every culture: digits only, never the player's own.
    string Number(int value)
    {
        return value.ToString(numberFormat ?? "", CultureInfo.InvariantCulture);
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (editing)
            SetIdle(true);
        else
            StartTimer(true);
    }
}
