using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The TapButtons scene's controller: logs every id it receives with the frame it came on
    // ("TapButtons fired <frame> <id>"), and after the first frame the view the tap input shows
    // ("TapButtons view <name> camera <x y z>"). The scene leaves its tapInput unset: the builder
    // fills script components in file order, so two that refer to each other cannot both be set. The clock has no frame counter, so it keeps its own: its
    // LateUpdates so far, plus one, which is the player frame whatever the order of the Updates.
    public class TapButtonsController : SceneControllerBase
    {
        int m_FramesDone;

        // After the first frame's Starts: the view the tap input showed at its Init.
        void LateUpdate()
        {
            if (++m_FramesDone != 1)
                return;
            TapInput tap = (TapInput)Object.FindObjectOfType(typeof(TapInput));
            Debug.Log("TapButtons view " + (tap != null ? tap.currentViewName : "none") + " camera " +
                      (tap != null && tap.cameraTransform != null ? Text(tap.cameraTransform.position) : "none"));
        }

        public override void OnButton(string buttonId)
        {
            Debug.Log("TapButtons fired " + (m_FramesDone + 1).ToString(CultureInfo.InvariantCulture) + " " + buttonId);
        }

        static string Text(Vector3 v)
        {
            return v.x.ToString("R", CultureInfo.InvariantCulture) + " " + v.y.ToString("R", CultureInfo.InvariantCulture) + " " +
                   v.z.ToString("R", CultureInfo.InvariantCulture);
        }
    }
}
