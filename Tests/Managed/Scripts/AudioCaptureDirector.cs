using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the AudioCapture test scene. Frame 1: makes a streaming clip whose reader
    // writes a sawtooth and plays it on the streamer; frame 10: a one-shot of the chirp at half
    // volume; frames 20 to 30: the listener pause. It logs each frame it acted in.
    public class AudioCaptureDirector : MonoBehaviour
    {
        public AudioClip chirp;
        public AudioSource shooter;
        public AudioSource streamer;
        int frame;
        int position;

        void Update()
        {
            ++frame;
            if (frame == 1)
            {
                streamer.clip = AudioClip.Create("saw", 44100, 1, 44100, false, true, Read);
                streamer.Play();
                Log("stream");
            }
            if (frame == 10)
            {
                shooter.PlayOneShot(chirp, 0.5f);
                Log("oneshot");
            }
            if (frame == 20)
            {
                AudioListener.pause = true;
                Log("pause");
            }
            if (frame == 30)
            {
                AudioListener.pause = false;
                Log("resume");
            }
        }

        // The n-th sample of the stream is 0.25 * ((n % 100) / 100).
        void Read(float[] data)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.25f * (((position + i) % 100) / 100.0f);
            position += data.Length;
        }

        void Log(string what)
        {
            Debug.Log("AudioCapture " + what + " " + frame.ToString(CultureInfo.InvariantCulture));
        }
    }
}
