using MirelEngine;

// Fails the level when the ground stays in its trigger longer than the limit.
public class GroundContactTimer : MonoBehaviour
{
    public float limit = 3.0f;   // seconds
    public float elapsed;
}
