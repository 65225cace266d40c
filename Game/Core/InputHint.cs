using System.Collections;
using MirelEngine;

// An animated input hint that fades away once the player performs the shown input.
public class InputHint : MonoBehaviour
{
    public new Animation animation;
    public AnimationClip largeScreenClip;
    public AnimationClip phoneClip;
    public bool watchLeft;
    public bool done;

    void Start()
    {
        animation = (Animation)GetComponent(typeof(Animation));
        animation.clip = IsPhone(DeviceInfo.GetDeviceType()) ? phoneClip : largeScreenClip;
        animation.Play();
    }

    static bool IsPhone(int type) { return type == 1 || type == 4 || type == 7 || type == 6; }

    void Update()
    {
        if (done || !InputSeen())
            return;
        done = true;
        StartCoroutine(Fade());
    }

    // The shown zone touched, or the truck past the middle of the track.
    bool InputSeen()
    {
        TouchTiltInput input = TouchTiltInput.Instance;
        if (input != null && (watchLeft ? input.IsLeftZoneTouched() : input.IsRightZoneTouched()))
            return true;
        TrackProgressBar bar = TrackProgressBar.Instance;
        return bar != null && bar.progress > 0.5f;
    }

    // Full alpha until the animation ends, then one alpha unit per second until the object goes.
    public IEnumerator Fade()
    {
        while (animation.isPlaying)
            yield return null;
        Material material = renderer.material;
        while (true)
        {
            Color color = material.color;
            float alpha = (float)((double)color.a - (double)Time.deltaTime);
            if (alpha < 0f)
            {
                Destroy(gameObject);
                yield break;
            }
            color.a = alpha;
            material.color = color;
            yield return null;
        }
    }
}
