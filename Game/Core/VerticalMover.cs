using MirelEngine;

// Moves its body up and down over a range, each physics step.
public class VerticalMover : MonoBehaviour
{
    public float range = 5.0f;
    public float speed = 10.0f;
    public float top;
    public float bottom;
    public bool movingDown = true;
    // Every this many physics steps the verbose log gives the body's position (0: never), so that
    // two runs of one drive can be compared on the piece's path.
    public int poseLogSteps;

    Rigidbody m_Body;
    int m_Steps;

    void Start()
    {
        m_Body = rigidbody;
        top = m_Body.position.y;
        bottom = top - range;
    }

    void FixedUpdate()
    {
        float direction = movingDown ? -1f : 1f;
        Vector3 position = m_Body.position;
        position.y = (float)((double)position.y + (double)speed * direction * 0.01);
        m_Body.MovePosition(position);
        float y = m_Body.position.y;
        if ((movingDown && y < bottom) || (!movingDown && y > top))
            movingDown = !movingDown;
        ++m_Steps;
        if (poseLogSteps > 0 && m_Steps % poseLogSteps == 0)
            GameUtil.LogVerbose("VerticalMover: '" + name + "' step " + InvariantText.Format(m_Steps) + " at " +
                                PoseText.Of(m_Body.position));
    }
}
