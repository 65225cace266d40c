using System.Collections;
using MirelEngine;

// A pointer graphic that shows up with its hint card and goes away after it.
public class HintPointer : MonoBehaviour
{
    public GameObject pointer;
    public HintOverlay card;

    // The shown size; the negative x mirrors the graphic.
    public static readonly Vector3 ShownScale = new Vector3(-19.63f, 19.63f, 19.63f);

    void Start()
    {
        pointer.transform.localScale = Vector3.one * HintOverlay.HiddenScale;
        pointer.renderer.enabled = false;
        StartCoroutine(Run());
    }

    // Counts real time, so it runs while the game is paused.
    public IEnumerator Run()
    {
        yield return StartCoroutine(GameUtil.WaitRealtime(HintOverlay.GuardSeconds));
        pointer.renderer.enabled = true;
        TweenEngine.StartTransformTweenB(pointer, TweenEngine.MakeArgs(
            "scale", ShownScale, "time", 0.5f, "userealtime", true));
        while (true)
        {
            if (card != null && card.shown)
            {
                yield return null;
                continue;
            }
            pointer.SetActiveRecursively(false);
            yield return null;
            yield return null;
        }
    }
}
