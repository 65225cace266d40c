using System.Collections;
using MirelEngine;

// The level's intro: pops its objects one by one, then hands the controls to the player.
public class LevelIntroSequence : MonoBehaviour
{
    public GameObject[] popObjects;
    public GameObject finalObject;
    public LevelTimer levelTimer;
    public AudioClip popClip;
    public AudioClip finalClip;

    public IEnumerator Intro() { throw Unbuilt.Member("LevelIntroSequence", "Intro"); }
    public IEnumerator Pop(GameObject target) { throw Unbuilt.Member("LevelIntroSequence", "Pop"); }
}
