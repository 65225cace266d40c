using System;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

// Plays the game's short sounds on a persistent pool of audio sources that grows when all are busy.
public class SoundManager : MonoBehaviour
{
    public static SoundManager instance;   // the registered one; may be null

    public List<AudioSource> pool;
    public Predicate<AudioSource> freeSourceQuery;   // built on first use
    public int initialPoolSize;

    // Found in the scene, or made on an object of its own; never null.
    public static SoundManager Instance
    {
        get
        {
            if (instance == null)
            {
                SoundManager found = (SoundManager)Object.FindObjectOfType(typeof(SoundManager));
                if (found == null)
                    new GameObject(GameNames.Objects.SoundManager).AddComponent(typeof(SoundManager));   // its Awake registers it
                else
                    instance = found;
            }
            return instance;
        }
    }

    void Awake()
    {
        if (instance == null)
        {
            instance = this;
            Object.DontDestroyOnLoad(gameObject);
        }
        else if (instance != this)
        {
            Object.Destroy(this);
            return;
        }
        pool = new List<AudioSource>(initialPoolSize);
        for (int i = 0; i < initialPoolSize; ++i)
            CreateSource();
    }

    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    public void Play(AudioClip clip) { PlayClip(clip, false, 1f, 1f); }
    public void Play(AudioClip clip, float volume) { PlayClip(clip, false, volume, 1f); }
    public void Play(AudioClip clip, float volume, float pitch) { PlayClip(clip, false, volume, pitch); }

    public AudioSource PlayClip(AudioClip clip, bool loop, float volume, float pitch)
    {
        AudioSource source = GetFreeSource();
        source.clip = clip;
        source.loop = loop;
        source.volume = volume;
        source.pitch = pitch;
        source.Play();
        return source;
    }

    public AudioSource GetFreeSource()
    {
        if (pool == null)
            pool = new List<AudioSource>();
        if (freeSourceQuery == null)
            freeSourceQuery = source => !source.isPlaying;
        AudioSource free = pool.Find(freeSourceQuery);
        return free != null ? free : CreateSource();
    }

    public AudioSource CreateSource()
    {
        GameObject holder = new GameObject(GameNames.Objects.SoundSource);
        Object.DontDestroyOnLoad(holder);
        AudioSource source = (AudioSource)holder.AddComponent(typeof(AudioSource));
        source.playOnAwake = false;
        source.loop = false;
        if (pool == null)
            pool = new List<AudioSource>();
        pool.Add(source);
        return source;
    }

    public void ResetSources()
    {
        foreach (AudioSource source in pool)
        {
            source.clip = null;
            source.volume = 1f;
            source.pitch = 1f;
        }
    }
}
