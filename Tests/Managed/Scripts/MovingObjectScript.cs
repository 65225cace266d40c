using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the MovingObject test scene: every frame it steps its object one unit along
    // its own forward axis and turns it a quarter turn, so the object walks a unit square; at the
    // third frame it hangs the scene's rider below itself. It logs both world positions per frame.
    public class MovingObjectScript : MonoBehaviour
    {
        public Transform rider;
        int frame;

        void Start()
        {
            Log("start", transform.position);
        }

        void Update()
        {
            ++frame;
            transform.Translate(Vector3.forward);
            transform.Rotate(0.0f, 90.0f, 0.0f);
            if (frame == 3 && rider != null)
            {
                rider.parent = transform;
                rider.localPosition = new Vector3(0.0f, 2.0f, 0.0f);
            }
            Log(frame.ToString(CultureInfo.InvariantCulture), transform.position);
            if (rider != null)
                Log("rider " + frame.ToString(CultureInfo.InvariantCulture), rider.position);
        }

        static void Log(string what, Vector3 position)
        {
            Debug.Log("MovingObject " + what + " " + position.x.ToString("F3", CultureInfo.InvariantCulture) + " " +
                      position.y.ToString("F3", CultureInfo.InvariantCulture) + " " +
                      position.z.ToString("F3", CultureInfo.InvariantCulture));
        }
    }
}
