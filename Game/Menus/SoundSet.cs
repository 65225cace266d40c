using MirelEngine;

// A set of sounds the loading screen plays.
public class SoundSet : MonoBehaviour
{
    public AudioClip[] clips;
}
