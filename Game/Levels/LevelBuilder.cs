using System.Collections.Generic;
using MirelEngine;

// The scene objects of the current level by kind under one level root; its level-text readers
// are in LevelBuilderText.cs. Building places every piece a record names; capturing writes the
// placed objects back into a record, from which the level text is written.
public partial class LevelBuilder
{
    public List<GameObject> groundTiles;
    public List<GameObject> ceilingTiles;
    public List<GameObject> decorations;
    public List<GameObject> obstacles;
    public List<GameObject> specials;
    // Sorted by world z, the axis the level runs along (every marker sits at the same x), ties
    // in the order the markers were taken: a capture then writes the points in one order.
    public List<Transform> pointMarkers;
    public GameObject levelRoot;
    public Transform levelRootTransform;

    const int kListRoom = 5;

    // Piece names already reported missing since the last Build, so that a level naming one
    // unknown piece many times logs it once.
    HashSet<string> m_ReportedMissing = new HashSet<string>();

    public void Build(LevelInfo level)
    {
        groundTiles = new List<GameObject>(kListRoom);
        ceilingTiles = new List<GameObject>(kListRoom);
        decorations = new List<GameObject>(kListRoom);
        obstacles = new List<GameObject>(kListRoom);
        specials = new List<GameObject>(kListRoom);
        pointMarkers = new List<Transform>(kListRoom);
        m_ReportedMissing.Clear();

        levelRoot = new GameObject(GameNames.Objects.LevelRoot);
        levelRootTransform = levelRoot.transform;
        if (level == null)
        {
            Debug.LogError("LevelBuilder.Build: no level record; the level is empty");
            return;
        }
        // Without the catalogue no piece can be found: one error, and the level stays empty.
        if (ThemeLoader.LoadPiece() == null)
            return;

        if (level.groundTiles != null)
            foreach (TileInfo tile in level.groundTiles)
                PlaceTile(tile.name, tile.position, tile.length, false);
        if (level.ceilingTiles != null)
            foreach (TileInfo tile in level.ceilingTiles)
                PlaceTile(tile.name, tile.position, tile.length, true);
        if (level.decorations != null)
            foreach (ObstacleDecoInfo decoration in level.decorations)
                PlaceDecoration(decoration);
        if (level.obstacles != null)
            foreach (ObstacleDecoInfo obstacle in level.obstacles)
                PlaceObstacle(obstacle);
        if (level.groundPoints != null)
            foreach (Vector3 point in level.groundPoints)
                PlacePointMarker(point);
        if (level.specials != null)
            foreach (SpecialInfo special in level.specials)
                PlaceSpecial(special);
    }

    // The catalogue's prefab of that name, or null after one message per build naming it.
    GameObject FindPiece(string name)
    {
        Dictionary<string, GameObject> table = ThemeLoader.LoadPiece();
        if (table == null)
            return null;
        GameObject prefab;
        string key = name ?? "";
        if (table.TryGetValue(key, out prefab) && prefab != null)
            return prefab;
        if (m_ReportedMissing.Add(key))
            Debug.LogWarning("LevelBuilder: the piece catalogue has no piece '" + key + "'; skipped");
        return null;
    }

    GameObject Place(GameObject prefab, Vector3 position, Quaternion rotation)
    {
        GameObject piece = Object.Instantiate(prefab, position, rotation) as GameObject;
        if (piece == null)
            Debug.LogError("LevelBuilder: piece '" + prefab.name + "' could not be copied");
        return piece;
    }

    void Adopt(GameObject piece)
    {
        if (levelRootTransform == null)
        {
            levelRoot = new GameObject(GameNames.Objects.LevelRoot);
            levelRootTransform = levelRoot.transform;
        }
        piece.transform.parent = levelRootTransform;
    }

    public GameObject PlaceTile(string name, Vector3 position, float length, bool ceiling)
    {
        GameObject prefab = FindPiece(name);
        if (prefab == null)
            return null;
        GameObject tile = Place(prefab, position, prefab.transform.rotation);
        if (tile == null)
            return null;
        Adopt(tile);
        Vector3 scale = tile.transform.localScale;
        scale.z = length;
        tile.transform.localScale = scale;
        if (ceiling)
            AddCeilingTile(tile, null);
        else
            AddGroundTile(tile, null);
        return tile;
    }

    GameObject PlaceScaledPiece(ObstacleDecoInfo record)
    {
        GameObject prefab = FindPiece(record.name);
        if (prefab == null)
            return null;
        GameObject piece = Place(prefab, record.position, Quaternion.identity);
        if (piece == null)
            return null;
        piece.transform.localScale = record.scale;
        piece.transform.localRotation = Quaternion.Euler(record.rotation);
        Adopt(piece);
        return piece;
    }

    public void PlaceDecoration(ObstacleDecoInfo decoration)
    {
        GameObject piece = PlaceScaledPiece(decoration);
        if (piece != null)
            AddDecoration(piece, null);
    }

    public void PlaceObstacle(ObstacleDecoInfo obstacle)
    {
        GameObject piece = PlaceScaledPiece(obstacle);
        if (piece != null)
            AddObstacle(piece, null);
    }

    public void PlacePointMarker(Vector3 point)
    {
        GameObject prefab = FindPiece(GameNames.Pieces.PointMarker);
        if (prefab == null)
            return;
        GameObject marker = Place(prefab, point, prefab.transform.rotation);
        if (marker == null)
            return;
        Adopt(marker);
        AddPointMarker(marker.transform, null);
    }

    public void PlaceSpecial(SpecialInfo special)
    {
        GameObject prefab = FindPiece(special.name);
        if (prefab == null)
            return;
        GameObject piece = Place(prefab, special.position, Quaternion.identity);
        if (piece == null)
            return;
        Adopt(piece);
        AddSpecial(piece, null);
    }

    static bool Take<T>(ref List<T> list, T item) where T : class
    {
        if (list == null)
            list = new List<T>(kListRoom);
        if (list.Contains(item))
            return false;
        list.Add(item);
        return true;
    }

    public void AddGroundTile(GameObject piece, LevelInfo level)
    {
        Take(ref groundTiles, piece);
        if (level != null)
            CaptureGroundTiles(level);
    }

    public void AddCeilingTile(GameObject piece, LevelInfo level)
    {
        Take(ref ceilingTiles, piece);
        if (level != null)
            CaptureCeilingTiles(level);
    }

    public void AddDecoration(GameObject piece, LevelInfo level)
    {
        Take(ref decorations, piece);
        if (level != null)
            CaptureDecorations(level);
    }

    public void AddObstacle(GameObject piece, LevelInfo level)
    {
        Take(ref obstacles, piece);
        if (level != null)
            CaptureObstacles(level);
    }

    public void AddSpecial(GameObject piece, LevelInfo level)
    {
        Take(ref specials, piece);
        if (level != null)
            CaptureSpecials(level);
    }

    public void AddPointMarker(Transform marker, LevelInfo level)
    {
        if (Take(ref pointMarkers, marker))
            SortPointMarkers();
        if (level != null)
            CapturePointMarkers(level);
    }

    public void RemoveGroundTile(GameObject piece, LevelInfo level)
    {
        if (groundTiles == null)
            return;
        groundTiles.Remove(piece);
        if (level != null)
            CaptureGroundTiles(level);
    }

    public void RemoveCeilingTile(GameObject piece, LevelInfo level)
    {
        if (ceilingTiles == null)
            return;
        ceilingTiles.Remove(piece);
        if (level != null)
            CaptureCeilingTiles(level);
    }

    public void RemoveDecoration(GameObject piece, LevelInfo level)
    {
        if (decorations == null)
            return;
        decorations.Remove(piece);
        if (level != null)
            CaptureDecorations(level);
    }

    public void RemoveObstacle(GameObject piece, LevelInfo level)
    {
        if (obstacles == null)
            return;
        obstacles.Remove(piece);
        if (level != null)
            CaptureObstacles(level);
    }

    public void RemoveSpecial(GameObject piece, LevelInfo level)
    {
        if (specials == null || piece == null || !specials.Remove(piece))
            return;
        if (level != null)
            CaptureSpecials(level);
    }

    public void RemovePointMarker(Transform marker, LevelInfo level)
    {
        if (pointMarkers == null)
            return;
        pointMarkers.Remove(marker);
        SortPointMarkers();
        if (level != null)
            CapturePointMarkers(level);
    }

    static List<TileInfo> CaptureTiles(List<GameObject> tiles)
    {
        int count = tiles == null ? 0 : tiles.Count;
        List<TileInfo> captured = new List<TileInfo>(count);
        for (int i = 0; i < count; ++i)
        {
            GameObject tile = tiles[i];
            if (tile == null)
                continue;
            Transform t = tile.transform;
            captured.Add(new TileInfo(LevelXml.CleanName(tile.name), t.position, t.localScale.z));
        }
        return captured;
    }

    // Each angle in [0, 360): a float remainder can come out negative or, after adding 360 to a
    // tiny negative, exactly 360.
    static float NormalAngle(float degrees)
    {
        float angle = degrees % 360.0f;
        if (angle < 0.0f)
            angle += 360.0f;
        if (angle >= 360.0f)
            angle -= 360.0f;
        return angle;
    }

    static List<ObstacleDecoInfo> CapturePieces(List<GameObject> pieces)
    {
        int count = pieces == null ? 0 : pieces.Count;
        List<ObstacleDecoInfo> captured = new List<ObstacleDecoInfo>(count);
        for (int i = 0; i < count; ++i)
        {
            GameObject piece = pieces[i];
            if (piece == null)
                continue;
            Transform t = piece.transform;
            Vector3 euler = t.localEulerAngles;
            Vector3 angles = new Vector3(NormalAngle(euler.x), NormalAngle(euler.y), NormalAngle(euler.z));
            captured.Add(new ObstacleDecoInfo(LevelXml.CleanName(piece.name), t.position, angles, t.localScale));
        }
        return captured;
    }

    public void CaptureGroundTiles(LevelInfo level)
    {
        level.groundTiles = CaptureTiles(groundTiles);
    }

    public void CaptureCeilingTiles(LevelInfo level)
    {
        level.ceilingTiles = CaptureTiles(ceilingTiles);
    }

    public void CaptureDecorations(LevelInfo level)
    {
        level.decorations = CapturePieces(decorations);
    }

    public void CaptureObstacles(LevelInfo level)
    {
        level.obstacles = CapturePieces(obstacles);
    }

    public void CaptureSpecials(LevelInfo level)
    {
        int count = specials == null ? 0 : specials.Count;
        List<SpecialInfo> captured = new List<SpecialInfo>(count);
        for (int i = 0; i < count; ++i)
            if (specials[i] != null)
                captured.Add(new SpecialInfo(LevelXml.CleanName(specials[i].name), specials[i].transform.position));
        level.specials = captured;
    }

    public void CapturePointMarkers(LevelInfo level)
    {
        int count = pointMarkers == null ? 0 : pointMarkers.Count;
        List<Vector3> captured = new List<Vector3>(count);
        for (int i = 0; i < count; ++i)
            if (pointMarkers[i] != null)
                captured.Add(pointMarkers[i].position);
        level.groundPoints = captured;
    }

    // A stable insertion sort: markers at equal depth keep the order they were taken in, which
    // List.Sort would not keep.
    public void SortPointMarkers()
    {
        if (pointMarkers == null || pointMarkers.Count == 0)
            return;
        for (int i = 1; i < pointMarkers.Count; ++i)
        {
            Transform marker = pointMarkers[i];
            int j = i - 1;
            while (j >= 0 && ComparePointMarkers(pointMarkers[j], marker) > 0)
            {
                pointMarkers[j + 1] = pointMarkers[j];
                --j;
            }
            pointMarkers[j + 1] = marker;
        }
    }

    // By world z; a destroyed marker sorts first so that a sort never throws.
    public static int ComparePointMarkers(Transform a, Transform b)
    {
        bool hasA = a != null;
        bool hasB = b != null;
        if (!hasA || !hasB)
            return hasA == hasB ? 0 : (hasA ? 1 : -1);
        float za = a.position.z;
        float zb = b.position.z;
        if (za < zb)
            return -1;
        if (zb < za)
            return 1;
        return 0;
    }

    // The length of the ground along z: the sum of the live ground tiles' z extents. A tile's
    // extent is that of all its renderers, its own and its faces'.
    public float GetRendererBounds()
    {
        float length = 0.0f;
        if (groundTiles == null)
            return length;
        foreach (GameObject tile in groundTiles)
        {
            if (tile == null)
                continue;
            Renderer[] renderers = tile.GetComponentsInChildren<Renderer>();
            if (renderers.Length == 0)
                continue;
            Bounds bounds = renderers[0].bounds;
            for (int i = 1; i < renderers.Length; ++i)
                bounds.Encapsulate(renderers[i].bounds);
            length += bounds.size.z;
        }
        return length;
    }
}
