using System.Collections;
using MirelEngine;

// The menu's tutorial: steps of animated sprites with a pointer and a focus window.
public class MenuTutorial : MonoBehaviour
{
    public static MenuTutorial Instance;

    public FocusOverlay overlay;
    public TutorialStep[] steps;
    public Renderer blocker;
    public Animation stepAnimation;
    public Renderer pointer;
    public Transform pointerTransform;
    public TutorialStep currentStep;
    public Vector3 pointerBase;
    public float bobAmplitude = 0.4f;
    public Vector3 bobDirection;
    public bool running;
    public int stepIndex;
    public bool stepBusy;
    public float fadeTime = 0.2f;   // seconds

    public virtual void MarkDone() { throw Unbuilt.Member("MenuTutorial", "MarkDone"); }
    public IEnumerator FadeIn() { throw Unbuilt.Member("MenuTutorial", "FadeIn"); }
    public IEnumerator FadeOut() { throw Unbuilt.Member("MenuTutorial", "FadeOut"); }
    public IEnumerator WaitForTapOrTime(float seconds) { throw Unbuilt.Member("MenuTutorial", "WaitForTapOrTime"); }
    public IEnumerator FadeSprite(Renderer sprite, float from, float to, float duration, bool hideAtEnd, bool destroyAtEnd)
    {
        throw Unbuilt.Member("MenuTutorial", "FadeSprite");
    }
    public IEnumerator RunStep() { throw Unbuilt.Member("MenuTutorial", "RunStep"); }
}
