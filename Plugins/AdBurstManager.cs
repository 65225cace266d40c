using System;
using MirelEngine;

// The interstitial and more-apps ad service's receiver: the native half posts to the object
// named "AdBurstManager", and each message becomes its static event. It exists only where a
// scene holds it; messages posted while there is none are dropped by the message queue.
public class AdBurstManager : MonoBehaviour
{
    // Field-like events: adding and removing handlers is already safe from any thread.
    public static event Action<string> didFailToLoadInterstitialEvent;
    public static event Action<string> didCacheInterstitialEvent;
    public static event Action<string> didDismissInterstitialEvent;
    public static event Action<string> didCloseInterstitialEvent;
    public static event Action<string> didClickInterstitialEvent;
    public static event Action didFailToLoadMoreAppsEvent;
    public static event Action didCacheMoreAppsEvent;

    // "dismiss", "close" or "click".
    public static event Action<string> didFinishMoreAppsEvent;

    void Awake()
    {
        gameObject.name = GetType().ToString();
        DontDestroyOnLoad(gameObject);
    }

    static void Raise(Action<string> handlers, string location)
    {
        if (handlers != null)
            handlers(location);
    }

    static void Raise(Action handlers)
    {
        if (handlers != null)
            handlers();
    }

    public void didFailToLoadInterstitial(string location) { Raise(didFailToLoadInterstitialEvent, location); }
    public void didCacheInterstitial(string location) { Raise(didCacheInterstitialEvent, location); }
    public void didDismissInterstitial(string location) { Raise(didDismissInterstitialEvent, location); }
    public void didCloseInterstitial(string location) { Raise(didCloseInterstitialEvent, location); }
    public void didClickInterstitial(string location) { Raise(didClickInterstitialEvent, location); }
    public void didFailToLoadMoreApps(string empty) { Raise(didFailToLoadMoreAppsEvent); }
    public void didCacheMoreApps(string empty) { Raise(didCacheMoreAppsEvent); }
    public void didFinishMoreApps(string result) { Raise(didFinishMoreAppsEvent, result); }
}
