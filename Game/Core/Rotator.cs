using MirelEngine;

// Turns its object about one axis: the transform each frame and, with a body, the body each
// physics step.
public class Rotator : MonoBehaviour
{
    public bool paused;
    public bool turnAboutX;
    public bool turnAboutY;
    public bool turnAboutZ;
    public float speed;   // degrees per second
    // Every this many physics steps the verbose log gives the body's rotation (0: never), so that
    // two runs of one drive can be compared on the piece's turn.
    public int poseLogSteps;

    int m_Steps;

    // This frame's turn in degrees; x wins over y and y over z.
    public Vector3 StepVector()
    {
        if (paused)
            return Vector3.zero;
        float step = (float)((double)speed * (double)Time.deltaTime);
        if (turnAboutX)
            return new Vector3(step, 0f, 0f);
        if (turnAboutY)
            return new Vector3(0f, step, 0f);
        if (turnAboutZ)
            return new Vector3(0f, 0f, step);
        return Vector3.zero;
    }

    void Update()
    {
        transform.Rotate(StepVector());
    }

    void FixedUpdate()
    {
        Rigidbody body = rigidbody;
        if (body == null)
            return;
        Quaternion rotation = body.rotation;
        body.rotation = Quaternion.Slerp(rotation, rotation * Quaternion.Euler(StepVector()),
                                         (float)((double)Time.deltaTime * Mathf.Abs(speed)));
        ++m_Steps;
        if (poseLogSteps > 0 && m_Steps % poseLogSteps == 0)
            GameUtil.LogVerbose("Rotator: '" + name + "' step " + InvariantText.Format(m_Steps) + " at " +
                                PoseText.Of(body.rotation));
    }
}
