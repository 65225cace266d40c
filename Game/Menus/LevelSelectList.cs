using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The scrolling list of a page's packs and levels; one per platform is Current.
public abstract class LevelSelectList : MonoBehaviour
{
    public static LevelSelectList Current;

    // What a locked row shows instead of its level's name, in both lists.
    public const string LockedRowText = "Locked";
    public const string MenuCameraName = GameNames.Objects.MenuCamera;

    public MenuSystem menuSystem;
    public List<Bucket> packs;
    public AudioClip clickSound;
    public AudioClip unlockSound;
    public GameObject unlockEffect;
    public Bucket unlockingPack;
    public float scrollSpeed;
    public float offset;            // pixels from the top of the content
    public float restOffset;
    public float savedOffset;
    public float dragDelta;         // screen pixels
    public float lastPointerY;
    public int selectedRow = -1;    // counted over all packs
    public float velocity;          // pixels per frame
    public float releaseTime;
    public bool inputEnabled;
    public bool touching;
    public bool shown;
    public float darkness;          // 0 none to 1 black
    public float alpha;
    public Color tint = new Color(1f, 1f, 1f, 1f);
    public float contentHeight;
    public int revealedCount;

    // The registered list lives as long as the menu system does: it goes along into the level and
    // editor scenes, where the result sequence reveals an opened pack in it and the editor hides
    // it, and comes back with its packs into the next menu scene. The copy that scene brings
    // along gives way to it. False for such a copy, which is gone at the end of the frame.
    protected bool KeepAcrossScenes(params GameObject[] alongWith)
    {
        if (Current != null && Current != this)
        {
            Destroy(gameObject);
            return false;
        }
        Current = this;
        DontDestroyOnLoad(gameObject);
        foreach (GameObject kept in alongWith)
            if (kept != null && kept.transform.parent == null)
                DontDestroyOnLoad(kept);
        return true;
    }

    public abstract IEnumerator PlayScrollHint();
    public abstract IEnumerator PlayUnlock();
    public abstract IEnumerator FadeIn();
    public abstract void ResetTint();
    public abstract void BeginDrag();
    public abstract void RefreshLevel(int packIndex, int levelIndex);
    public abstract void RefreshLevelNames();
    public abstract void SetPacks(List<Bucket> packs, bool useAlternateRect);
    public abstract void RestoreSavedOffset();
    public abstract void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound);
    // The shared behaviour of the last six slots: the list keeps its opacity in `tint`'s alpha and
    // its dimming as a grey `tint`, so whatever it draws takes both from one colour.
    public virtual void SetAlpha(float a)
    {
        alpha = a;
        tint.a = a;
    }

    public virtual float GetAlpha() { return alpha; }

    public virtual void SetDarkness(float d)
    {
        darkness = d;
        tint = new Color(1f - d, 1f - d, 1f - d, tint.a);
    }

    public virtual float GetDarkness() { return darkness; }
    public virtual void SetShown(bool s) { shown = s; }
    public virtual bool GetShown() { return shown; }

    // A level's name as a row shows it: without Game Center its leaderboard word reads otherwise.
    public string RowText(string levelName)
    {
        if (levelName == null)
            return "";
        if (GameCenterSupported() || levelName.IndexOf(MenuSystem.GameCenterWord, System.StringComparison.Ordinal) < 0)
            return levelName;
        return levelName.Replace(MenuSystem.GameCenterWord, MenuSystem.GameCenterReplacement);
    }

    protected virtual bool GameCenterSupported() { return GameCenterSettings.IsSupported(); }

    // Drags and taps count only while the list takes input and the scene's tap gate is open;
    // both lists ask at the moment a drag, tap or header tap happens.
    public bool IsInputActive()
    {
        TapInput gate = TapInput.Current;
        if (gate != null && !gate.isEnabled)
            return false;
        return inputEnabled;
    }

    // Switching input off freezes the list where it stands: the rest offset takes the current one.
    public void SetInputEnabled(bool on)
    {
        inputEnabled = on;
        if (!on)
            restOffset = offset;
    }

    // Ends a drag in progress without a fling; the level's HUD does so when it starts.
    public void SetDragging(bool dragging)
    {
        touching = dragging;
        if (!dragging)
        {
            dragDelta = 0f;
            velocity = 0f;
        }
    }
}
