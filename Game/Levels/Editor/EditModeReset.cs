using MirelEngine;

// Puts its object back to its start pose when the editor returns to editing.
public class EditModeReset : MonoBehaviour
{
    public Transform cachedTransform;
    public Vector3 startPosition;
    public Quaternion startRotation;
    public Vector3 startScale;

    public void CapturePose() { throw Unbuilt.Member("EditModeReset", "CapturePose"); }
    public void StartListening() { throw Unbuilt.Member("EditModeReset", "StartListening"); }
    public void StopListening() { throw Unbuilt.Member("EditModeReset", "StopListening"); }
    public void OnModeChanged(bool editing) { throw Unbuilt.Member("EditModeReset", "OnModeChanged"); }
}
