using System.Collections.Generic;
using MirelEngine;

// The scene objects of the current level by kind under one level root; its level-text readers
// are in LevelBuilderText.cs.
public partial class LevelBuilder
{
    public List<GameObject> groundTiles;
    public List<GameObject> ceilingTiles;
    public List<GameObject> decorations;
    public List<GameObject> obstacles;
    public List<GameObject> specials;
    public List<Transform> pointMarkers;   // sorted by world x
    public GameObject levelRoot;
    public Transform levelRootTransform;

    public void Build(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "Build"); }
    public GameObject PlaceTile(string name, Vector3 position, float length, bool ceiling) { throw Unbuilt.Member("LevelBuilder", "PlaceTile"); }
    public void PlaceDecoration(ObstacleDecoInfo decoration) { throw Unbuilt.Member("LevelBuilder", "PlaceDecoration"); }
    public void PlaceObstacle(ObstacleDecoInfo obstacle) { throw Unbuilt.Member("LevelBuilder", "PlaceObstacle"); }
    public void PlacePointMarker(Vector3 point) { throw Unbuilt.Member("LevelBuilder", "PlacePointMarker"); }
    public void PlaceSpecial(SpecialInfo special) { throw Unbuilt.Member("LevelBuilder", "PlaceSpecial"); }
    public void AddGroundTile(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "AddGroundTile"); }
    public void AddCeilingTile(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "AddCeilingTile"); }
    public void AddDecoration(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "AddDecoration"); }
    public void AddObstacle(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "AddObstacle"); }
    public void AddSpecial(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "AddSpecial"); }
    public void AddPointMarker(Transform marker, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "AddPointMarker"); }
    public void RemoveGroundTile(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "RemoveGroundTile"); }
    public void RemoveCeilingTile(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "RemoveCeilingTile"); }
    public void RemoveDecoration(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "RemoveDecoration"); }
    public void RemoveObstacle(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "RemoveObstacle"); }
    public void RemoveSpecial(GameObject piece, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "RemoveSpecial"); }
    public void RemovePointMarker(Transform marker, LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "RemovePointMarker"); }
    public void CaptureGroundTiles(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "CaptureGroundTiles"); }
    public void CaptureCeilingTiles(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "CaptureCeilingTiles"); }
    public void CaptureDecorations(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "CaptureDecorations"); }
    public void CaptureObstacles(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "CaptureObstacles"); }
    public void CaptureSpecials(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "CaptureSpecials"); }
    public void CapturePointMarkers(LevelInfo level) { throw Unbuilt.Member("LevelBuilder", "CapturePointMarkers"); }
    public void SortPointMarkers() { throw Unbuilt.Member("LevelBuilder", "SortPointMarkers"); }
    public static int ComparePointMarkers(Transform a, Transform b) { throw Unbuilt.Member("LevelBuilder", "ComparePointMarkers"); }
    public float GetRendererBounds() { throw Unbuilt.Member("LevelBuilder", "GetRendererBounds"); }
}
