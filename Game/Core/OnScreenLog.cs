using System.Collections.Generic;
using MirelEngine;

// Recent log lines in the lower left corner of the screen, each fading out after a few seconds.
public class OnScreenLog : MonoBehaviour
{
    public static float defaultDuration = 8.0f;   // seconds
    public static int lineHeight = 20;
    public static int lineWidth = 800;
    public static OnScreenLog Instance;

    public List<OnScreenLogMessage> messages;
    public List<OnScreenLogMessage> expired;

    public static void Log(string text) { throw Unbuilt.Member("OnScreenLog", "Log"); }
    public static void Log(string text, float seconds) { throw Unbuilt.Member("OnScreenLog", "Log"); }
}
