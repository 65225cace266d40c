using MirelEngine;

namespace MirelBench
{
    // One million reads of a value from managed code: through an internal call of the engine
    // (a Time getter, a Quaternion call, Transform.position) and through a plain static field.
    public static class InternalCallLoops
    {
        const int kCalls = 1000000;
        static float s_DeltaTime = 0.02f;

        public static float ReadDeltaTime()
        {
            float sum = 0.0f;
            for (int i = 0; i < kCalls; ++i)
                sum += Time.deltaTime;
            return sum;
        }

        public static float InverseQuaternion()
        {
            Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
            float sum = 0.0f;
            for (int i = 0; i < kCalls; ++i)
                sum += Quaternion.Inverse(q).x;
            return sum;
        }

        public static float ReadField()
        {
            float sum = 0.0f;
            for (int i = 0; i < kCalls; ++i)
                sum += s_DeltaTime;
            return sum;
        }

        // The managed twin of Inverse: the same four-float copy without the crossing.
        public static float InverseQuaternionManaged()
        {
            Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
            float sum = 0.0f;
            for (int i = 0; i < kCalls; ++i)
                sum += new Quaternion(-q.x, -q.y, -q.z, q.w).x;
            return sum;
        }

        static Vector3 s_Position = new Vector3(1.0f, 2.0f, 3.0f);

        // Transform.position through INTERNAL_get_position: the checked wrapper conversion, the
        // world-position walk and the three-float copy into the caller's value.
        public static float ReadPosition(Transform transform)
        {
            float sum = 0.0f;
            for (int i = 0; i < kCalls; ++i)
                sum += transform.position.x;
            return sum;
        }

        public static float WritePosition(Transform transform)
        {
            Vector3 position = new Vector3(0.0f, 2.0f, 3.0f);
            for (int i = 0; i < kCalls; ++i)
            {
                position.x = i;
                transform.position = position;
            }
            return transform.position.x;
        }

        public static float ReadPositionField(Transform unused)
        {
            float sum = 0.0f;
            for (int i = 0; i < kCalls; ++i)
                sum += s_Position.x;
            return sum;
        }

        public static float WritePositionField(Transform unused)
        {
            Vector3 position = new Vector3(0.0f, 2.0f, 3.0f);
            for (int i = 0; i < kCalls; ++i)
            {
                position.x = i;
                s_Position = position;
            }
            return s_Position.x;
        }
    }
}
