using System.Collections;
using MirelEngine;

// An animated sprite that flies to a target when the truck passes.
public class FlyToTarget : MonoBehaviour
{
    public SheetSingleAnimation sprite;
    public Transform target;
    public Vector3 startPosition;
    public float approachRate = 0.1f;
    public bool triggered;
    public bool resetting;

    public IEnumerator Fly() { throw Unbuilt.Member("FlyToTarget", "Fly"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("FlyToTarget", "OnPlayModeChanged"); }
}
