using System.Collections.Generic;
using MirelEngine;

// The game's front for gameplay video: passes requests to the capture service only while the
// player's recording option is on, and drops those that make no sense in its own view of the
// recording (none running, none to play back) with a log line.
public class VideoRecorder : MonoBehaviour
{
    // The player's consent: recording is on exactly when the preference holds 1.
    public const string RecordingEnabledKey = GameNames.Preferences.RecordingEnabled;
    public const string OptionOffLine = "VideoRecorder: gameplay recording is switched off";

    public static bool RecordingActive;      // started and not yet stopped through this class
    public static bool RecordingAvailable;   // stopped through this class: can be played back

    static VideoRecorder instance;

    // The live recorder, or a new persistent one when there is none (a destroyed one counts as
    // none).
    public static VideoRecorder Instance
    {
        get
        {
            if (instance == null)
                new GameObject(GameNames.Objects.VideoRecorder).AddComponent<VideoRecorder>();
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
        if (PlayerPrefs.GetInt(RecordingEnabledKey, 0) == 1)
            return true;
        Debug.Log(OptionOffLine);
        return false;
    }

    public void StartRecording()
    {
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
        if (OptionOn() && RecordingActive && !Clipcast.Instance.IsPaused())
            Clipcast.Instance.PauseRecording();
    }

    public void ResumeRecording()
    {
        if (OptionOn() && RecordingActive && Clipcast.Instance.IsPaused())
            Clipcast.Instance.ResumeRecording();
    }

    public void StopRecording()
    {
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
        if (!OptionOn())
            return;
        if (!RecordingAvailable)
        {
            Debug.LogWarning("VideoRecorder.PlayLastRecording: there is no recording to play");
            return;
        }
        Clipcast.Instance.PlayLastRecording();
    }

    // The service ignores an empty table.
    public void SetMetadata(Dictionary<string, object> metadata)
    {
        if (OptionOn())
            Clipcast.Instance.SetMetadata(metadata);
    }

    // The service's own screen, whatever the option.
    public void ShowSharing()
    {
        Clipcast.Instance.Show();
    }
}
