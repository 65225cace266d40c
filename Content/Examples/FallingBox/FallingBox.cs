using System.Globalization;
using MirelEngine;

// Logs the height of its object at every fixed step of the physics.
public class FallingBox : MonoBehaviour
{
    int step;

    void FixedUpdate()
    {
        ++step;
        Debug.Log("FallingBox step " + step.ToString(CultureInfo.InvariantCulture) + " height " +
                  transform.position.y.ToString("F5", CultureInfo.InvariantCulture));
    }
}
