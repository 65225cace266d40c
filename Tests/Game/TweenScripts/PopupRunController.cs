using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The PopupRun scene's controller: opens the busy box on frame 2, a two-button message over
    // it on frame 12, and on frame 22 closes both and opens the player-name dialog (or, with
    // POPUPRUN_DIALOG=reset in the environment, the reset dialog). After each
    // frame's updates it logs "PopupRun frame <n> modal <isModal> allowB <gate> dimmer <alpha>
    // spinner <degrees> name '<player name>' message <visible>" for the frames of the shots and
    // from frame 22 on, so the test can check what each shot must show. Frames are counted as
    // the TapButtons controller counts them: LateUpdates so far, plus one. It makes the
    // scene's tap input the current one, as a level's controller does.
    public class PopupRunController : SceneControllerBase
    {
        int m_Frame = 1;

        // The scene's owner names the tap input the layer gates, as a level's controller does.
        void Awake()
        {
            TapInput.Current = (TapInput)Object.FindObjectOfType(typeof(TapInput));
        }

        void Update()
        {
            PopupGUI popup = PopupGUI.Instance;
            if (popup == null)
                return;
            if (m_Frame == 2)
                popup.ShowBusyText("Loading");
            else if (m_Frame == 12)
                popup.ShowMessageWithCallbacks("Upload", "Send this level?", true, Confirmed, Cancelled);
            else if (m_Frame == 22)
            {
                popup.SetMessageVisible(false);
                popup.SetBusyVisible(false);
                // POPUPRUN_DIALOG=reset opens the reset dialog in its place.
                if (System.Environment.GetEnvironmentVariable("POPUPRUN_DIALOG") == "reset")
                    popup.SetDialogEVisible(true);
                else
                    popup.ShowDialogD();
            }
        }

        void LateUpdate()
        {
            PopupGUI popup = PopupGUI.instance;
            if (popup != null && (m_Frame == 11 || m_Frame == 21 || m_Frame >= 22))
            {
                TapInput tap = TapInput.Current;
                ScreenDimmer dimmer = ScreenDimmer.Instance;
                Debug.Log("PopupRun frame " + m_Frame.ToString(CultureInfo.InvariantCulture) + " modal " + popup.isModal +
                          " allowB " + (tap != null ? tap.GetAllowB().ToString() : "none") + " dimmer " +
                          (dimmer != null ? dimmer.GetAlpha().ToString("R", CultureInfo.InvariantCulture) : "none") + " spinner " +
                          popup.spinnerAngle.ToString("R", CultureInfo.InvariantCulture) + " name '" + popup.playerName +
                          "' message " + popup.messageVisible);
            }
            ++m_Frame;
        }

        static void Confirmed() { Debug.Log("PopupRun confirmed"); }
        static void Cancelled() { Debug.Log("PopupRun cancelled"); }

        public override void OnButton(string buttonId)
        {
            Debug.Log("PopupRun tap reached the scene " + buttonId);
        }
    }
}
