using MirelEngine;

// Shows the editor's tips after a while of editing: one first hint on the first visit, later a
// random tip at intervals that grow by ten seconds each time.
public class HintTimer : MonoBehaviour
{
    public const float FirstHintAfter = 5f;    // seconds of editing
    public const float TipIntervalStep = 10f;

    public string[] tips;
    public string firstHint;
    public bool firstVisit;
    public float timer;             // seconds
    public bool counting = true;
    public bool firstHintShown;
    public float nextTipTime = 45f;

    bool m_Subscribed;

    void Awake()
    {
        CountVisit();
    }

    void Start()
    {
        StartListening();
    }

    void OnDestroy()
    {
        StopListening();
    }

    public void CountVisit()
    {
        int visits = PlayerPrefs.GetInt(GameNames.Preferences.EditorOnceFlag, 0);
        firstVisit = visits == 0;
        PlayerPrefs.SetInt(GameNames.Preferences.EditorOnceFlag, visits + 1);
    }

    public void StartListening()
    {
        if (!m_Subscribed && LevelEditor.Instance != null)
        {
            LevelEditor.Instance.PlayModeChanged += OnModeChanged;
            m_Subscribed = true;
        }
    }

    public void StopListening()
    {
        if (m_Subscribed && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnModeChanged;
        m_Subscribed = false;
    }

    public void OnModeChanged(bool editing)
    {
        counting = editing;
        if (!editing && PlayToggle.Instance != null)
            PlayToggle.Instance.HideHint();
    }

    void Update()
    {
        Step(Time.deltaTime);
    }

    // One frame of editing time.
    public void Step(float seconds)
    {
        if (counting)
            timer += seconds;
        PlayToggle toggle = PlayToggle.Instance;
        if (firstVisit)
        {
            if (timer > FirstHintAfter && !firstHintShown)
            {
                if (toggle != null)
                    StartCoroutine(toggle.ShowHint(firstHint));
                firstHintShown = true;
                timer = 0;
            }
            return;
        }
        if (timer > nextTipTime)
        {
            if (toggle != null && tips != null && tips.Length > 0)
                StartCoroutine(toggle.ShowHint(tips[Random.Range(0, tips.Length)]));
            timer = 0;
            nextTipTime += TipIntervalStep;
        }
    }
}
