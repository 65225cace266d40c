using MirelEngine;

// Keeps its object only where gameplay recording has been offered (and, when asked, is on).
public class RecordingFeatureGate : MonoBehaviour
{
    public bool requireRecordingOn;

    void Start()
    {
        // Destruction waits for the end of the frame, so every check still runs and logs.
        if (DeviceInfo.IsOldDevice() && DeviceInfo.IsIOSDevice())
            Destroy(gameObject);
        if (PlayerPrefs.GetInt(GameNames.Preferences.RecordingOffered, 0) != 1)
        {
            Debug.Log("RecordingFeatureGate: recording was never offered; " + name + " goes");
            Destroy(gameObject);
        }
        if (requireRecordingOn && PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, 0) != 1)
        {
            Debug.Log("RecordingFeatureGate: recording is off; " + name + " goes");
            Destroy(gameObject);
        }
    }
}
