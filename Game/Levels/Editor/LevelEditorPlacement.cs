using System.Collections.Generic;
using MirelEngine;

// Placing new pieces, tile chains, deleting and duplicating.
//
// A tile chain runs along Z: every tile's root sits at its near end and the next tile starts
// where it ends, overlapping it by depthEpsilon when it was inserted here. Inserting, deleting or
// stretching a tile slides every tile beyond it by the change, so the chain stays closed.
public partial class LevelEditor
{
    // What the editor does with a piece, from its tag. Placement, deletion and copying accept any
    // tag containing the obstacle text as an obstacle.
    public enum PieceKind { Unknown = 0, GroundTile, CeilingTile, Decoration, Obstacle, Special, PointMarker }

    const string kUnknownKindError = "LevelEditor: no piece kind is tagged ";
    const string kCannotCopyError = "LevelEditor: cannot copy a piece tagged ";
    const float kTileDepth = 0.5f;
    const float kNearDepth = -0.5f;          // decorations and obstacles, every other one
    const float kFarDepthStep = 0.5f;        // the others a further step away
    const float kSpecialDepth = -5.5f;
    const float kPointMarkerDepth = 0.2f;
    const float kDuplicateOffset = 2.5f;     // along Z

    public static PieceKind KindOf(string tag)
    {
        if (tag == null)
            return PieceKind.Unknown;
        if (tag == GameNames.Tags.GroundTile)
            return PieceKind.GroundTile;
        if (tag == GameNames.Tags.CeilingTile)
            return PieceKind.CeilingTile;
        if (tag == GameNames.Tags.Decoration)
            return PieceKind.Decoration;
        if (tag.IndexOf(GameNames.Tags.Obstacle, System.StringComparison.Ordinal) >= 0)
            return PieceKind.Obstacle;
        if (tag == GameNames.Tags.Special)
            return PieceKind.Special;
        if (tag == GameNames.Tags.PointMarkerPiece)
            return PieceKind.PointMarker;
        return PieceKind.Unknown;
    }

    static bool StartsWith(string name, string prefix)
    {
        return name != null && name.StartsWith(prefix, System.StringComparison.Ordinal);
    }

    // The builder's chain of a tile kind.
    List<GameObject> ChainOf(PieceKind kind)
    {
        if (levelBuilder == null)
            return null;
        return kind == PieceKind.GroundTile ? levelBuilder.groundTiles : levelBuilder.ceilingTiles;
    }

    void PlaySound(AudioClip clip)
    {
        if (clip != null)
            SoundManager.Instance.Play(clip);
    }

    // The depth plane X of a new piece; decorations and obstacles alternate between two planes,
    // each kind on its own.
    float PlacementDepth(string tag)
    {
        switch (KindOf(tag))
        {
            case PieceKind.GroundTile:
            case PieceKind.CeilingTile:
                return kTileDepth;
            case PieceKind.Decoration:
                decorationDepthToggle = !decorationDepthToggle;
                return kNearDepth - (decorationDepthToggle ? kFarDepthStep : 0f);
            case PieceKind.Obstacle:
                obstacleDepthToggle = !obstacleDepthToggle;
                return kNearDepth - (obstacleDepthToggle ? kFarDepthStep : 0f);
            case PieceKind.Special:
                return kSpecialDepth;
            case PieceKind.PointMarker:
                return kPointMarkerDepth;
        }
        Debug.LogError(kUnknownKindError + tag);
        return 0f;
    }

    // A palette piece starts following the pointer as a ghost; for a tile, the screen strips at
    // the far ends of its chain's visible tiles are where it can go.
    public void StartPlacing(GameObject prefab)
    {
        ClearSelection();
        pointer = Input.mousePosition;
        if (prefab == null || mainCamera == null)
        {
            Debug.LogError(prefab == null ? "LevelEditor.StartPlacing: no piece to place"
                                          : "LevelEditor.StartPlacing: no main camera to place a piece under");
            return;
        }
        if (ghost != null)
            DiscardGhost();
        string tag = prefab.tag;
        float depth = PlacementDepth(tag);
        Vector3 cameraPosition = mainCamera.transform.position;
        Vector3 at = mainCamera.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, cameraPosition.x - depth));
        GameObject made = Object.Instantiate(prefab, at, prefab.transform.rotation) as GameObject;
        if (made == null)
        {
            Debug.LogError("LevelEditor.StartPlacing: piece '" + prefab.name + "' could not be copied");
            return;
        }
        made.transform.parent = levelRoot;
        // The ghost neither collides nor falls while it follows the pointer.
        foreach (Collider collider in made.GetComponentsInChildren<Collider>(true))
            Object.DestroyImmediate(collider);
        foreach (Rigidbody body in made.GetComponentsInChildren<Rigidbody>(true))
            Object.DestroyImmediate(body);
        ghost = made.transform;
        ghostTag = tag;
        ghostPrefab = prefab;

        groundEdges.Clear();
        PieceKind kind = KindOf(tag);
        List<GameObject> chain = kind == PieceKind.GroundTile || kind == PieceKind.CeilingTile ? ChainOf(kind) : null;
        if (chain != null)
            foreach (GameObject tile in chain)
            {
                if (tile == null || StartsWith(tile.name, GameNames.Editor.TileNamePrefixA))
                    continue;
                Renderer[] renderers = tile.GetComponentsInChildren<Renderer>();
                if (renderers.Length == 0)
                    continue;
                Bounds b = GameUtil.GetCombinedRendererBounds(renderers);
                Vector3 v = mainCamera.WorldToViewportPoint(new Vector3(0f, cameraPosition.y, b.max.z));
                if (!(0f < v.x && v.x < 1f))
                    continue;
                Vector3 s = mainCamera.ViewportToScreenPoint(new Vector3(v.x, v.y, 0f));
                groundEdges.Add(new GroundEdge(tile, Rect.MinMaxRect(s.x - insertZoneHalfWidth, 0f, s.x + insertZoneHalfWidth, Screen.height)));
            }
        PlaySound(selectSound);
        dragMode = DragMode.Place;
    }

    // The ghost follows the pointer on its own depth plane.
    public void DragGhost()
    {
        if (ghost == null)
            return;
        Vector3 p = ghost.position;
        Vector3 w = PointerWorldAtDepth(p.x);
        ghost.position = new Vector3(p.x, w.y, w.z);
    }

    void DiscardGhost()
    {
        if (ghost != null)
            Object.Destroy(ghost.gameObject);
        ghost = null;
        ghostTag = "";
        groundEdges.Clear();
    }

    // The ghost becomes a real piece where it was released: a tile only inside an insertion zone,
    // anything over the editor's controls nowhere.
    public void DropGhost()
    {
        if (ghost == null)
        {
            groundEdges.Clear();
            return;
        }
        if (IsPointerOverEditorUi())
        {
            DiscardGhost();
            return;
        }
        PieceKind kind = KindOf(ghostTag);
        if (kind == PieceKind.Unknown || levelBuilder == null)
        {
            // Nothing to register it with: the ghost goes rather than staying in the level as a
            // piece no list holds, and the level is left as it was.
            if (kind == PieceKind.Unknown)
                Debug.LogError(kUnknownKindError + ghostTag);
            else
                Debug.LogError("LevelEditor.DropGhost: no level builder to add the piece to");
            DiscardGhost();
            return;
        }
        if (kind == PieceKind.GroundTile || kind == PieceKind.CeilingTile)
        {
            GameObject after = null;
            Vector2 at = new Vector2(pointer.x, pointer.y);
            foreach (GroundEdge edge in groundEdges)
                if (edge.tile != null && edge.zone.Contains(at))
                {
                    after = edge.tile;
                    break;
                }
            bool inserted = after != null && InsertTile(after, kind);
            PlaySound(inserted ? insertSound : deleteSound);
        }
        else
        {
            GameObject piece = Object.Instantiate(ghostPrefab, ghost.position, ghost.rotation) as GameObject;
            if (piece == null)
                Debug.LogError("LevelEditor.DropGhost: piece '" + ghostPrefab.name + "' could not be copied");
            else
            {
                piece.transform.parent = ghost.parent;
                switch (kind)
                {
                    case PieceKind.Decoration:
                        piece.AddComponent(typeof(BoxCollider));
                        levelBuilder.AddDecoration(piece, level);
                        break;
                    case PieceKind.Obstacle:
                        levelBuilder.AddObstacle(piece, level);
                        break;
                    case PieceKind.Special:
                        levelBuilder.AddSpecial(piece, level);
                        break;
                    case PieceKind.PointMarker:
                        piece.AddComponent(typeof(BoxCollider));
                        levelBuilder.AddPointMarker(piece.transform, level);
                        break;
                }
            }
        }
        DiscardGhost();
        SaveLevelText();
        MakeAllBodiesKinematic();
    }

    // A copy of the ghost's prefab goes in right after `previous`, starting at the height where
    // it ends; the tiles beyond slide on by its length and rise. False when either tile lacks the
    // sizes a chain needs.
    bool InsertTile(GameObject previous, PieceKind kind)
    {
        ScaleHelper p = previous.GetComponent<ScaleHelper>();
        if (p == null)
        {
            Debug.LogError("LevelEditor: tile '" + previous.name + "' has no ScaleHelper; nothing can be inserted after it");
            return false;
        }
        Vector3 at = previous.transform.position + new Vector3(0f, 0f, p.GetDepth() - depthEpsilon);
        GameObject tile = Object.Instantiate(ghostPrefab, at, ghost.rotation) as GameObject;
        if (tile == null)
        {
            Debug.LogError("LevelEditor.DropGhost: piece '" + ghostPrefab.name + "' could not be copied");
            return false;
        }
        ScaleHelper n = tile.GetComponent<ScaleHelper>();
        if (n == null)
        {
            Debug.LogError("LevelEditor: tile '" + ghostPrefab.name + "' has no ScaleHelper; it cannot join a chain");
            Object.Destroy(tile);
            return false;
        }
        Transform t = tile.transform;
        t.parent = ghost.parent;
        if (kind == PieceKind.GroundTile)
            t.localPosition += new Vector3(0f, p.endHeight - n.startHeight, 0f);
        else
            t.localPosition -= new Vector3(0f, p.startHeight - n.endHeight, 0f);
        foreach (GameObject face in GameUtil.FindChildrenWithTag(t, GameNames.Tags.FaceChild))
            ExtendFaceAway(face, kind == PieceKind.CeilingTile);
        foreach (GameObject face in GameUtil.FindChildrenCompareTag(t, GameNames.Tags.FaceChild))
            AddFaceComponent(face);
        n.RefreshTextMeshes();
        // Every tile beyond the previous one's start moves on, including one an earlier insert
        // placed at the same spot, which overlaps the previous tile by depthEpsilon.
        ShiftPiecesAfter(ChainOf(kind), previous.transform.localPosition.z + depthEpsilon, n.endHeight - n.startHeight,
                         n.GetDepth() - depthEpsilon);
        if (kind == PieceKind.GroundTile)
            levelBuilder.AddGroundTile(tile, level);
        else
            levelBuilder.AddCeilingTile(tile, level);
        return true;
    }

    // Moves every piece of the list that lies strictly beyond fromZ (a NaN is beyond nothing).
    public void ShiftPiecesAfter(List<GameObject> pieces, float fromZ, float dy, float dz)
    {
        if (pieces == null)
            return;
        Vector3 step = new Vector3(0f, dy, dz);
        foreach (GameObject piece in pieces)
        {
            if (piece == null)
                continue;
            Transform t = piece.transform;
            if (!(fromZ < t.localPosition.z))
                continue;
            t.localPosition += step;
            ScaleHelper helper = piece.GetComponent<ScaleHelper>();
            if (helper != null)
                helper.RefreshTextMeshes();
        }
    }

    public void DeleteSelected()
    {
        if (selected == null)
            return;
        GameObject piece = selected.gameObject;
        PieceKind kind = KindOf(selectedTag);
        if (levelBuilder != null)
            switch (kind)
            {
                case PieceKind.GroundTile:
                case PieceKind.CeilingTile:
                    ScaleHelper h = piece.GetComponent<ScaleHelper>();
                    if (h != null)
                        ShiftPiecesAfter(ChainOf(kind), selected.localPosition.z + depthEpsilon, -(h.endHeight - h.startHeight),
                                         -(h.GetDepth() - depthEpsilon));
                    if (kind == PieceKind.GroundTile)
                        levelBuilder.RemoveGroundTile(piece, level);
                    else
                        levelBuilder.RemoveCeilingTile(piece, level);
                    break;
                case PieceKind.Decoration: levelBuilder.RemoveDecoration(piece, level); break;
                case PieceKind.Obstacle: levelBuilder.RemoveObstacle(piece, level); break;
                case PieceKind.Special: levelBuilder.RemoveSpecial(piece, level); break;
                case PieceKind.PointMarker: levelBuilder.RemovePointMarker(selected, level); break;
                default: Debug.LogError(kUnknownKindError + selectedTag); break;
            }
        Object.Destroy(piece);
        ClearSelection();
        PlaySound(deleteSound);
        SaveLevelText();
    }

    // A copy of the selected piece 2.5 further along the level, selected; tiles are not copied.
    public void DuplicateSelected()
    {
        if (selected == null || IsTile(selectedTag))
            return;
        Transform copy = ClonePieceAt(selected, new Vector3(0f, 0f, kDuplicateOffset));
        if (copy != null)
            Select(copy);
    }

    // A copy of the piece in the same place, registered and saved.
    public Transform ClonePiece(Transform piece)
    {
        return ClonePieceAt(piece, Vector3.zero);
    }

    // The copy is moved before it is registered, so that the saved level holds it where it is
    // rather than on top of its source.
    Transform ClonePieceAt(Transform piece, Vector3 localOffset)
    {
        if (piece == null)
            return null;
        PieceKind kind = KindOf(piece.tag);
        if (kind == PieceKind.GroundTile || kind == PieceKind.CeilingTile)
            return null;
        if (kind == PieceKind.Unknown)
        {
            Debug.LogError(kCannotCopyError + piece.tag);
            return null;
        }
        if (levelBuilder == null)
        {
            Debug.LogError("LevelEditor.ClonePiece: no level builder to add the copy to");
            return null;
        }
        GameObject copy = Object.Instantiate(piece.gameObject, piece.position, piece.rotation) as GameObject;
        if (copy == null)
        {
            Debug.LogError("LevelEditor.ClonePiece: piece '" + piece.name + "' could not be copied");
            return null;
        }
        copy.name = piece.name;
        Transform t = copy.transform;
        t.parent = piece.parent;
        t.localPosition += localOffset;
        switch (kind)
        {
            case PieceKind.Decoration: levelBuilder.AddDecoration(copy, level); break;
            case PieceKind.Obstacle: levelBuilder.AddObstacle(copy, level); break;
            case PieceKind.Special: levelBuilder.AddSpecial(copy, level); break;
            case PieceKind.PointMarker: levelBuilder.AddPointMarker(t, level); break;
        }
        SaveLevelText();
        MakeAllBodiesKinematic();
        return t;
    }
}
