using MirelEngine;

// The gameplay-video service's demo: open its screen, start and stop a recording, and play the
// last one once a recording was made.
public class ClipcastDemoScreen : DemoScreenBase
{
    public const float Left = 10;
    public static readonly Vector2 ButtonSize = new Vector2(200, 50);

    bool recording;
    bool recordingAvailable;

    public bool Recording { get { return recording; } }
    public bool RecordingAvailable { get { return recordingAvailable; } }

    public static Rect Row(int row)
    {
        return new Rect(Left, 10 + row * (ButtonSize.y + 10), ButtonSize.x, ButtonSize.y);
    }

    void OnGUI()
    {
        // None once the program is shutting down: the screen then draws nothing.
        Clipcast service = Clipcast.Instance;
        if (service == null)
            return;
        if (GUI.Button(Row(0), "Open Clipcast"))
            service.Show();
        if (!recording)
        {
            if (GUI.Button(Row(1), "Start Recording"))
            {
                service.StartRecording();
                recording = true;
            }
        }
        else if (GUI.Button(Row(1), "Stop Recording"))
        {
            service.StopRecording();
            recording = false;
            recordingAvailable = true;
        }
        if (recordingAvailable && GUI.Button(Row(2), "Play Last Recording"))
            service.PlayLastRecording();
    }
}
