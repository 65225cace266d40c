using System.Collections.Generic;
using MirelEngine;

// The piece catalogue: piece prefabs by name, from the one catalogue prefab among the resources.
public class ThemeLoader : MonoBehaviour
{
    public static Dictionary<string, GameObject> table;   // built once per run

    public GameObject[] pieces;

    // The piece table, built on first use from the catalogue prefab (which is not instantiated).
    // Null, after one error, while the catalogue or its ThemeLoader is missing.
    public static Dictionary<string, GameObject> LoadPiece()
    {
        if (table != null)
            return table;
        GameObject catalogue = Resources.Load(GameNames.Resources.PieceCatalogue, typeof(GameObject)) as GameObject;
        if (catalogue == null)
        {
            Debug.LogError("ThemeLoader: the piece catalogue '" + GameNames.Resources.PieceCatalogue +
                           "' is not among the resources; no piece can be placed");
            return null;
        }
        ThemeLoader loader = catalogue.GetComponent<ThemeLoader>();
        if (loader == null)
        {
            Debug.LogError("ThemeLoader: the piece catalogue '" + catalogue.name + "' has no ThemeLoader; no piece can be placed");
            return null;
        }
        loader.BuildTable();
        return table;
    }

    // Every prefab of `pieces` under its object name, in array order. A missing entry is passed
    // over; of two prefabs with one name the first is kept, so the catalogue's order decides.
    public void BuildTable()
    {
        Dictionary<string, GameObject> built = new Dictionary<string, GameObject>(pieces == null ? 0 : pieces.Length);
        if (pieces != null)
            foreach (GameObject piece in pieces)
            {
                if (piece == null)
                    continue;
                if (built.ContainsKey(piece.name))
                {
                    Debug.LogWarning("ThemeLoader: the piece catalogue names '" + piece.name + "' twice; the first is kept");
                    continue;
                }
                built.Add(piece.name, piece);
            }
        table = built;
    }
}
