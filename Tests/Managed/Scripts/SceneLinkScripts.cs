using MirelEngine;

namespace MirelTests
{
    // A behaviour that names another behaviour of its scene through a script field; a chain of them
    // may close into a cycle (a controller and its tap input that name each other, say).
    public class SceneLink : MonoBehaviour
    {
        public SceneLink next;
    }
}
