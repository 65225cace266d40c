using MirelEngine;

// The level clock on screen: minutes, seconds and hundredths.
public class LevelTimer : MonoBehaviour
{
    public static LevelTimer Instance;

    public TextMesh display;
    public string separator;
    public string numberFormat;
    public bool running;
    public float elapsed;           // seconds
    public float interval = 0.04f;
    public float lastUpdate;
    public float startTime;

    public void StartTimer(bool reset) { throw Unbuilt.Member("LevelTimer", "StartTimer"); }
    public void SetIdle(bool clear) { throw Unbuilt.Member("LevelTimer", "SetIdle"); }
    public int GetHundredths() { throw Unbuilt.Member("LevelTimer", "GetHundredths"); }
    public float Elapsed() { throw Unbuilt.Member("LevelTimer", "Elapsed"); }
    public void AddToStart(float seconds) { throw Unbuilt.Member("LevelTimer", "AddToStart"); }
    public string Format(float seconds) { throw Unbuilt.Member("LevelTimer", "Format"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("LevelTimer", "OnPlayModeChanged"); }
}
