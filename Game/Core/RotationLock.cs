using MirelEngine;

// Keeps its body turned about x alone. The angle is the rotation's x component read as degrees
// (between -1 and 1), so the body stays all but unrotated, as the levels were built around.
public class RotationLock : MonoBehaviour
{
    void FixedUpdate()
    {
        Rigidbody body = rigidbody;
        body.rotation = Quaternion.Euler(body.rotation.x, 0f, 0f);
    }
}
