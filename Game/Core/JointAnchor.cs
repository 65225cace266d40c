using MirelEngine;

// A joint that is attached during play and taken off while editing.
public class JointAnchor : MonoBehaviour
{
    public GameObject jointObject;
    public GameObject connectedObject;
    public Vector3 savedLocalPosition;

    public void Attach() { throw Unbuilt.Member("JointAnchor", "Attach"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("JointAnchor", "OnPlayModeChanged"); }
}
