using System.Collections.Generic;
using MirelEngine;

// Recent log lines in the lower left corner of the screen, each fading out after a few seconds.
public class OnScreenLog : MonoBehaviour
{
    public static float defaultDuration = 8.0f;   // seconds
    public static int lineHeight = 20;
    public static int lineWidth = 800;
    public static OnScreenLog Instance;

    const int BoxWidth = 300;
    const int TextIndent = 5;

    public List<OnScreenLogMessage> messages;
    public List<OnScreenLogMessage> expired;

    // The scene keeps its first log; a second one removes itself.
    void Awake()
    {
        if (Instance == null)
            Instance = this;
        else if (Instance != this)
            Destroy(this);
        messages = new List<OnScreenLogMessage>(5);
        expired = new List<OnScreenLogMessage>(5);
    }

    public static void Log(string text) { Log(text, defaultDuration); }

    public static void Log(string text, float seconds)
    {
        Debug.Log(text);
        if (Instance == null)
        {
            Debug.LogWarning("OnScreenLog: no log in the scene; the line goes to the engine log only");
            return;
        }
        Instance.messages.Add(new OnScreenLogMessage(text, seconds));
    }

    void Update()
    {
        if (messages.Count == 0)
            return;
        float step = Time.deltaTime;
        foreach (OnScreenLogMessage message in messages)
        {
            message.timeLeft = (float)((double)message.timeLeft - (double)step);
            if (message.timeLeft < 0f)
                expired.Add(message);
        }
        foreach (OnScreenLogMessage message in expired)
            messages.Remove(message);
        expired.Clear();
    }

    // Line k of n (0 the oldest) on a screen `screenHeight` high: the newest sits on the bottom line.
    public static Rect LineRect(int k, int n, int screenHeight)
    {
        return new Rect(TextIndent, screenHeight - lineHeight * (n - k), lineWidth, lineHeight);
    }

    public static Rect BoxRect(int n, int screenHeight)
    {
        return new Rect(0, screenHeight - lineHeight * n, BoxWidth, lineHeight * n);
    }

    // The GUI colour is left at the last line's.
    void OnGUI()
    {
        int n = messages.Count;
        if (n == 0)
            return;
        int height = Screen.height;
        GUI.Box(BoxRect(n, height), "");
        for (int k = 0; k < n; ++k)
        {
            GUI.color = new Color(1f, 1f, 1f, messages[k].Alpha());
            GUI.Label(LineRect(k, n, height), messages[k].text);
        }
    }
}
