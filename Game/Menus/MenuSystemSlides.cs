using System.Collections;
using MirelEngine;

// The menu's slides and the end-of-level result sequence.
public partial class MenuSystem
{
    public void HideMenuChildren() { throw Unbuilt.Member("MenuSystem", "HideMenuChildren"); }
    public void RestoreMenuChildren() { throw Unbuilt.Member("MenuSystem", "RestoreMenuChildren"); }
    public void SlideChildToRest(string childName, float duration) { throw Unbuilt.Member("MenuSystem", "SlideChildToRest"); }
    public void LiftListPanel(float duration) { throw Unbuilt.Member("MenuSystem", "LiftListPanel"); }
    public IEnumerator FadeToBlack() { throw Unbuilt.Member("MenuSystem", "FadeToBlack"); }
    public IEnumerator SlideInLevelPanel() { throw Unbuilt.Member("MenuSystem", "SlideInLevelPanel"); }
    public IEnumerator PlayResultSequence() { throw Unbuilt.Member("MenuSystem", "PlayResultSequence"); }
    public IEnumerator AnimateUnlockProgress() { throw Unbuilt.Member("MenuSystem", "AnimateUnlockProgress"); }
    public IEnumerator AnimateProgress(float from, float to, int span) { throw Unbuilt.Member("MenuSystem", "AnimateProgress"); }

    // Puts a scale back once a punch on it has run out; the header's icon uses it too.
    public IEnumerator SetScaleAfter(Transform target, float delay, Vector3 scale)
    {
        yield return new WaitForSeconds(delay);
        if (target != null)
            target.localScale = scale;
    }
}
