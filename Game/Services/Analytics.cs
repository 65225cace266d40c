using System.Collections.Generic;
using System.Text;
using MirelEngine;
using Events = GameNames.AnalyticsEvents;

// The game's analytics: one session of the analytics service a run, begun with the session key of
// the device's class, and the game's named events, with or without a table of text parameters.
// The events carry the game's own vocabulary, the level name, the OS and the device model only.
public class Analytics : MonoBehaviour
{
    const string LogPrefix = "Analytics: ";
    const string ParametersSeparator = " ";
    // The session keys' names in the player's services.json; the values are never logged.
    public const string SettingsService = "Statwise";
    public const string SettingsKeyIPad = "KeyIPad";
    public const string SettingsKeyOther = "KeyOther";
    public const string SettingsInterstitialService = "AdBurst";

    const int IPadType = 3;
    const int AndroidType = 6;

    static Analytics instance;
    // For the whole run, whatever becomes of the component: a scene loaded again brings a duplicate
    // whose Start runs before its deferred destruction, and a component made anew after the first
    // was destroyed starts with its own flag cleared.
    static bool s_RunSessionStarted;

    public string EventName = Events.Default;
    public Dictionary<string, string> Parameters;   // none until the first event with parameters
    public bool SessionStarted;
    public bool InterstitialsReady;

    public static Analytics Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<Analytics>(GameNames.Objects.Analytics);
            return instance;
        }
    }

    void Awake()
    {
        if (instance != null && instance != this)
        {
            Destroy(gameObject);
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject);
    }

    void Start()
    {
        StartSession();
    }

    // A run that began without a session (a scene without the component) begins it here.
    void OnLevelWasLoaded(int level)
    {
        StartSession();
    }

    // Once per run; not in the editor. Android devices start no session but still switch the
    // session reports on.
    public void StartSession()
    {
        if (s_RunSessionStarted)
            SessionStarted = true;
        if (SessionStarted || Application.isEditor)
            return;
        int type = DeviceInfo.GetDeviceType();
        if (type == IPadType)
        {
            Debug.Log(LogPrefix + "starting the session for an iPad");
            StatwiseBinding.startSession(ServiceSettings.Get(SettingsService, SettingsKeyIPad));
        }
        else if (type != AndroidType)
        {
            Debug.Log(LogPrefix + "starting the session for device type " + type);
            StatwiseBinding.startSession(ServiceSettings.Get(SettingsService, SettingsKeyOther));
        }
        StatwiseBinding.setSessionReportsOnCloseEnabled(true);
        StatwiseBinding.setSessionReportsOnPauseEnabled(true);
        SessionStarted = true;
        s_RunSessionStarted = true;
    }

    public void LogEvent(string name)
    {
        Debug.Log(LogPrefix + name);
        StatwiseBinding.logEvent(name, false);
    }

    public void LogEventWithParameters(string name, Dictionary<string, string> table)
    {
        Debug.Log(LogPrefix + name + ParametersSeparator + Describe(Parameters));
        StatwiseBinding.logEventWithParameters(name, table, false);
    }

    // The level start, with the level's name.
    public void LogEventWithValue(string value)
    {
        EventName = Events.LevelStart;
        Parameters = new Dictionary<string, string>();
        Parameters[Events.LevelNameKey] = value;
        LogEventWithParameters(EventName, Parameters);
    }

    public void LogTwoParamEventA() { LogDeviceEvent(Events.RecordingOff); }
    public void LogTwoParamEventB() { LogDeviceEvent(Events.RecordingOn); }

    void LogDeviceEvent(string name)
    {
        Parameters = new Dictionary<string, string>();
        Parameters[Events.OsKey] = SystemInfo.operatingSystem;
        Parameters[Events.DeviceModelKey] = SystemInfo.deviceModel;
        LogEventWithParameters(name, Parameters);
    }

    public void LogFixedEventB() { LogEvent(Events.LevelCreated); }
    public void LogFixedEventC() { LogEvent(Events.RecordingReplayed); }
    public void LogFixedEventD() { EventName = Events.MyLevelsShown; LogEvent(EventName); }
    public void LogFixedEventE() { EventName = Events.OnlineLevelsShown; LogEvent(EventName); }
    public void LogFixedEventF() { EventName = Events.TutorialShown; LogEvent(EventName); }
    public void LogFixedEventG() { LogEvent(Events.LevelUploaded); }

    // The interstitial service from here: every device that is not an iPad counts as an iPhone.
    // The game sets the service up through InterstitialController instead.
    public void InitInterstitials()
    {
        if (InterstitialsReady || Application.isEditor)
            return;
        bool pad = DeviceInfo.GetDeviceType() == IPadType;
        Debug.Log(LogPrefix + "setting up interstitials for " + (pad ? "an iPad" : "an iPhone"));
        InterstitialController.InitInterstitialService(pad);
    }

    // The debug line's form of a table: "{key=value, ...}", "{}" for none.
    static string Describe(Dictionary<string, string> table)
    {
        if (table == null)
            return "{}";
        var text = new StringBuilder("{");
        foreach (KeyValuePair<string, string> entry in table)
            text.Append(text.Length == 1 ? "" : ", ").Append(entry.Key).Append('=').Append(entry.Value);
        return text.Append('}').ToString();
    }
}
