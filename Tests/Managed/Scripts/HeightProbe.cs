using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the PhysicsDrop test scene: every frame it logs the height of its object, so
    // that a test can see each body fall and come to rest.
    public class HeightProbe : MonoBehaviour
    {
        int frame;

        void Update()
        {
            ++frame;
            Debug.Log("HeightProbe " + gameObject.name + " " + frame.ToString(CultureInfo.InvariantCulture) + " " +
                      transform.position.y.ToString("F4", CultureInfo.InvariantCulture));
        }
    }
}
