using System.Collections;
using MirelEngine;

// The camera's follower: smooths towards its target plus an offset, leading further while the
// truck jumps. The truck sets the lead; the level progress and the slow-motion passenger change
// the target, offset and smooth time and restore them from the saved copies.
public class SmoothFollower : MonoBehaviour
{
    const float EaseInStart = 1.0f;      // smooth time at the start of a level
    const float EaseInRate = 0.8f;       // smooth time lost per second of the ease-in

    public Transform target;             // may be null: the follower then stands
    public Transform self;
    public float smoothTime;             // seconds
    public Vector3 offset;
    public float savedSmoothTime;
    public Vector3 savedOffset;
    public Vector3 lead = new Vector3(2.0f, -0.3f, 0f);
    public float leadScale;
    public float leadScaleTarget;
    public float leadScaleSmoothTime = 1.0f;
    public float leadScaleVelocity;
    public Vector3 velocity;             // per axis, of the smoothing
    public Vector3 position;             // the smoothed position the transform takes

    bool subscribedToEditor;

    public float LeadScale
    {
        get { return leadScaleTarget; }
        set { leadScaleTarget = value; }
    }

    void Awake()
    {
        savedSmoothTime = smoothTime;
        savedOffset = offset;
    }

    void Start()
    {
        self = transform;
        StartCoroutine(EaseIn());
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    // The camera starts loose and tightens to the scene's smooth time over the first moments.
    public IEnumerator EaseIn()
    {
        float settled = smoothTime;
        smoothTime = EaseInStart;
        while (settled < smoothTime)
        {
            smoothTime = (float)((double)smoothTime - (double)EaseInRate * Time.deltaTime);
            yield return null;
        }
        smoothTime = settled;
    }

    // After every other script moved its objects, so the camera sees the truck's final pose.
    // A paused frame (delta time 0) keeps every axis where it is: the engine's smoothing gives
    // velocity 0 there rather than dividing by the frame time.
    void LateUpdate()
    {
        if (target == null)
            return;
        leadScale = Mathf.SmoothDamp(leadScale, leadScaleTarget, ref leadScaleVelocity, leadScaleSmoothTime);
        Vector3 followed = target.position;
        float goalX = (float)((double)followed.x + offset.x + (double)leadScale * lead.x);
        float goalY = (float)((double)followed.y + offset.y + (double)leadScale * lead.y);
        float goalZ = (float)((double)followed.z + offset.z + (double)leadScale * lead.z);
        position.x = Mathf.SmoothDamp(position.x, goalX, ref velocity.x, smoothTime);
        position.y = Mathf.SmoothDamp(position.y, goalY, ref velocity.y, smoothTime);
        position.z = Mathf.SmoothDamp(position.z, goalZ, ref velocity.z, smoothTime);
        (self != null ? self : transform).position = position;
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (editing)
        {
            enabled = false;
            return;
        }
        offset = savedOffset;
        smoothTime = savedSmoothTime;
        enabled = true;
    }
}
