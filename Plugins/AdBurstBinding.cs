using System.Collections.Generic;
using System.Runtime.InteropServices;
using MirelEngine;

// The interstitial and more-apps ad service's managed lower layer: one call per native entry
// point, made only on the handheld player. Its native half answers the manager object
// "AdBurstManager".
public static class AdBurstBinding
{
    public const string ManagerName = "AdBurstManager";
    const int HandheldPlayerPlatform = 8;

    [DllImport("__Internal")]
    static extern void _adBurstInit(string appId, string appSignature);
    [DllImport("__Internal")]
    static extern void _adBurstCacheInterstitial(string location);
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool _adBurstHasCachedInterstitial(string location);
    [DllImport("__Internal")]
    static extern void _adBurstShowInterstitial(string location);
    [DllImport("__Internal")]
    static extern void _adBurstCacheMoreApps();
    [DllImport("__Internal")]
    static extern void _adBurstShowMoreApps();
    [DllImport("__Internal")]
    static extern void _adBurstForceOrientation(string orientation);
    [DllImport("__Internal")]
    static extern void _adBurstTrackEvent(string eventName);
    [DllImport("__Internal")]
    static extern void _adBurstTrackEventWithMetadata(string eventName, string metadata);
    [DllImport("__Internal")]
    static extern void _adBurstTrackEventWithValue(string eventName, float value);
    [DllImport("__Internal")]
    static extern void _adBurstTrackEventWithValueAndMetadata(string eventName, float value, string metadata);

    static bool OnDevice { get { return Application.platform == HandheldPlayerPlatform; } }

    // The application's identifier and signature (credentials: passed on, never kept or logged).
    public static void init(string appId, string appSignature)
    {
        if (OnDevice)
            _adBurstInit(appId, appSignature);
    }

    public static void cacheInterstitial(string location)
    {
        if (OnDevice)
            _adBurstCacheInterstitial(location);
    }

    public static bool hasCachedInterstitial(string location)
    {
        return OnDevice && _adBurstHasCachedInterstitial(location);
    }

    public static void showInterstitial(string location)
    {
        if (OnDevice)
            _adBurstShowInterstitial(location);
    }

    public static void cacheMoreApps()
    {
        if (OnDevice)
            _adBurstCacheMoreApps();
    }

    public static void showMoreApps()
    {
        if (OnDevice)
            _adBurstShowMoreApps();
    }

    // The native half acts on the four fixed orientations' names and ignores any other.
    public static void forceOrientation(ScreenOrientation orientation)
    {
        if (OnDevice)
            _adBurstForceOrientation(orientation.ToString());
    }

    public static void trackEvent(string eventName)
    {
        if (OnDevice)
            _adBurstTrackEvent(eventName);
    }

    // A null table passes the JSON null literal.
    public static void trackEventWithMetadata(string eventName, Dictionary<string, string> metadata)
    {
        if (OnDevice)
            _adBurstTrackEventWithMetadata(eventName, MetadataText(metadata));
    }

    public static void trackEventWithValue(string eventName, float value)
    {
        if (OnDevice)
            _adBurstTrackEventWithValue(eventName, value);
    }

    public static void trackEventWithValueAndMetadata(string eventName, float value, Dictionary<string, string> metadata)
    {
        if (OnDevice)
            _adBurstTrackEventWithValueAndMetadata(eventName, value, MetadataText(metadata));
    }

    static string MetadataText(Dictionary<string, string> metadata)
    {
        return metadata == null ? "null" : metadata.ToJson();
    }
}
