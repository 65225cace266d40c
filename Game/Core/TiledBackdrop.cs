using System.Collections.Generic;
using MirelEngine;

// An endless row of background tiles along z that follows the camera's view: tiles are added
// until the view is covered, then the one that fell out of view at one end moves to the other.
public class TiledBackdrop : MonoBehaviour
{
    public const int Front = -1;
    public const int Back = 1;

    public new Camera camera;                 // Camera.main when none is set
    public GameObject tilePrefab;
    public GameObject[] decorations;          // one of them goes on each new tile when decorating
    public LinkedList<GameObject> tiles;      // front (lowest z) first
    public Transform anchor;
    public bool decorate;
    public Vector3 tileOffset;
    public Vector3 decorationPosition0 = new Vector3(1.33f, 48.5f, 34.3f);
    public Vector3 decorationPosition1 = new Vector3(1.33f, 79.32f, 125.9f);
    public Vector3 decorationPosition2 = new Vector3(1.33f, 34.1f, 169.2f);
    public float overlap = 0.01f;
    public float margin = 0.05f;

    bool loggedSingleTile;

    void Start()
    {
        anchor = transform;
        if (camera == null)
            camera = Camera.main;
        if (tiles == null)
            tiles = new LinkedList<GameObject>();
        AddTile(Front);
        AddTile(Back);
    }

    public float TileLength()
    {
        if (tilePrefab == null || tilePrefab.renderer == null)
        {
            Debug.Log("TiledBackdrop: no tile prefab with a renderer; tiles count as 1 long");
            return 1.0f;
        }
        return tilePrefab.renderer.bounds.size.z;
    }

    // The view's z range at the anchor's depth, seen from the camera.
    void ViewEdges(out float left, out float right)
    {
        float depth = Mathf.Abs((float)((double)anchor.position.x - camera.transform.position.x));
        left = camera.ViewportToWorldPoint(new Vector3(0f, 0f, depth)).z;
        right = camera.ViewportToWorldPoint(new Vector3(1f, 0f, depth)).z;
    }

    public int NeededCount()
    {
        float left, right;
        ViewEdges(out left, out right);
        float width = Mathf.Abs((float)((double)right - left));
        float length = TileLength();
        return Mathf.CeilToInt((float)((width + 2.0 * margin) / length)) + 1;
    }

    public void AddTile(int end)
    {
        if (end != Front && end != Back)
        {
            Debug.Log("TiledBackdrop.AddTile: end " + InvariantText.Format(end) + " is neither front (-1) nor back (1)");
            return;
        }
        if (tilePrefab == null)
        {
            Debug.LogWarning("TiledBackdrop.AddTile: no tile prefab");
            return;
        }
        if (tiles == null)
            tiles = new LinkedList<GameObject>();
        if (anchor == null)
            anchor = transform;
        Vector3 at = tiles.Count == 0 ? anchor.position + tileOffset : NextTo(end);
        GameObject tile = (GameObject)Object.Instantiate(tilePrefab, at, Quaternion.identity);
        Transform placed = tile.transform;
        Vector3 scale = placed.localScale;
        placed.parent = anchor;
        placed.localScale = scale;
        placed.localRotation = Quaternion.identity;
        if (end == Front)
            tiles.AddFirst(tile);
        else
            tiles.AddLast(tile);
        if (decorate && decorations != null && decorations.Length > 0)
            Decorate(placed);
    }

    void Decorate(Transform tile)
    {
        int pick = Random.Range(0, decorations.Length);
        GameObject chosen = decorations[pick];
        if (chosen == null)
            return;
        GameObject made = (GameObject)Object.Instantiate(chosen, tile.position, Quaternion.Euler(0f, 180f, 0f));
        made.transform.parent = tile;
        if (pick == 0)
            made.transform.localPosition = decorationPosition0;
        else if (pick == 1)
            made.transform.localPosition = decorationPosition1;
        else if (pick == 2)
            made.transform.localPosition = decorationPosition2;
    }

    static Bounds TileBounds(GameObject tile)
    {
        Renderer shown = tile != null ? tile.renderer : null;
        return shown != null ? shown.bounds : new Bounds(tile != null ? tile.transform.position : Vector3.zero, Vector3.zero);
    }

    void Update()
    {
        if (camera == null || anchor == null || tiles == null || tiles.Count == 0 || tilePrefab == null)
            return;
        float left, right;
        ViewEdges(out left, out right);
        float innerLeft = (float)((double)left + margin);
        float innerRight = (float)((double)right - margin);
        int needed = NeededCount();
        // One tile at a time per end, so a frame adds at most what the view lacks.
        while (tiles.Count < needed)
        {
            int before = tiles.Count;
            if (innerLeft < TileBounds(tiles.First.Value).min.z)
                AddTile(Front);
            if (tiles.Count < needed && TileBounds(tiles.Last.Value).max.z < innerRight)
                AddTile(Back);
            if (tiles.Count == before)
                break;
        }
        if (TileBounds(tiles.Last.Value).max.z < innerRight)
            MoveTile(Back);
        else if (innerLeft < TileBounds(tiles.First.Value).min.z)
            MoveTile(Front);
    }

    // The tile at the far end of the row moves to the other end: +1 the first to the back, -1
    // the last to the front.
    void MoveTile(int to)
    {
        if (tiles.Count < 2)
        {
            if (!loggedSingleTile)
                Debug.Log("TiledBackdrop: a single tile cannot move to the other end");
            loggedSingleTile = true;
            return;
        }
        GameObject moved = to == Back ? tiles.First.Value : tiles.Last.Value;
        if (to == Back)
            tiles.RemoveFirst();
        else
            tiles.RemoveLast();
        moved.transform.position = NextTo(to);
        if (to == Back)
            tiles.AddLast(moved);
        else
            tiles.AddFirst(moved);
    }

    // Where a tile goes beside the row's first (-1) or last (+1) tile, overlapping it a little.
    Vector3 NextTo(int end)
    {
        float length = TileLength();
        if (end == Front)
            return tiles.First.Value.transform.position + anchor.forward * (float)((double)overlap - length);
        return tiles.Last.Value.transform.position + anchor.forward * (float)((double)length - overlap);
    }
}
