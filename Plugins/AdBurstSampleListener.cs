using MirelEngine;

// Logs every event of the interstitial and more-apps ad manager while enabled.
public class AdBurstSampleListener : MonoBehaviour
{
    void OnEnable()
    {
        AdBurstManager.didFailToLoadInterstitialEvent += didFailToLoadInterstitial;
        AdBurstManager.didCacheInterstitialEvent += didCacheInterstitial;
        AdBurstManager.didDismissInterstitialEvent += didDismissInterstitial;
        AdBurstManager.didCloseInterstitialEvent += didCloseInterstitial;
        AdBurstManager.didClickInterstitialEvent += didClickInterstitial;
        AdBurstManager.didFailToLoadMoreAppsEvent += didFailToLoadMoreApps;
        AdBurstManager.didCacheMoreAppsEvent += didCacheMoreApps;
        AdBurstManager.didFinishMoreAppsEvent += didFinishMoreApps;
    }

    void OnDisable()
    {
        AdBurstManager.didFailToLoadInterstitialEvent -= didFailToLoadInterstitial;
        AdBurstManager.didCacheInterstitialEvent -= didCacheInterstitial;
        AdBurstManager.didDismissInterstitialEvent -= didDismissInterstitial;
        AdBurstManager.didCloseInterstitialEvent -= didCloseInterstitial;
        AdBurstManager.didClickInterstitialEvent -= didClickInterstitial;
        AdBurstManager.didFailToLoadMoreAppsEvent -= didFailToLoadMoreApps;
        AdBurstManager.didCacheMoreAppsEvent -= didCacheMoreApps;
        AdBurstManager.didFinishMoreAppsEvent -= didFinishMoreApps;
    }

    void didFailToLoadInterstitial(string location) { Debug.Log("didFailToLoadInterstitialEvent: " + location); }
    void didCacheInterstitial(string location) { Debug.Log("didCacheInterstitialEvent: " + location); }
    void didDismissInterstitial(string location) { Debug.Log("didDismissInterstitialEvent: " + location); }
    void didCloseInterstitial(string location) { Debug.Log("didCloseInterstitialEvent: " + location); }
    void didClickInterstitial(string location) { Debug.Log("didClickInterstitialEvent: " + location); }
    void didFailToLoadMoreApps() { Debug.Log("didFailToLoadMoreAppsEvent"); }
    void didCacheMoreApps() { Debug.Log("didCacheMoreAppsEvent"); }
    void didFinishMoreApps(string result) { Debug.Log("didFinishMoreAppsEvent: " + result); }
}
