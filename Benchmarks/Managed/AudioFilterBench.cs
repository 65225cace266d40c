using MirelEngine;

namespace MirelBench
{
    // The listener filter of the 3D mixing benchmark: one gain over every block.
    public class BenchGainFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
        }
    }
}
