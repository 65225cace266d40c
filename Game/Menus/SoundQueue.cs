using System.Collections.Generic;
using MirelEngine;

// Plays clips one after another on its audio source.
public class SoundQueue : MonoBehaviour
{
    public static SoundQueue Instance;

    public AudioSource source;
    public List<AudioClip> pending = new List<AudioClip>();

    public void Enqueue(AudioClip clip) { throw Unbuilt.Member("SoundQueue", "Enqueue"); }
}
