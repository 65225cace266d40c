using System.Collections.Generic;
using System.Runtime.InteropServices;
using MirelEngine;

// The analytics and ad-space service's managed lower layer: one call per native entry point, made
// only on the handheld player. Its native half reports ad-space results to the manager object
// "StatwiseManager".
public static class StatwiseBinding
{
    public const string ManagerName = "StatwiseManager";
    const int HandheldPlayerPlatform = 8;

    [DllImport("__Internal")]
    static extern void _statwiseStartSession(string apiKey);
    [DllImport("__Internal")]
    static extern void _statwiseLogEvent(string eventName, [MarshalAs(UnmanagedType.Bool)] bool timed);
    [DllImport("__Internal")]
    static extern void _statwiseLogEventWithParameters(string eventName, string parameters,
                                                       [MarshalAs(UnmanagedType.Bool)] bool timed);
    [DllImport("__Internal")]
    static extern void _statwiseEndTimedEvent(string eventName, string parameters);
    [DllImport("__Internal")]
    static extern void _statwiseSetAge(int age);
    [DllImport("__Internal")]
    static extern void _statwiseSetGender(string gender);
    [DllImport("__Internal")]
    static extern void _statwiseSetUserId(string userId);
    [DllImport("__Internal")]
    static extern void _statwiseSetSessionReportsOnCloseEnabled([MarshalAs(UnmanagedType.Bool)] bool enabled);
    [DllImport("__Internal")]
    static extern void _statwiseSetSessionReportsOnPauseEnabled([MarshalAs(UnmanagedType.Bool)] bool enabled);
    [DllImport("__Internal")]
    static extern void _statwiseAdsInitialize([MarshalAs(UnmanagedType.Bool)] bool enableTestAds);
    [DllImport("__Internal")]
    static extern void _statwiseAdsSetUserCookies(string cookies);
    [DllImport("__Internal")]
    static extern void _statwiseAdsClearUserCookies();
    [DllImport("__Internal")]
    static extern void _statwiseAdsSetKeywords(string keywords);
    [DllImport("__Internal")]
    static extern void _statwiseAdsClearKeywords();
    [DllImport("__Internal")]
    static extern void _statwiseFetchAdForSpace(string space, int adSize);
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool _statwiseIsAdAvailableForSpace(string space, int adSize);
    [DllImport("__Internal")]
    static extern void _statwiseFetchAndDisplayAdForSpace(string space, int adSize);
    [DllImport("__Internal")]
    static extern void _statwiseDisplayAdForSpace(string space, int adSize);
    [DllImport("__Internal")]
    static extern void _statwiseRemoveAdFromSpace(string space);

    static bool OnDevice { get { return Application.platform == HandheldPlayerPlatform; } }

    // The service's API key (a credential: passed on, never kept or logged).
    public static void startSession(string apiKey)
    {
        if (OnDevice)
            _statwiseStartSession(apiKey);
    }

    public static void logEvent(string eventName, bool timed)
    {
        if (OnDevice)
            _statwiseLogEvent(eventName, timed);
    }

    // The native half always receives a JSON object: no parameters give the empty one.
    public static void logEventWithParameters(string eventName, Dictionary<string, string> parameters, bool timed)
    {
        string text = (parameters ?? new Dictionary<string, string>()).ToJson();
        if (OnDevice)
            _statwiseLogEventWithParameters(eventName, text, timed);
    }

    public static void endTimedEvent(string eventName)
    {
        endTimedEvent(eventName, new Dictionary<string, string>());
    }

    public static void endTimedEvent(string eventName, Dictionary<string, string> parameters)
    {
        string text = (parameters ?? new Dictionary<string, string>()).ToJson();
        if (OnDevice)
            _statwiseEndTimedEvent(eventName, text);
    }

    public static void setAge(int age)
    {
        if (OnDevice)
            _statwiseSetAge(age);
    }

    public static void setGender(string gender)
    {
        if (OnDevice)
            _statwiseSetGender(gender);
    }

    public static void setUserId(string userId)
    {
        if (OnDevice)
            _statwiseSetUserId(userId);
    }

    public static void setSessionReportsOnCloseEnabled(bool enabled)
    {
        if (OnDevice)
            _statwiseSetSessionReportsOnCloseEnabled(enabled);
    }

    public static void setSessionReportsOnPauseEnabled(bool enabled)
    {
        if (OnDevice)
            _statwiseSetSessionReportsOnPauseEnabled(enabled);
    }

    public static void adsInitialize(bool enableTestAds)
    {
        if (OnDevice)
            _statwiseAdsInitialize(enableTestAds);
    }

    // Cookies and keywords are JSON object texts.
    public static void adsSetUserCookies(string cookies)
    {
        if (OnDevice)
            _statwiseAdsSetUserCookies(cookies);
    }

    public static void adsClearUserCookies()
    {
        if (OnDevice)
            _statwiseAdsClearUserCookies();
    }

    public static void adsSetKeywords(string keywords)
    {
        if (OnDevice)
            _statwiseAdsSetKeywords(keywords);
    }

    public static void adsClearKeywords()
    {
        if (OnDevice)
            _statwiseAdsClearKeywords();
    }

    public static void fetchAdForSpace(string space, int adSize)
    {
        if (OnDevice)
            _statwiseFetchAdForSpace(space, adSize);
    }

    public static bool isAdAvailableForSpace(string space, int adSize)
    {
        return OnDevice && _statwiseIsAdAvailableForSpace(space, adSize);
    }

    public static void fetchAndDisplayAdForSpace(string space, int adSize)
    {
        if (OnDevice)
            _statwiseFetchAndDisplayAdForSpace(space, adSize);
    }

    public static void displayAdForSpace(string space, int adSize)
    {
        if (OnDevice)
            _statwiseDisplayAdForSpace(space, adSize);
    }

    public static void removeAdFromSpace(string space)
    {
        if (OnDevice)
            _statwiseRemoveAdFromSpace(space);
    }
}
