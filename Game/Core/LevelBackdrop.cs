using System.Collections.Generic;
using MirelEngine;

// The scene's backdrop, chosen by the current level's type.
public class LevelBackdrop : MonoBehaviour
{
    public static LevelBackdrop Instance;

    public List<BackdropVariant> variants;
    public GameObject instanceA;
    public GameObject instanceB;
    public Transform parent;
    public Material material1;
    public Material material2;
    public Material material3;
    public GameObject quad;

    public void ApplyForLevel() { throw Unbuilt.Member("LevelBackdrop", "ApplyForLevel"); }
    public void ApplyVariant(LevelTheme variant) { throw Unbuilt.Member("LevelBackdrop", "ApplyVariant"); }
    public void Reset() { throw Unbuilt.Member("LevelBackdrop", "Reset"); }
}
