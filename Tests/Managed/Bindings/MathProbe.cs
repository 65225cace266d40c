using MirelEngine;

namespace MirelTests
{
    // Entry points through which the native suites compare the managed value types with the
    // engine's own math records for a table of inputs.
    public static class MathProbe
    {
        public static Quaternion Euler(Vector3 degrees) { return Quaternion.Euler(degrees); }
        public static Quaternion AngleAxis(float degrees, Vector3 axis) { return Quaternion.AngleAxis(degrees, axis); }
        public static Quaternion FromTo(Vector3 from, Vector3 to) { return Quaternion.FromToRotation(from, to); }
        public static Quaternion Look(Vector3 forward, Vector3 up) { return Quaternion.LookRotation(forward, up); }
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return Quaternion.Slerp(a, b, t); }
        public static Quaternion Multiply(Quaternion a, Quaternion b) { return a * b; }
        public static Vector3 Rotate(Quaternion q, Vector3 v) { return q * v; }
        public static Vector3 EulerAngles(Quaternion q) { return q.eulerAngles; }
        public static Matrix4x4 Trs(Vector3 position, Quaternion rotation, Vector3 scale) { return Matrix4x4.TRS(position, rotation, scale); }
        public static Matrix4x4 MultiplyMatrices(Matrix4x4 a, Matrix4x4 b) { return a * b; }
        public static Vector3 Normalize(Vector3 v) { return Vector3.Normalize(v); }
        public static float Dot(Vector3 a, Vector3 b) { return Vector3.Dot(a, b); }

        // The benchmark's loops: one million managed-to-native calls, and the same count of
        // plain field reads.
        public static float ReadDeltaTimeMillion()
        {
            float sum = 0.0f;
            for (int i = 0; i < 1000000; ++i)
                sum += Time.deltaTime;
            return sum;
        }

        static float s_Field = 0.02f;

        public static float ReadFieldMillion()
        {
            float sum = 0.0f;
            for (int i = 0; i < 1000000; ++i)
                sum += s_Field;
            return sum;
        }
    }
}
