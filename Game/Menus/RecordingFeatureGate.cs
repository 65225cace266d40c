using MirelEngine;

// Keeps its object only where gameplay recording is (or is not) on.
public class RecordingFeatureGate : MonoBehaviour
{
    public bool requireRecordingOn;
}
