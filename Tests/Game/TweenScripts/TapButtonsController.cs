using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The TapButtons scene's controller: logs every id it receives with the frame it came on
    // ("TapButtons fired <frame> <id>"), and after the first frame the view its tap input shows
    // ("TapButtons view <name> camera <x y z>", "none" without a tap input). The scene sets its
    // tapInput and the tap input's controller to each other, as a game scene does; a tap input
    // that does not name this controller back is logged ("TapButtons tap input names another
    // controller"). The clock has no frame counter, so it keeps its own: its LateUpdates so far,
    // plus one, which is the player frame whatever the order of the Updates.
    public class TapButtonsController : SceneControllerBase
    {
        int m_FramesDone;

        // After the first frame's Starts: the view the tap input showed at its Init.
        void LateUpdate()
        {
            if (++m_FramesDone != 1)
                return;
            TapInput tap = tapInput;
            if (tap != null && tap.controller != this)
                Debug.Log("TapButtons tap input names another controller");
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
