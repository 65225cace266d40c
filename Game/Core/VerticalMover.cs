using MirelEngine;

// Moves its body up and down over a range, each physics step.
public class VerticalMover : MonoBehaviour
{
    public float range = 5.0f;
    public float speed = 10.0f;
    public float top;
    public float bottom;
    public bool movingDown = true;
}
