using MirelEngine;

// Plays an animation and a sound once when the truck enters its trigger.
public class TriggeredAnimation : MonoBehaviour
{
    public new Animation animation;
    public AudioClip clipA;
    public AudioClip clipB;
    public bool useClipA;
    public bool played;

    bool subscribedToEditor;

    void Start()
    {
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    void OnTriggerEnter(Collider other)
    {
        if (played || other == null || other.gameObject.layer != Layers.Truck)
            return;
        if (animation != null)
            animation.Play();
        AudioClip clip = useClipA ? clipA : clipB;
        if (clip != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(clip);
        played = true;
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (!editing)
            return;
        if (animation != null && animation.clip != null)
            gameObject.SampleAnimation(animation.clip, 0f);
        played = false;
    }
}
