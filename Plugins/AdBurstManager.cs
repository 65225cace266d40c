using System;
using MirelEngine;

// The interstitial and more-apps ad service's receiver: the native half posts to the object
// named "AdBurstManager", and each message becomes its static event. It exists only where a
// scene holds it; messages posted while there is none are dropped by the message queue.
public class AdBurstManager : MonoBehaviour
{
    static Action<string> s_DidFailToLoadInterstitial, s_DidCacheInterstitial, s_DidDismissInterstitial,
        s_DidCloseInterstitial, s_DidClickInterstitial, s_DidFinishMoreApps;
    static Action s_DidFailToLoadMoreApps, s_DidCacheMoreApps;

    public static event Action<string> didFailToLoadInterstitialEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidFailToLoadInterstitial += value; }
        remove { lock (typeof(AdBurstManager)) s_DidFailToLoadInterstitial -= value; }
    }

    public static event Action<string> didCacheInterstitialEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidCacheInterstitial += value; }
        remove { lock (typeof(AdBurstManager)) s_DidCacheInterstitial -= value; }
    }

    public static event Action<string> didDismissInterstitialEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidDismissInterstitial += value; }
        remove { lock (typeof(AdBurstManager)) s_DidDismissInterstitial -= value; }
    }

    public static event Action<string> didCloseInterstitialEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidCloseInterstitial += value; }
        remove { lock (typeof(AdBurstManager)) s_DidCloseInterstitial -= value; }
    }

    public static event Action<string> didClickInterstitialEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidClickInterstitial += value; }
        remove { lock (typeof(AdBurstManager)) s_DidClickInterstitial -= value; }
    }

    public static event Action didFailToLoadMoreAppsEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidFailToLoadMoreApps += value; }
        remove { lock (typeof(AdBurstManager)) s_DidFailToLoadMoreApps -= value; }
    }

    public static event Action didCacheMoreAppsEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidCacheMoreApps += value; }
        remove { lock (typeof(AdBurstManager)) s_DidCacheMoreApps -= value; }
    }

    // "dismiss", "close" or "click".
    public static event Action<string> didFinishMoreAppsEvent
    {
        add { lock (typeof(AdBurstManager)) s_DidFinishMoreApps += value; }
        remove { lock (typeof(AdBurstManager)) s_DidFinishMoreApps -= value; }
    }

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

    public void didFailToLoadInterstitial(string location) { Raise(s_DidFailToLoadInterstitial, location); }
    public void didCacheInterstitial(string location) { Raise(s_DidCacheInterstitial, location); }
    public void didDismissInterstitial(string location) { Raise(s_DidDismissInterstitial, location); }
    public void didCloseInterstitial(string location) { Raise(s_DidCloseInterstitial, location); }
    public void didClickInterstitial(string location) { Raise(s_DidClickInterstitial, location); }
    public void didFailToLoadMoreApps(string empty) { Raise(s_DidFailToLoadMoreApps); }
    public void didCacheMoreApps(string empty) { Raise(s_DidCacheMoreApps); }
    public void didFinishMoreApps(string result) { Raise(s_DidFinishMoreApps, result); }
}
