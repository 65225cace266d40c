using System.Collections;
using MirelEngine;

// The level's intro: pops its objects one by one, then hands the controls to the player.
public class LevelIntroSequence : MonoBehaviour
{
    // The one level that starts at once, without the intro.
    public const string NoIntroLevel = GameNames.Levels.SpecialLevel;

    public GameObject[] popObjects;
    public GameObject finalObject;
    public LevelTimer levelTimer;
    public AudioClip popClip;
    public AudioClip finalClip;

    void Start()
    {
        if (!GameUtil.IsSceneA())
        {
            Destroy(this);
            return;
        }
        LevelInfo level = LevelController.CurrentLevel;
        if (level != null && level.id == NoIntroLevel)
        {
            SetTouch(true);
            if (levelTimer != null)
                levelTimer.StartTimer(true);
            Destroy(this);
            return;
        }
        StartCoroutine(Intro());
    }

    static void SetTouch(bool on)
    {
        if (TouchTiltInput.Instance != null)
            TouchTiltInput.Instance.touchEnabled = on;
    }

    static void PlayClip(AudioClip clip)
    {
        if (clip != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(clip);
    }

    public IEnumerator Intro()
    {
        SetTouch(false);
        yield return new WaitForSeconds(0.2f);
        if (popObjects != null)
            foreach (GameObject pop in popObjects)
            {
                PlayClip(popClip);
                if (pop != null)
                    StartCoroutine(Pop(pop));
                yield return new WaitForSeconds(1.0f);
            }
        SetTouch(true);
        if (levelTimer != null)
            levelTimer.StartTimer(true);
        PlayClip(finalClip);
        if (finalObject != null)
            StartCoroutine(Pop(finalObject));
        Destroy(gameObject, 2.0f);
    }

    public IEnumerator Pop(GameObject target)
    {
        if (target.animation != null)
            target.animation.Play();
        yield return new WaitForSeconds(0.8f);
        Destroy(target, 2.0f);
    }
}
