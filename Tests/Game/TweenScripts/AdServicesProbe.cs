using MirelEngine;

namespace MirelTests
{
    // The AdServices scene's director and probe. The first scene's probe starts the level (its
    // analytics event), sets up the promotion points with interstitials at update 4, asks for the
    // after-level interstitial at update 6 and changes the scene in the same update; each probe
    // logs its updates, the engine's pause messages and the interstitial's dismissal, so that the
    // run shows what happens between them.
    public class AdServicesProbe : MonoBehaviour
    {
        static int s_Scenes;
        int scene;
        int update;

        void Awake()
        {
            scene = ++s_Scenes;
            AdBurstManager.didDismissInterstitialEvent += Dismissed;
        }

        void OnDestroy()
        {
            AdBurstManager.didDismissInterstitialEvent -= Dismissed;
        }

        void Dismissed(string location)
        {
            Debug.Log("AdProbe " + scene + " dismissed " + location);
        }

        void OnApplicationPause(bool paused)
        {
            Debug.Log("AdProbe " + scene + " pause " + (paused ? "true" : "false"));
        }

        void Update()
        {
            ++update;
            Debug.Log("AdProbe " + scene + " update " + update);
            if (scene != 1)
                return;
            if (update == 2)
                Analytics.Instance.LogEventWithValue("Level02");
            if (update == 4)
            {
                // The ad-provider switch answers interstitials; it never asks the network here.
                var provider = (RemoteSwitch)gameObject.AddComponent(typeof(RemoteSwitch));
                provider.enabled = false;
                provider.value = 0;
                gameObject.AddComponent(typeof(InterstitialController));
            }
            if (update == 6)
            {
                InterstitialController.Instance.ShowPlacementB();
                Application.LoadLevel(0);
            }
        }
    }
}
