using MirelEngine;

// One level row of the 3D level list.
public class LevelItem : MonoBehaviour
{
    public TextMesh label;
    public Renderer background;
    public Renderer stateIcon;
    public GameObject decoration;
    public LevelInfo level;
    public ShowToggle header;
    public Renderer lockIcon;
    public int levelIndex;
    public bool locked;
    public bool shown = true;

    public bool IsLocked() { throw Unbuilt.Member("LevelItem", "IsLocked"); }
    public bool IsShown() { throw Unbuilt.Member("LevelItem", "IsShown"); }
    public void SetLocked(bool locked) { throw Unbuilt.Member("LevelItem", "SetLocked"); }
    public void SetShown(bool shown) { throw Unbuilt.Member("LevelItem", "SetShown"); }
}
