using MirelEngine;

// Moves its body up and down over a range, each physics step.
public class VerticalMover : MonoBehaviour
{
    public float range = 5.0f;
    public float speed = 10.0f;
    public float top;
    public float bottom;
    public bool movingDown = true;

    Rigidbody m_Body;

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
    }
}
