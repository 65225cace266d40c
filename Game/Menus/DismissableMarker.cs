using MirelEngine;

// A marker removed by a message or an animation event.
public class DismissableMarker : MonoBehaviour
{
    public void Dismiss() { throw Unbuilt.Member("DismissableMarker", "Dismiss"); }
}
