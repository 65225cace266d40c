using System.Collections;
using MirelEngine;

// The loading show: the title and its letters knocked off by pushes, sounds, a panel rising into
// view, then the game slowed to a stop (time scale 0) while the next scene loads.
public class LoadingScreen : MonoBehaviour
{
    public static LoadingScreen Instance;

    public const float PanelRise = 14f;          // world units the panel rises to its rest
    public const float LiftFactor = 1.2f;        // upward share of every push
    public const float PanelDelay = 0.7f;        // scaled seconds from the pushes to the panel
    public const float PanelTweenTime = 0.6f;
    public const float PauseThreshold = 0.02f;   // the time scale below which the game stands
    public const float SlowRate = 4f;            // time-scale units per scaled second
    static readonly Vector3 kTitlePushOffset = new Vector3(50f, 20f, 0f);

    public Rigidbody titleBody;
    public Rigidbody[] letterBodies;
    public GameObject panel;
    public AudioClip[] sounds;
    public AudioClip launchSound;
    public Behaviour effectBehaviour;
    public ParticleEmitter particles;
    public SoundSet plainSoundSet;
    public SoundSet gameCenterSoundSet;
    public float titlePush;
    public float letterPush;
    public Vector3 panelRestPosition;
    public bool hidden;

    GlobalNotifier m_Subscribed;

    void Awake()
    {
        Instance = this;
    }

    void Start()
    {
        if (panel != null)
            panelRestPosition = panel.transform.position + new Vector3(0f, PanelRise, 0f);
        ChooseSounds();
        m_Subscribed = GlobalNotifier.Instance;
        m_Subscribed.Notified += ChooseSounds;
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
        if (m_Subscribed != null && GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= ChooseSounds;
        m_Subscribed = null;
    }

    void ChooseSounds()
    {
        SoundSet set = GameCenterSettings.IsSupported() ? gameCenterSoundSet : plainSoundSet;
        sounds = set != null ? set.clips : null;
        if (sounds == null || sounds.Length == 0)
            Debug.LogError("LoadingScreen: '" + name + "' has an empty sound set; the show plays only its launch sound");
    }

    public IEnumerator Show()
    {
        if (hidden)
            yield break;
        if (effectBehaviour != null)
            effectBehaviour.enabled = true;
        if (particles != null)
            particles.enabled = true;
        if (titleBody != null)
            titleBody.AddForceAtPosition(new Vector3(0f, LiftFactor * titlePush, -titlePush),
                                         titleBody.transform.position + kTitlePushOffset);
        PushLetters();

        // Two draws of one bag: different clips whenever the set holds two or more.
        int first = -1, second = -1;
        if (sounds != null && sounds.Length > 0)
        {
            ShuffleBag bag = new ShuffleBag(sounds.Length);
            first = bag.NextCycling();
            second = bag.NextCycling();
        }
        SoundManager player = SoundManager.Instance;
        if (first >= 0)
            player.Play(sounds[first]);
        player.Play(launchSound);

        yield return new WaitForSeconds(PanelDelay);
        // Hidden meanwhile: the show is over, and the game must not be stopped behind the menu.
        if (hidden)
            yield break;
        if (panel != null)
            TweenEngine.StartTransformTweenAWith(panel, panelRestPosition, PanelTweenTime);
        if (second >= 0)
            player.Play(sounds[second]);
        yield return StartCoroutine(SlowToPause());
    }

    // Outside the level scene every letter first gets a sideways push; each push is applied at
    // a fresh random point beside the letter, so the letters tumble.
    void PushLetters()
    {
        if (letterBodies == null)
            return;
        bool levelScene = GameUtil.IsSceneA();
        foreach (Rigidbody letter in letterBodies)
        {
            if (letter == null)
                continue;
            if (!levelScene)
                letter.AddForceAtPosition(new Vector3(letterPush, LiftFactor * letterPush, 0f), BesideLetter(letter));
            letter.AddForceAtPosition(new Vector3(0f, LiftFactor * letterPush, -letterPush), BesideLetter(letter));
        }
    }

    static Vector3 BesideLetter(Rigidbody letter)
    {
        return letter.transform.position + new Vector3(Random.Range(-1f, 1f), 0f, 0f);
    }

    // Because the step is scaled time, the scale falls roughly as e^(-4t) of real time t. A long
    // frame could step past zero: the scale stops at zero instead of going negative.
    public IEnumerator SlowToPause()
    {
        while (Time.timeScale > PauseThreshold)
        {
            float scale = Time.timeScale;
            Time.fixedDeltaTime = Mathf.Approximately(scale, 0f) ? 0f : TimeScaleControl.baseFixedStep * scale;
            Time.timeScale = Mathf.Max(0f, scale - SlowRate * Time.deltaTime);
            yield return null;
        }
        TimeScaleControl.Pause();
    }

    public void Hide()
    {
        if (hidden)
            return;
        if (titleBody != null)
            Destroy(titleBody.gameObject);
        if (letterBodies != null)
            foreach (Rigidbody letter in letterBodies)
                if (letter != null)
                    Destroy(letter.gameObject);
        if (panel != null)
            Destroy(panel);
        hidden = true;
    }
}
