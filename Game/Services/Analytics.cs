using System.Collections.Generic;
using System.Text;
using MirelEngine;

// The game's analytics events. There is no analytics service on this machine: each event is
// written to the debug log and recorded, and nothing is sent anywhere.
public class Analytics : MonoBehaviour
{
    const string LogPrefix = "Analytics: ";
    const string DefaultEventName = "Event";
    const string LevelStartEvent = "LevelStart";
    const string FixedEventB = "MenuOpened";
    const string FixedEventC = "RecordingReplayed";
    const string FixedEventD = "EventD";
    const string FixedEventE = "EventE";
    const string FixedEventF = "EventF";
    const string DeviceEventA = "DeviceA";
    const string DeviceEventB = "DeviceB";
    const string UploadEvent = "LevelUploaded";
    const string LevelNameKey = "Level";
    const string OsKey = "OS";
    const string DeviceModelKey = "Model";

    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static Analytics instance;

    public string EventName = DefaultEventName;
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

    // Once per run.
    public void StartSession()
    {
        if (SessionStarted)
            return;
        SessionStarted = true;
        Calls.Add("StartSession");
    }

    public void LogEvent(string name)
    {
        Debug.Log(LogPrefix + name);
        Calls.Add("LogEvent", name);
    }

    public void LogEventWithParameters(string name, Dictionary<string, string> table)
    {
        Debug.Log(LogPrefix + name + " " + Describe(Parameters));
        var copy = new Dictionary<string, object>();
        if (table != null)
            foreach (KeyValuePair<string, string> entry in table)
                copy[entry.Key] = entry.Value;
        Calls.Add("LogEventWithParameters", name, copy);
    }

    // The level start, with the level's name.
    public void LogEventWithValue(string value)
    {
        EventName = LevelStartEvent;
        Parameters = new Dictionary<string, string>();
        Parameters[LevelNameKey] = value;
        LogEventWithParameters(EventName, Parameters);
    }

    public void LogTwoParamEventA() { LogDeviceEvent(DeviceEventA); }
    public void LogTwoParamEventB() { LogDeviceEvent(DeviceEventB); }

    void LogDeviceEvent(string name)
    {
        Parameters = new Dictionary<string, string>();
        Parameters[OsKey] = SystemInfo.operatingSystem;
        Parameters[DeviceModelKey] = SystemInfo.deviceModel;
        LogEventWithParameters(name, Parameters);
    }

    public void LogFixedEventB() { LogEvent(FixedEventB); }
    public void LogFixedEventC() { LogEvent(FixedEventC); }
    public void LogFixedEventD() { EventName = FixedEventD; LogEvent(EventName); }
    public void LogFixedEventE() { EventName = FixedEventE; LogEvent(EventName); }
    public void LogFixedEventF() { EventName = FixedEventF; LogEvent(EventName); }
    public void LogFixedEventG() { LogEvent(UploadEvent); }

    // No interstitial service to start here.
    public void InitInterstitials()
    {
        Calls.Add("InitInterstitials");
    }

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
