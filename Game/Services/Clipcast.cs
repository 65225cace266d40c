using System.Collections.Generic;
using MirelEngine;

// The gameplay-video service's front. This machine has no capture service: the front records
// what it is asked, reports that it cannot record, and never reports a recording.
public class Clipcast : MonoBehaviour
{
    public delegate void ClipcastHandler();
    public delegate void PathHandler(string path);

    public static bool ShuttingDown;
    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static Clipcast instance;

    public string ClientId = "";
    public string ClientSecret = "";
    public string RedirectUri = "";
#pragma warning disable 0067 // a capture service would raise them
    public event ClipcastHandler Hidden;
    public event ClipcastHandler RecordingStarted;
    public event ClipcastHandler RecordingStopped;
    public event PathHandler ThumbnailReadyAtFilePath;
#pragma warning restore 0067

    // The scene's front, or a new persistent one; none once the program is shutting down.
    public static Clipcast Instance
    {
        get
        {
            if (instance == null)
                instance = (Clipcast)FindObjectOfType(typeof(Clipcast));
            if (instance == null && !ShuttingDown)
                instance = ServiceObject.FindOrCreate<Clipcast>(GameNames.Objects.Clipcast);
            return instance;
        }
    }

    void Awake()
    {
        if (instance == null)
            instance = this;
        if (instance == this)
            DontDestroyOnLoad(gameObject);
        else
            Destroy(gameObject);
    }

    public void Show() { Calls.Add("Show"); }
    public void ShowWithPath(string path) { Calls.Add("ShowWithPath", path); }
    public void StartRecording() { Calls.Add("StartRecording"); }
    public void StopRecording() { Calls.Add("StopRecording"); }
    public void PauseRecording() { Calls.Add("PauseRecording"); }
    public void ResumeRecording() { Calls.Add("ResumeRecording"); }
    public bool IsRecording() { Calls.Add("IsRecording"); return false; }
    public bool IsPaused() { Calls.Add("IsPaused"); return false; }
    public void SnapshotRenderbuffer() { Calls.Add("SnapshotRenderbuffer"); }
    public bool IsSupported() { Calls.Add("IsSupported"); return false; }
    public void PlayLastRecording() { Calls.Add("PlayLastRecording"); }
    public void SetTargetFPS(int fps) { Calls.Add("SetTargetFPS", fps); }
    public void SetMotionFactor(int factor) { Calls.Add("SetMotionFactor", factor); }
    public void SetMaxRecordingMinutesLength(int minutes) { Calls.Add("SetMaxRecordingMinutesLength", minutes); }
    public void SetLowMemoryDevice(bool lowMemory) { Calls.Add("SetLowMemoryDevice", lowMemory); }
    public void SetDisableSingleCoreDevices(bool disable) { Calls.Add("SetDisableSingleCoreDevices", disable); }

    public void SetMetadata(string key, object value)
    {
        if (key == null || value == null)
            return;
        var table = new Dictionary<string, object>();
        table[key] = value;
        SetMetadata(table);
    }

    // An empty table sends nothing.
    public void SetMetadata(Dictionary<string, object> table)
    {
        if (table == null || table.Count == 0)
            return;
        Calls.Add("SetMetadata", table);
    }

    // The capture service's messages, should one arrive.
    public void ClipcastHidden(string ignored) { if (Hidden != null) Hidden(); }
    public void ClipcastRecordingStarted(string ignored) { if (RecordingStarted != null) RecordingStarted(); }
    public void ClipcastRecordingStopped(string ignored) { if (RecordingStopped != null) RecordingStopped(); }
    public void ClipcastThumbnailReadyAtFilePath(string path) { if (ThumbnailReadyAtFilePath != null) ThumbnailReadyAtFilePath(path); }
}
