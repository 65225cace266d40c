using MirelEngine;

namespace MirelTests
{
    // The script of the NativeAlerts scene: at its start it stores a preference; at its third
    // update it shows the rating prompt, at its tenth the reset alert and at its fifteenth the Game
    // Center alert, through the game's own alert class, and it logs, with the update it saw it in,
    // each alert closing and what its answer did. Every pause message it gets is logged too.
    public class NativeAlertsDirector : MonoBehaviour
    {
        int frame; // of this script's updates, from 1
        bool watching;
        int watchedKind;

        void Start()
        {
            PlayerPrefs.SetInt("NativeAlertsStored", 41);
        }

        void Update()
        {
            ++frame;
            iPhoneUtilities alerts = iPhoneUtilities.Instance;
            if (watching && !alerts.AlertShowing)
            {
                watching = false;
                Log("alert " + watchedKind + " closed in update " + frame + " RatePromptCounter " +
                    PlayerPrefs.GetInt(iPhoneUtilities.RatePromptKey, -1));
            }
            int kind = frame == 3 ? iPhoneUtilities.RateAlert : frame == 10 ? iPhoneUtilities.ResetAlert
                     : frame == 15 ? iPhoneUtilities.GameCenterAlert : -1;
            if (kind >= 0)
            {
                alerts.ShowAlert(kind);
                Log("alert " + kind + " shown in update " + frame + " open " + alerts.AlertShowing + " on object " +
                    alerts.gameObject.name);
                watching = alerts.AlertShowing;
                watchedKind = kind;
            }
        }

        void OnApplicationPause(bool paused)
        {
            Log("OnApplicationPause " + paused + " after update " + frame);
        }

        static void Log(string text)
        {
            Debug.Log("NativeAlerts " + text);
        }
    }
}
