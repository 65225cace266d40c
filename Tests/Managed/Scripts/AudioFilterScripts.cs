using System;
using MirelEngine;

namespace MirelTests
{
    // Script audio filters run on the kit's mixer thread; the counters tell the tests how often.
    public class HalvingFilter : MonoBehaviour
    {
        public static int Calls;
        void OnAudioFilterRead(float[] data, int channels)
        {
            Calls++;
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
        }
    }

    public class LiftingFilter : MonoBehaviour
    {
        public static int Calls;
        void OnAudioFilterRead(float[] data, int channels)
        {
            Calls++;
            for (int i = 0; i < data.Length; ++i)
                data[i] += 0.25f;
        }
    }

    // Scribbles over its block, then throws: none of the scribble may reach the mix.
    public class ThrowingFilter : MonoBehaviour
    {
        public static int Calls;
        void OnAudioFilterRead(float[] data, int channels)
        {
            Calls++;
            for (int i = 0; i < data.Length; ++i)
                data[i] = 99.0f;
            throw new InvalidOperationException("the filter failed on purpose");
        }
    }

    // A generator: a source without a clip plays it.
    public class ToneFilter : MonoBehaviour
    {
        public static int Channels;
        void OnAudioFilterRead(float[] data, int channels)
        {
            Channels = channels;
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.5f;
        }
    }
}
