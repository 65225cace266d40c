using System.Collections;
using MirelEngine;

// A passenger that slows time while the truck comes close, until it is caught or passed.
public class SlowMotionPassenger : Immigrant
{
    public static AudioSource sharedLoop;   // the looping slow-motion sound; outlives its starter

    public Material[] skinMaterials;        // indexed by variant
    public Transform target;
    public SmoothFollower cameraFollow;
    public new int variant;                 // 0 or 1
    public bool slowMotionActive;
    public bool ended;
    public Vector3 savedCameraVector;

    public override void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("SlowMotionPassenger", "OnPlayModeChanged"); }
    public void RefreshSkin() { throw Unbuilt.Member("SlowMotionPassenger", "RefreshSkin"); }
    public void OnLevelEnd() { throw Unbuilt.Member("SlowMotionPassenger", "OnLevelEnd"); }
    public void SlowMotionStep() { throw Unbuilt.Member("SlowMotionPassenger", "SlowMotionStep"); }
    public void EndSlowMotion() { throw Unbuilt.Member("SlowMotionPassenger", "EndSlowMotion"); }
    public IEnumerator Watch() { throw Unbuilt.Member("SlowMotionPassenger", "Watch"); }
}
