using System.Collections;
using MirelEngine;

// A passenger that slows time while the truck comes close, until it is caught or passed.
public class SlowMotionPassenger : Immigrant
{
    const float SlowestTimeScale = 0.4f;
    const float WatchSeconds = 4.0f;
    const float NearSqr = 81f;        // 9 m: slow motion runs closer than this
    const float PassedSqr = 90.25f;   // 9.5 m: once slowed, this far away ends it
    const float CameraLeadX = 40f;

    public static AudioSource sharedLoop;   // the looping slow-motion sound; outlives its starter

    public Material[] skinMaterials;        // indexed by variant
    public Transform target;
    public SmoothFollower cameraFollow;
    public new int variant;                 // 0 or 1
    public bool slowMotionActive;
    public bool ended;
    public Vector3 savedCameraVector;

    bool subscribedToNotifier;
    bool subscribedToLevelEnd;

    static bool Playing()
    {
        LevelController controller = LevelController.Instance;
        return controller != null && controller.controlsActive;
    }

    new IEnumerator Start()
    {
        base.Start();
        GlobalNotifier.Instance.Notified += RefreshSkin;
        subscribedToNotifier = true;
        variant = Random.Range(0, 2);
        RefreshSkin();
        aboard = false;
        LevelController controller = LevelController.Instance;
        if (controller != null)
        {
            controller.LevelEvent += OnLevelEnd;
            subscribedToLevelEnd = true;
        }
        GameObject found = GameObject.Find(GameNames.Objects.Truck);
        if (found != null)
            target = found.transform;
        Camera main = Camera.main;
        if (main != null)
            cameraFollow = (SmoothFollower)main.GetComponent(typeof(SmoothFollower));
        if (cameraFollow != null)
            savedCameraVector = cameraFollow.savedOffset;

        StartLoop(controller);
        StartCoroutine(Watch());
        gameObject.layer = Layers.SwitchedOff;
        yield return new WaitForSeconds(0.5f);
        gameObject.layer = Layers.Passenger;
    }

    static void StartLoop(LevelController controller)
    {
        AudioClip clip = controller != null ? controller.slowMotionSound : null;
        if (clip == null)
            return;
        if (sharedLoop == null)
        {
            if (SoundManager.Instance == null)
                return;
            sharedLoop = SoundManager.Instance.PlayClip(clip, true, 0.2f, 1.0f);
        }
        else if (!sharedLoop.isPlaying)
        {
            sharedLoop.volume = 0.2f;
            sharedLoop.clip = clip;
            sharedLoop.loop = true;
            sharedLoop.Play();
        }
        else
            return;
        controller.StartCoroutine(controller.FadeInAudio(sharedLoop, 0.3f));
    }

    new void OnDestroy()
    {
        base.OnDestroy();
        if (subscribedToNotifier && GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= RefreshSkin;
        if (subscribedToLevelEnd && LevelController.Instance != null)
            LevelController.Instance.LevelEvent -= OnLevelEnd;
    }

    new void OnCollisionEnter(Collision collision)
    {
        base.OnCollisionEnter(collision);
        if (collision != null && collision.gameObject != null && collision.gameObject.layer == Layers.Truck)
            ended = true;
    }

    public override void OnPlayModeChanged(bool editing)
    {
        if (!editing)
            return;
        LevelProgress progress = LevelProgress.Instance;
        if (progress != null)
        {
            progress.passengers.Remove(this);
            progress.onBoard.Remove(this);
        }
        StopLoop();
        Destroy(gameObject);
    }

    public void RefreshSkin()
    {
        Transform skin = transform.Find(GameNames.Objects.Skin);
        if (skin == null || skin.renderer == null || skinMaterials == null || variant < 0 || variant >= skinMaterials.Length)
            return;
        skin.renderer.material = skinMaterials[variant];
    }

    public void OnLevelEnd() { ended = true; }

    public void SlowMotionStep()
    {
        slowMotionActive = true;
        if (cameraFollow != null)
        {
            Vector3 offset = cameraFollow.offset;
            offset.x = Mathf.Lerp(offset.x, CameraLeadX, 0.1f);
            cameraFollow.offset = offset;
        }
        // Clamped before it is set, so that the physics step stays in proportion to the scale
        // and a long frame never reaches zero or below.
        float next = Time.timeScale - Time.deltaTime;
        TimeScaleControl.SetTimeScale(next < SlowestTimeScale ? SlowestTimeScale : next);
    }

    static void StopLoop()
    {
        if (sharedLoop == null)
            return;
        sharedLoop.Stop();
        sharedLoop.loop = false;
        sharedLoop = null;
    }

    public void EndSlowMotion()
    {
        slowMotionActive = false;
        StopLoop();
        if (rigidbody != null)
            rigidbody.drag = 0.25f;
        TimeScaleControl.SetTimeScale(1.0f);
        if (cameraFollow != null)
            cameraFollow.offset = savedCameraVector;
    }

    public IEnumerator Watch()
    {
        float timer = 0f;
        if (!ended)
        {
            bool first = true;
            while (first || !ended)
            {
                first = false;
                if (!Playing())
                {
                    yield return null;
                    continue;
                }
                if (target == null)
                    break;
                float d2 = GameUtil.SqrDistance(transform.position, target.position);
                timer += Time.deltaTime;
                LevelProgress progress = LevelProgress.Instance;
                if (timer > WatchSeconds || !inPlay || (slowMotionActive && d2 > PassedSqr) ||
                    (progress != null && progress.onBoard.Contains(this)))
                    break;
                if (d2 < NearSqr && rigidbody != null && rigidbody.velocity.y < 0.1f)
                    SlowMotionStep();
                yield return null;
            }
        }
        EndSlowMotion();
    }
}
