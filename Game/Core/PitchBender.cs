using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// Bends the pitch of every sound in the scene toward a target on real time, for the slow motion
// of a delivered passenger; the time scale does not change how fast it bends.
public class PitchBender : MonoBehaviour
{
    public static PitchBender Instance;

    public TruckEffects truckEffects;
    public float rate = 0.3f;   // pitch per real second
    public bool stop;           // ends a running bend

    // The scene's sources, found once per level and again when a bend starts, rather than
    // searched every frame of a bend.
    readonly List<AudioSource> m_Sources = new List<AudioSource>();
    bool subscribedToEditor;

    void Awake()
    {
        Instance = this;
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void Start()
    {
        FindSources();
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    public int SourceCount { get { return m_Sources.Count; } }

    public void FindSources()
    {
        m_Sources.Clear();
        foreach (Object found in Object.FindObjectsOfType(typeof(AudioSource)))
            m_Sources.Add((AudioSource)found);
    }

    public IEnumerator BendPitch(float target)
    {
        stop = false;
        if (truckEffects != null)
            truckEffects.stop = false;
        FindSources();
        float pitch = 1.0f;
        float last = Time.realtimeSinceStartup;
        while (!stop)
        {
            float now = Time.realtimeSinceStartup;
            pitch = Mathf.Clamp((float)((double)pitch - (double)rate * ((double)now - last)), target, 1.0f);
            last = now;
            SetPitch(pitch);
            yield return null;
        }
    }

    // Sources destroyed since they were found are skipped.
    public void SetPitch(float pitch)
    {
        for (int i = 0; i < m_Sources.Count; ++i)
            if (m_Sources[i] != null)
                m_Sources[i].pitch = pitch;
    }

    public void ResetPitch()
    {
        FindSources();
        foreach (AudioSource source in m_Sources)
        {
            source.pitch = 1.0f;
            TruckEffects effects = (TruckEffects)source.GetComponent(typeof(TruckEffects));
            if (effects != null)
                effects.stop = true;
        }
    }

    public void OnPlayModeChanged(bool editing)
    {
        stop = true;
        ResetPitch();
    }
}
