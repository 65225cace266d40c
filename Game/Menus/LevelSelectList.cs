using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The scrolling list of a page's packs and levels; one per platform is Current.
public abstract class LevelSelectList : MonoBehaviour
{
    public static LevelSelectList Current;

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
    public virtual void SetAlpha(float a) { throw Unbuilt.Member("LevelSelectList", "SetAlpha"); }
    public virtual float GetAlpha() { throw Unbuilt.Member("LevelSelectList", "GetAlpha"); }
    public virtual void SetDarkness(float d) { throw Unbuilt.Member("LevelSelectList", "SetDarkness"); }
    public virtual float GetDarkness() { throw Unbuilt.Member("LevelSelectList", "GetDarkness"); }
    public virtual void SetShown(bool s) { throw Unbuilt.Member("LevelSelectList", "SetShown"); }
    public virtual bool GetShown() { throw Unbuilt.Member("LevelSelectList", "GetShown"); }

    public bool IsInputActive() { throw Unbuilt.Member("LevelSelectList", "IsInputActive"); }
    public void SetInputEnabled(bool on) { throw Unbuilt.Member("LevelSelectList", "SetInputEnabled"); }
}
