using System.Collections;
using MirelEngine;

// The camera's follower: smooths towards its target plus an offset, leading further while the
// truck jumps.
public class SmoothFollower : MonoBehaviour
{
    public Transform target;
    public Transform self;
    public float smoothTime;
    public Vector3 offset;
    public float savedSmoothTime;
    public Vector3 savedOffset;
    public Vector3 lead = new Vector3(2.0f, -0.3f, 0f);
    public float leadScale;
    public float leadScaleTarget;
    public float leadScaleSmoothTime = 1.0f;
    public float leadScaleVelocity;
    public Vector3 velocity;
    public Vector3 position;

    public float LeadScale { get { throw Unbuilt.Member("SmoothFollower", "LeadScale"); } set { throw Unbuilt.Member("SmoothFollower", "LeadScale"); } }
    public IEnumerator EaseIn() { throw Unbuilt.Member("SmoothFollower", "EaseIn"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("SmoothFollower", "OnPlayModeChanged"); }
}
