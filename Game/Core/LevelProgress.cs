using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level's passengers, all and on board: hears boardings, leavings and losses, plays the loss
// voice, feeds the statistics and fails the level when every passenger is lost.
public class LevelProgress : MonoBehaviour
{
    public delegate void PassengerHandler(Immigrant passenger);
    public delegate void BoardHandler(Immigrant passenger, bool wasOnBoard);

    static LevelProgress instance;

    public List<Immigrant> passengers = new List<Immigrant>(14);
    public List<Immigrant> onBoard = new List<Immigrant>(14);
    public Material skinMaterial;
    public VoiceSet voiceSetA;
    public VoiceSet voiceSetB;
    public AudioClip[] specialVoiceClips;    // voiceSetB's second array, copied at start
    public event PassengerHandler PassengerLost;
    public event PassengerHandler PassengerLeftBoard;
    public event BoardHandler BoardChanged;
    public int lossStreak;                   // losses within 0.2 s of each other
    public float lastLossTime;
    public float lastLossSoundTime;

    // Losses closer than this to each other make a streak.
    const float StreakGap = 0.2f;
    // More than this many in a streak, the last one emptying the truck, earn the statistic.
    const int StreakForStat = 7;
    // More than this many carried to the end earn the statistic.
    const int CarriedForStat = 11;

    bool subscribedToLevel;
    bool subscribedToNotifier;

    // Found in the scene when not yet set.
    public static LevelProgress Instance
    {
        get
        {
            if (instance == null)
                instance = (LevelProgress)Object.FindObjectOfType(typeof(LevelProgress));
            return instance;
        }
    }

    void Awake()
    {
        instance = this;
    }

    void Start()
    {
        if (GameUtil.IsSceneA())
        {
            if (LevelController.Instance != null)
            {
                LevelController.Instance.LevelEvent += OnLevelEnd;
                subscribedToLevel = true;
            }
            GlobalNotifier.Instance.Notified += Dress;
            subscribedToNotifier = true;
        }
        if (voiceSetB != null && voiceSetB.clipsB != null)
            specialVoiceClips = (AudioClip[])voiceSetB.clipsB.Clone();
        Dress();
    }

    void OnDestroy()
    {
        if (subscribedToLevel && LevelController.Instance != null)
            LevelController.Instance.LevelEvent -= OnLevelEnd;
        if (subscribedToNotifier && GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= Dress;
        if (instance == this)
            instance = null;
    }

    void OnLevelEnd()
    {
        if (onBoard.Count > CarriedForStat && GameStats.Instance != null)
            GameStats.Instance.RecordStat(AchievementTypes.MostDelivered, onBoard.Count);
    }

    // Every passenger's skin gets the level's material, and the text meshes under this object
    // their glyphs again.
    public void Dress()
    {
        if (skinMaterial != null)
            foreach (Immigrant passenger in passengers)
            {
                if (passenger == null)
                    continue;
                Transform skin = passenger.transform.Find(GameNames.Objects.Skin);
                if (skin != null && skin.renderer != null)
                    skin.renderer.sharedMaterial = skinMaterial;
            }
        foreach (TextMeshUV text in GetComponentsInChildren<TextMeshUV>())
            text.BuildUVs();
    }

    public void Register(Immigrant passenger)
    {
        if (passenger != null && !passengers.Contains(passenger))
            passengers.Add(passenger);
    }

    public void Unregister(Immigrant passenger)
    {
        passengers.Remove(passenger);
    }

    public void ReportBoarding(Immigrant passenger, bool force)
    {
        if (passenger == null || !(force || passenger.inPlay))
            return;
        bool wasOnBoard = onBoard.Contains(passenger);
        if (!wasOnBoard)
        {
            onBoard.Add(passenger);
            if (passenger.GetType() == typeof(SlowMotionPassenger))
            {
                if (GameStats.Instance != null)
                    GameStats.Instance.UpdateStat(AchievementTypes.PassengersDelivered, 1, 0);
                if (EffectPool.Instance != null)
                    EffectPool.Instance.PlayEffect();
            }
        }
        if (BoardChanged != null)
            BoardChanged(passenger, wasOnBoard);
    }

    public void OnPassengerLost(Immigrant passenger)
    {
        GameUtil.LogVerbose("LevelProgress: a passenger is lost at " + Time.timeSinceLevelLoad.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) + " s");
        if (Time.time - lastLossTime < StreakGap)
            lossStreak += 1;
        else
            lossStreak = 0;
        if (onBoard.Remove(passenger) && PassengerLeftBoard != null)
            PassengerLeftBoard(passenger);
        if (PassengerLost != null)
            PassengerLost(passenger);
        if (AllLost())
        {
            if (lossStreak > StreakForStat && GameStats.Instance != null)
                GameStats.Instance.RecordStat(AchievementTypes.LastLossStreak, 1);
            StartCoroutine(AllLostSequence(passenger));
        }
        lastLossTime = Time.time;
    }

    public void PlayLossSound(Immigrant passenger)
    {
        SoundManager sound = SoundManager.Instance;
        if (sound == null || specialVoiceClips == null || specialVoiceClips.Length == 0)
            return;
        AudioClip clip = specialVoiceClips[0];
        int variant = passenger != null ? passenger.variant : 0;
        if (variant == 0 || variant == 1 || variant == 3)
            sound.Play(clip, 1f, Random.Range(0.9f, 1.5f));
        else
            sound.Play(clip);
    }

    public bool AllLost()
    {
        foreach (Immigrant passenger in passengers)
            if (passenger != null && passenger.inPlay)
                return false;
        return true;
    }

    public Immigrant[] GetPassengers() { return passengers.ToArray(); }
    public Immigrant[] GetOnBoard() { return onBoard.ToArray(); }
    public int OnBoardCount() { return onBoard.Count; }

    public IEnumerator AllLostSequence(Immigrant lastLost)
    {
        if (LevelHud.Instance != null)
            LevelHud.Instance.SetAllowC(false);
        LevelController controller = LevelController.Instance;
        if (controller != null)
        {
            controller.controlsActive = false;
            controller.pauseAllowed = false;
        }
        SmoothFollower follower = null;
        Camera main = Camera.main;
        if (main != null)
            follower = (SmoothFollower)main.GetComponent(typeof(SmoothFollower));
        Transform savedTarget = null;
        Vector3 savedOffset = Vector3.zero;
        if (follower != null)
        {
            savedTarget = follower.target;
            savedOffset = follower.offset;
            if (lastLost != null)
                follower.target = lastLost.transform;
        }
        if (PitchBender.Instance != null)
            PitchBender.Instance.StartCoroutine(PitchBender.Instance.BendPitch(0.4f));
        while (true)
        {
            if (follower != null)
            {
                Vector3 offset = follower.offset;
                offset.x = Mathf.Lerp(offset.x, 30f, 0.1f);
                offset.z = 0f;
                follower.offset = offset;
            }
            TimeScaleControl.SetTimeScale(Time.timeScale - Time.deltaTime);
            if (Time.timeScale < 0.1f)
                break;
            yield return null;
        }
        if (GameUtil.IsEditorScene() && follower != null)
        {
            follower.target = savedTarget;
            follower.offset = savedOffset;
        }
        if (controller != null)
            controller.LevelFailed();
        if (TapInput.Current != null)
            TapInput.Current.SetAllowC(true);
    }
}

// A holder of two clip arrays, for the passengers' loss voices.
public class VoiceSet : MonoBehaviour
{
    public AudioClip[] clipsA;
    public AudioClip[] clipsB;
}
