using MirelEngine;

// The five medals of the selected level, with a pointer at one of them.
public class MedalRow : MonoBehaviour
{
    public static MedalRow Instance;

    public Renderer[] medals;       // five
    public Transform[] anchors;
    public Renderer[] extras;
    public Renderer unlockMarker;
    public Renderer pageMarker;
    public Renderer pointer;
    public Material rankPointerMaterial;
    public Material bonusPointerMaterial;

    public void Refresh() { throw Unbuilt.Member("MedalRow", "Refresh"); }
    public void ShowMedals(LevelResult result) { throw Unbuilt.Member("MedalRow", "ShowMedals"); }
    public void RevealNewMedals(LevelResult before, LevelResult after) { throw Unbuilt.Member("MedalRow", "RevealNewMedals"); }
    public void PointAt(int medal) { throw Unbuilt.Member("MedalRow", "PointAt"); }
    public void HidePointer() { throw Unbuilt.Member("MedalRow", "HidePointer"); }
    public void HideAll() { throw Unbuilt.Member("MedalRow", "HideAll"); }
}
