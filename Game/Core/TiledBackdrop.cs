using System.Collections.Generic;
using MirelEngine;

// An endless row of background tiles along z that follows the camera's view.
public class TiledBackdrop : MonoBehaviour
{
    public new Camera camera;
    public GameObject tilePrefab;
    public GameObject[] decorations;
    public LinkedList<GameObject> tiles;
    public Transform anchor;
    public bool decorate;
    public Vector3 tileOffset;
    public Vector3 decorationPosition0 = new Vector3(1.33f, 48.5f, 34.3f);
    public Vector3 decorationPosition1 = new Vector3(1.33f, 79.32f, 125.9f);
    public Vector3 decorationPosition2 = new Vector3(1.33f, 34.1f, 169.2f);
    public float overlap = 0.01f;
    public float margin = 0.05f;

    public float TileLength() { throw Unbuilt.Member("TiledBackdrop", "TileLength"); }
    public int NeededCount() { throw Unbuilt.Member("TiledBackdrop", "NeededCount"); }
    public void AddTile(int end) { throw Unbuilt.Member("TiledBackdrop", "AddTile"); }
}
