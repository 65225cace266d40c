using System.Collections;
using MirelEngine;

// The menu's slides and the end-of-level result sequence.
public partial class MenuSystem
{
    // Parked beside the play area, the menu moves its children out of the way and its list
    // neither shows nor takes input.
    public void HideMenuChildren()
    {
        if (slideOffsets != null)
            foreach (PositionRecord entry in slideOffsets)
                if (entry.transform != null)
                    entry.transform.localPosition += entry.position;
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
        {
            list.SetInputEnabled(false);
            list.SetShown(false);
        }
        if (recordPanel != null)
            recordPanel.HideAll();
        if (levelHeader != null)
            levelHeader.Hide();
        if (overlayMaterial != null)
            overlayMaterial.color = new Color(0f, 0f, 0f, 0f);
    }

    // Back in the menu scene every direct child returns to where Start found it.
    public void RestoreMenuChildren()
    {
        if (restPoses != null)
            foreach (PositionRecord entry in restPoses)
                if (entry.transform != null)
                    entry.transform.localPosition = entry.position;
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.ResetTint();
        ReselectCurrent();
    }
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
