using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // The engine's shared random generator.
    public sealed class Random
    {
        // In [0, 1).
        public static extern float value { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // min * v + max * (1 - v) for one draw v: a draw of 0 gives max.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // [min, max) for min < max, min for min == max, (max, min] for min > max.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RandomRangeInt(int min, int max);
    }
}
