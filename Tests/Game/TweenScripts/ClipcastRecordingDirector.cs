using System;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the ClipcastRecording scene: a still picture (a camera over a turned cube) in
    // which it starts, pauses, resumes and stops a recording through the game's recorder, and then
    // loads the thumbnail the capture service reports. The player's consent is the run's
    // CLIPCAST_SCENE_OPTION (unset: no stored option). Every event is logged with its update.
    public class ClipcastRecordingDirector : MonoBehaviour
    {
        int frame;

        void Start()
        {
            string option = Environment.GetEnvironmentVariable("CLIPCAST_SCENE_OPTION");
            if (string.IsNullOrEmpty(option))
                PlayerPrefs.DeleteKey(VideoRecorder.RecordingEnabledKey);
            else
                PlayerPrefs.SetInt(VideoRecorder.RecordingEnabledKey, int.Parse(option, CultureInfo.InvariantCulture));

            GameObject eye = new GameObject("Camera");
            Camera camera = eye.AddComponent<Camera>();
            camera.backgroundColor = new Color(0.8f, 0.3f, 0.1f, 1f);
            eye.transform.position = new Vector3(0f, 0f, -4f);
            GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
            cube.transform.rotation = Quaternion.Euler(30f, 45f, 0f);

            Clipcast clipcast = Clipcast.Instance;
            clipcast.RecordingStarted += () => Log("started in update " + frame);
            clipcast.RecordingStopped += () => Log("stopped in update " + frame);
            clipcast.Hidden += () => Log("hidden in update " + frame);
            clipcast.ThumbnailReadyAtFilePath += path =>
            {
                Log("thumbnail at " + path + " in update " + frame);
                clipcast.LoadThumbnailFromFilePath(path,
                                                   image => Log("thumbnail loaded " + image.width + " x " + image.height),
                                                   error => Log("thumbnail failed: " + error));
            };
            Log("supported " + clipcast.IsSupported());
        }

        void Update()
        {
            ++frame;
            VideoRecorder recorder = VideoRecorder.Instance;
            switch (frame)
            {
                case 2:
                    recorder.StartRecording();
                    Log("recording " + Clipcast.Instance.IsRecording() + " in update " + frame);
                    break;
                case 4:
                    recorder.PauseRecording();
                    Log("paused " + Clipcast.Instance.IsPaused() + " in update " + frame);
                    break;
                case 6:
                    recorder.ResumeRecording();
                    Log("paused " + Clipcast.Instance.IsPaused() + " in update " + frame);
                    break;
                case 8:
                    recorder.StopRecording();
                    Log("recording " + Clipcast.Instance.IsRecording() + " in update " + frame);
                    break;
                case 12:
                    recorder.PlayLastRecording();
                    break;
            }
        }

        static void Log(string text)
        {
            Debug.Log("ClipProbe " + text);
        }
    }
}
