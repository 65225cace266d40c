using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The probe of the PlayLevel scene (the shipped play scene's objects): logs every tenth frame
    // what the player sees of the level flow: the HUD counter's text, the time scale, the pause
    // state, where the pause and end panels are, the passengers aboard and still in play, the
    // truck's height and place along the track, the clock's text and the track bar's progress.
    // With PLAY_LEVEL_PROBE=tip it tips the truck's bed from frame 60 on, nose up, until every
    // passenger has slid off.
    public class PlayLevelProbe : MonoBehaviour
    {
        public LevelHud hud;
        public Transform truck;
        int frame;
        bool tip;
        Vector3 tipStart;

        const int TipFrom = 60;
        const int TipFrames = 90;

        static string F(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }

        void Start()
        {
            tip = System.Environment.GetEnvironmentVariable("PLAY_LEVEL_PROBE") == "tip";
        }

        static int InPlay()
        {
            int count = 0;
            if (LevelProgress.Instance != null)
                foreach (Immigrant passenger in LevelProgress.Instance.GetPassengers())
                    if (passenger != null && passenger.inPlay)
                        ++count;
            return count;
        }

        static string PanelY(GameObject panel)
        {
            return panel != null ? F(panel.transform.localPosition.y) : "none";
        }

        void Update()
        {
            if (!tip || truck == null || frame < TipFrom)
                return;
            Rigidbody body = truck.rigidbody;
            if (frame == TipFrom)
            {
                body.isKinematic = true;
                tipStart = truck.position;
            }
            float t = Mathf.Min(1f, (frame - TipFrom) / (float)TipFrames);
            truck.position = tipStart + new Vector3(0f, 2f * t, 0f);
            truck.rotation = Quaternion.Euler(-75f * t, 0f, 0f);
        }

        void LateUpdate()
        {
            ++frame;
            if (frame % 10 != 0)
                return;
            LevelController controller = LevelController.Instance;
            string counter = hud != null && hud.counterText != null ? hud.counterText.text : "none";
            Debug.Log("PlayLevel frame " + frame + " counter " + counter + " scale " + F(Time.timeScale) + " paused " +
                      (controller != null && controller.paused ? 1 : 0) + " controls " + (controller != null && controller.controlsActive ? 1 : 0) +
                      " pause " + PanelY(hud != null ? hud.pausePanel : null) + " end " + PanelY(hud != null ? hud.endPanel : null) +
                      " aboard " + (LevelProgress.Instance != null ? LevelProgress.Instance.OnBoardCount() : -1) + " inplay " + InPlay() +
                      " z " + (truck != null ? F(truck.position.z) : "none") + " y " + (truck != null ? F(truck.position.y) : "none") +
                      " clock " + (LevelTimer.Instance != null && LevelTimer.Instance.display != null ? LevelTimer.Instance.display.text : "none") +
                      " bar " + (TrackProgressBar.Instance != null ? F(TrackProgressBar.Instance.progress) : "none"));
        }
    }
}
