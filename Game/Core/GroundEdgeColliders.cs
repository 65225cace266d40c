using System.Collections.Generic;
using MirelEngine;

// A chain of thin box colliders along the ground profile (and a mirrored one along a ceiling).
public class GroundEdgeColliders : MonoBehaviour
{
    public static GroundEdgeColliders Instance;

    public LevelBuilder builder;
    public Transform firstContainer;
    public Transform secondContainer;
    public List<Vector3> firstPoints = new List<Vector3>(100);
    public List<Vector3> secondPoints = new List<Vector3>(100);
    public Vector3[] firstSorted;
    public Vector3[] secondSorted;
    public List<BoxCollider> firstBoxes = new List<BoxCollider>(100);
    public List<BoxCollider> secondBoxes = new List<BoxCollider>(100);
    public float thickness = 5.0f;
    public float jointExtension = 1.5f;
    public bool secondSurface;

    public void Rebuild() { throw Unbuilt.Member("GroundEdgeColliders", "Rebuild"); }
    public void Clear(bool secondSurface) { throw Unbuilt.Member("GroundEdgeColliders", "Clear"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("GroundEdgeColliders", "OnPlayModeChanged"); }
}
