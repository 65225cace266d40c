using System.Collections.Generic;
using MirelEngine;

// Plays clips one after another on its audio source, never two at once: each starts on the first
// frame that finds the source silent.
public class SoundQueue : MonoBehaviour
{
    public static SoundQueue Instance;

    public AudioSource source;
    public List<AudioClip> pending = new List<AudioClip>();

    void Start()
    {
        Instance = this;
        source = (AudioSource)GetComponent(typeof(AudioSource));
        if (source == null)
            Debug.LogError("SoundQueue: " + name + " has no audio source; queued clips stay queued");
    }

    public void Enqueue(AudioClip clip)
    {
        pending.Add(clip);
    }

    void Update()
    {
        if (pending.Count == 0 || source == null || source.isPlaying)
            return;
        source.clip = pending[0];
        source.Play();
        pending.RemoveAt(0);
    }
}
