using MirelEngine;

namespace MirelBench
{
    // What a game script on a falling body does at the least: read where its object is.
    public class ReadPosition : MonoBehaviour
    {
        public float lastHeight;

        public void Update()
        {
            lastHeight = transform.position.y;
        }
    }
}
