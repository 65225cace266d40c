using System.Collections.Generic;
using MirelEngine;

// Developer tool: shows the next object with five tweens on Space.
public class TweenShowcase : MonoBehaviour
{
    public List<GameObject> objects;
    public int nextIndex;

    void Update()
    {
        if (!Input.GetKeyDown(KeyCode.Space) || objects == null || nextIndex >= objects.Count)
            return;
        GameObject shown = objects[nextIndex];
        shown.renderer.enabled = true;
        TweenEngine.StartMoveFromTween(shown, TweenEngine.MakeArgs("position", new Vector3(-7f, 7f, 0f), "time", 1.0f));
        TweenEngine.StartScaleTween(shown, TweenEngine.MakeArgs(
            "scale", new Vector3(32f, 32f, 32f), "time", 1, "easetype", (TweenEngine.EaseType)1));
        TweenEngine.StartPresetTween(shown, TweenEngine.MakeArgs(
            "amount", new Vector3(15f, 15f, 15f), "delay", 0.75f, "time", 1.0f));
        TweenEngine.StartTransformTweenA(shown, TweenEngine.MakeArgs(
            "position", new Vector3((float)(1.7 * nextIndex - 4.0), -5f, 0f), "time", 1.5f, "delay", 1.8f));
        TweenEngine.StartTransformTweenB(shown, TweenEngine.MakeArgs(
            "scale", new Vector3(5f, 5f, 5f), "time", 1.5f, "delay", 1.8f));
        ++nextIndex;
    }
}
