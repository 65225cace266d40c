using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The Audio3D test scene's source: plays a looping 3D stream of the constant 0.5 and moves
    // straight ahead, away from the listener: z = 2 + 0.1 x frame.
    public class RecedingSource : MonoBehaviour
    {
        public AudioSource source;
        int frame;
        int position;

        void Start()
        {
            source.clip = AudioClip.Create("dc", 44100, 1, 44100, true, true, Read);
            source.loop = true;
            source.Play();
        }

        void Update()
        {
            ++frame;
            transform.position = new Vector3(0.0f, 0.0f, 2.0f + 0.1f * frame);
            if (frame % 60 == 0)
                Debug.Log("Audio3D frame " + frame.ToString(CultureInfo.InvariantCulture));
        }

        void Read(float[] data)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.5f;
            position += data.Length;
        }
    }

    // A listener filter: scales everything the kit mixes by its gain.
    public class GainFilter : MonoBehaviour
    {
        public float gain = 1.0f;

        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] *= gain;
        }
    }
}
