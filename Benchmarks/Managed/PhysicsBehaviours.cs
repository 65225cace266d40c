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

    // A passenger's least: it receives each staying contact and keeps its first normal.
    public class StayReceiver : MonoBehaviour
    {
        public int stays;
        public float lastNormalY;

        // The managed bytes this thread has allocated so far.
        public static long AllocatedBytes()
        {
            return System.GC.GetAllocatedBytesForCurrentThread();
        }

        void OnCollisionStay(Collision collision)
        {
            ++stays;
            lastNormalY = collision.contacts[0].normal.y;
        }
    }
}
