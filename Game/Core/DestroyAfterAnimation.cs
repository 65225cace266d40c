using MirelEngine;

// Removes its object once its animation has stopped playing.
public class DestroyAfterAnimation : MonoBehaviour
{
    public new Animation animation;
}
