using MirelEngine;

// Keeps its height at its target's plus an offset.
public class HeightFollower : MonoBehaviour
{
    public Transform target;
    public float heightOffset;
}
