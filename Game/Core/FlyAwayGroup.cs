using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// A flock of animated sprites that flies away when the truck passes.
public class FlyAwayGroup : MonoBehaviour
{
    public SheetSingleAnimation[] sprites;
    public List<Vector3> startPositions;
    public float riseHeight = 30.0f;
    public float riseSpeed = 0.1f;
    public bool triggered;
    public bool resetting;

    public IEnumerator FlyAway(SheetSingleAnimation sprite, float startY) { throw Unbuilt.Member("FlyAwayGroup", "FlyAway"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("FlyAwayGroup", "OnPlayModeChanged"); }
}
