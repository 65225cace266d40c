using MirelEngine;

// Marks an object that belongs only in the engine's editor.
public class EditorOnlyMarker : MonoBehaviour
{
    public void RemoveOutsideEditor() { throw Unbuilt.Member("EditorOnlyMarker", "RemoveOutsideEditor"); }
    public void StartListening() { throw Unbuilt.Member("EditorOnlyMarker", "StartListening"); }
    public void StopListening() { throw Unbuilt.Member("EditorOnlyMarker", "StopListening"); }
    public void OnModeChanged(bool editing) { throw Unbuilt.Member("EditorOnlyMarker", "OnModeChanged"); }
}
