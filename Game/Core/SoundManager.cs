using System;
using System.Collections.Generic;
using MirelEngine;

// Plays the game's short sounds on a persistent pool of audio sources that grows when all are busy.
public class SoundManager : MonoBehaviour
{
    public static SoundManager instance;   // the registered one; may be null

    public List<AudioSource> pool;
    public Predicate<AudioSource> freeSourceQuery;   // built on first use
    public int initialPoolSize;

    public static SoundManager Instance { get { throw Unbuilt.Member("SoundManager", "Instance"); } } // found or created; never null
    public void Play(AudioClip clip) { throw Unbuilt.Member("SoundManager", "Play"); }
    public void Play(AudioClip clip, float volume) { throw Unbuilt.Member("SoundManager", "Play"); }
    public void Play(AudioClip clip, float volume, float pitch) { throw Unbuilt.Member("SoundManager", "Play"); }
    public AudioSource PlayClip(AudioClip clip, bool loop, float volume, float pitch) { throw Unbuilt.Member("SoundManager", "PlayClip"); }
    public AudioSource GetFreeSource() { throw Unbuilt.Member("SoundManager", "GetFreeSource"); }
    public AudioSource CreateSource() { throw Unbuilt.Member("SoundManager", "CreateSource"); }
    public void ResetSources() { throw Unbuilt.Member("SoundManager", "ResetSources"); }
}
