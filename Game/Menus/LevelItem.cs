using MirelEngine;

// One level row of the 3D level list; pooled, so `shown` tells whether the row is in use.
public class LevelItem : MonoBehaviour
{
    public TextMesh label;
    public Renderer background;
    public Renderer stateIcon;
    public GameObject decoration;
    public LevelInfo level;          // may be null while the row is free
    public ShowToggle header;        // the header of the row's pack
    public Renderer lockIcon;
    public int levelIndex;
    public bool locked;
    public bool shown = true;

    public bool IsLocked() { return locked; }
    public bool IsShown() { return shown; }

    // A locked row shows the locked text in place of its name; unlocking leaves the text for the
    // caller to put back.
    public void SetLocked(bool locked)
    {
        this.locked = locked;
        if (locked && label != null)
            label.text = LevelSelectList.LockedRowText;
        if (lockIcon != null)
            lockIcon.enabled = shown && locked;
    }

    public void SetShown(bool shown)
    {
        this.shown = shown;
        if (background != null)
            background.enabled = shown;
        if (lockIcon != null)
            lockIcon.enabled = shown && locked;
        if (stateIcon != null)
            stateIcon.enabled = shown;
        if (decoration != null)
            decoration.active = shown;
    }
}
