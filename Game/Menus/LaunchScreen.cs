using System.Collections;
using MirelEngine;

// The launch screen: its jingle and title effect, left after its timeline or the first tap.
public class LaunchScreen : MonoBehaviour
{
    public delegate void SkippedHandler();

    public const string LaunchCountKey = GameNames.Preferences.LevelListCounter;
    public const string MenuSceneName = GameNames.Scenes.Menu;
    public const float JingleDelay = 0.6f;     // seconds after Start
    public const float EmitTime = 1.5f;        // seconds the title emits
    public const float FadeTime = 1.0f;        // seconds the live particles get to fade
    public const int FrameRate = 60;

    public ParticleEmitter emitter;
    // Raised every time the screen is left (a tap and the timeline may both leave it).
    public event SkippedHandler Skipped;
    public int launchCount;

    void Awake()
    {
        Application.targetFrameRate = FrameRate;
        launchCount = PlayerPrefs.GetInt(LaunchCountKey, 0) + 1;
        PlayerPrefs.SetInt(LaunchCountKey, launchCount);
    }

    IEnumerator Start()
    {
        StartCoroutine(PlayJingle());
        yield return new WaitForSeconds(EmitTime);
        if (emitter != null)
            emitter.emit = false;
        yield return new WaitForSeconds(FadeTime);
        Skip();
    }

    void Update()
    {
        if (Input.GetMouseButtonDown(0))
            Skip();
    }

    public void Skip()
    {
        SkippedHandler handlers = Skipped;
        if (handlers != null)
            handlers();
        Application.LoadLevel(MenuSceneName);
    }

    public IEnumerator PlayJingle()
    {
        yield return new WaitForSeconds(JingleDelay);
        AudioSource jingle = (AudioSource)GetComponent(typeof(AudioSource));
        if (jingle != null)
            jingle.Play();
        else
            Debug.LogError("LaunchScreen: '" + name + "' has no audio source for its jingle");
    }
}
