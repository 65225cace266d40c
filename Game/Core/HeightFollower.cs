using MirelEngine;

// Keeps its height at its target's plus an offset.
public class HeightFollower : MonoBehaviour
{
    public Transform target;
    public float heightOffset;

    void Update()
    {
        Vector3 own = transform.position;
        transform.position = new Vector3(own.x, (float)((double)target.position.y + (double)heightOffset), own.z);
    }
}
