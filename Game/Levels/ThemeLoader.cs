using System.Collections.Generic;
using MirelEngine;

// The piece catalogue: piece prefabs by name.
public class ThemeLoader : MonoBehaviour
{
    public static Dictionary<string, GameObject> table;   // built once per run

    public GameObject[] pieces;

    public static Dictionary<string, GameObject> LoadPiece() { throw Unbuilt.Member("ThemeLoader", "LoadPiece"); }
    public void BuildTable() { throw Unbuilt.Member("ThemeLoader", "BuildTable"); }
}
