using MirelEngine;

// The run's verbose level (MIREL_VERBOSE set to anything but "0" or empty): what only someone
// following a run closely wants to read, such as which credentials are missing, the
// cross-promotion service's traffic and each screen the game shows. Dropped otherwise.
public static class VerboseLog
{
    public static readonly bool Enabled = IsOn(System.Environment.GetEnvironmentVariable("MIREL_VERBOSE"));

    static bool IsOn(string setting)
    {
        return !string.IsNullOrEmpty(setting) && setting != "0";
    }

    public static void Write(string text)
    {
        if (Enabled)
            Debug.Log(text);
    }
}
