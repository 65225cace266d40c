using System.Collections.Generic;
using MirelEngine;

// The game's front for gameplay video: passes requests to the capture service only while the
// player's recording option is on, and drops those that make no sense in its own view of the
// recording (none running, none to play back) with a log line.
public class VideoRecorder : MonoBehaviour
{
    public static bool RecordingActive;      // started and not yet stopped through this class
    public static bool RecordingAvailable;   // stopped through this class: can be played back
    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static VideoRecorder instance;

    public static VideoRecorder Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<VideoRecorder>(GameNames.Objects.VideoRecorder);
            return instance;
        }
    }

    void Awake()
    {
        instance = this;
        DontDestroyOnLoad(gameObject);
    }

    static bool OptionOn()
    {
        if (PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, 0) == 1)
            return true;
        Debug.Log("VideoRecorder: gameplay recording is switched off");
        return false;
    }

    public void StartRecording()
    {
        Calls.Add("StartRecording");
        if (!OptionOn())
            return;
        if (RecordingActive)
        {
            Debug.LogWarning("VideoRecorder.StartRecording: a recording is already running");
            return;
        }
        Clipcast.Instance.StartRecording();
        RecordingActive = true;
        RecordingAvailable = false;
        Debug.Log("VideoRecorder: recording started");
    }

    public void PauseRecording()
    {
        Calls.Add("PauseRecording");
        if (OptionOn() && RecordingActive && !Clipcast.Instance.IsPaused())
            Clipcast.Instance.PauseRecording();
    }

    public void ResumeRecording()
    {
        Calls.Add("ResumeRecording");
        if (OptionOn() && RecordingActive && Clipcast.Instance.IsPaused())
            Clipcast.Instance.ResumeRecording();
    }

    public void StopRecording()
    {
        Calls.Add("StopRecording");
        if (!OptionOn())
            return;
        if (!RecordingActive)
        {
            Debug.LogWarning("VideoRecorder.StopRecording: no recording is running");
            return;
        }
        Clipcast.Instance.StopRecording();
        RecordingActive = false;
        RecordingAvailable = true;
        Debug.Log("VideoRecorder: recording stopped");
    }

    public void PlayLastRecording()
    {
        Calls.Add("PlayLastRecording");
        if (!OptionOn())
            return;
        if (!RecordingAvailable)
        {
            Debug.LogWarning("VideoRecorder.PlayLastRecording: there is no recording to play");
            return;
        }
        Clipcast.Instance.PlayLastRecording();
    }

    public void SetMetadata(Dictionary<string, object> metadata)
    {
        Calls.Add("SetMetadata", metadata);
        if (OptionOn())
            Clipcast.Instance.SetMetadata(metadata);
    }

    // The service's own screen, whatever the option.
    public void ShowSharing()
    {
        Calls.Add("ShowSharing");
        Clipcast.Instance.Show();
    }
}
