using MirelEngine;

// Removes its object once its animation has stopped playing.
public class DestroyAfterAnimation : MonoBehaviour
{
    public new Animation animation;

    void Start()
    {
        animation = (Animation)GetComponent(typeof(Animation));
    }

    void Update()
    {
        if (!animation.isPlaying)
            Destroy(gameObject);
    }
}
