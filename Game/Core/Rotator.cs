using MirelEngine;

// Turns its object about one axis.
public class Rotator : MonoBehaviour
{
    public bool paused;
    public bool turnAboutX;
    public bool turnAboutY;
    public bool turnAboutZ;
    public float speed;   // degrees per second

    public Vector3 StepVector() { throw Unbuilt.Member("Rotator", "StepVector"); }
}
