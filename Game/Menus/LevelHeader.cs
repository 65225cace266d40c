using System.Collections;
using MirelEngine;

// The category header above the selected level's details.
public class LevelHeader : MonoBehaviour
{
    public static string[] NamesA;
    public static string[] ShortNamesA;
    public static string[] NamesB;
    public static string[] ShortNamesB;
    public static string TitlePrefix = "";

    public string[] names;
    public string[] shortNames;
    public MedalRow medalRow;
    public string shortName = "";
    public TextMesh countText;
    public TextMesh bestText;
    public Renderer noBestMarker;
    public Material reservedMaterial;
    public Renderer icon;
    public TextMesh titleText;
    public TextMesh messageText;
    public Component group;
    public Material plainMaterial;
    public Material gameCenterMaterial;
    public Material[] modeMaterials;   // three
    public Renderer note;
    public int selectedIndex;
    public int category = -1;          // -1 none
    public int bestValue;
    public int countValue;
    public Vector3 iconScale = new Vector3(20f, 1f, 20f);

    public void Refresh() { throw Unbuilt.Member("LevelHeader", "Refresh"); }
    public void ShowMode(int mode) { throw Unbuilt.Member("LevelHeader", "ShowMode"); }
    public void ShowForLevel(string levelId) { throw Unbuilt.Member("LevelHeader", "ShowForLevel"); }
    public void SelectCategory(int index, LevelInfo level) { throw Unbuilt.Member("LevelHeader", "SelectCategory"); }
    public void Hide() { throw Unbuilt.Member("LevelHeader", "Hide"); }
    public void SetGroupVisible(bool on) { throw Unbuilt.Member("LevelHeader", "SetGroupVisible"); }
    public IEnumerator ShowForLevelAfter(float delay, string levelId) { throw Unbuilt.Member("LevelHeader", "ShowForLevelAfter"); }
    public IEnumerator FlashMessage(string text, float delay, bool fadeOut, float hold, float fadeTime) { throw Unbuilt.Member("LevelHeader", "FlashMessage"); }
}
