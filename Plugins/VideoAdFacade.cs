using System;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

// The video-ad service's scene component: initialises the service, follows whether campaigns are
// available and whether an ad is open, freezes the game's time and sound while one is, and calls
// the static callbacks for the service's messages. Nothing makes it: it works where a scene holds
// it, and every static query answers "nothing" while there is none.
public class VideoAdFacade : MonoBehaviour
{
    // The credentials section and its two game ids (issued by the service).
    public const string SettingsService = "VideoAd";
    public const string PadGameIdSetting = "GameIdPad";
    public const string OtherGameIdSetting = "GameIdOther";

    public string GameId;
    public bool DebugMode;
    public bool TestMode;
    public bool OpenAnimated;
    public bool NoOfferScreen;
    public bool UseDeviceOrientationForVideo;
    public bool MuteVideoSounds;
    public bool UseNativeUI;

    public static VideoAdFacade Instance;
    public static bool CampaignsReady;
    public static bool ImpactOpen;
    public static float SavedTimeScale = 1.0f;
    public static float SavedVolume = 1.0f;
    public static string GamerSid = "";
    public static string RewardItemNameKey = "";
    public static string RewardItemPictureKey = "";

    static Action CampaignsAvailableCallback;
    static Action CampaignsFetchFailedCallback;
    static Action ImpactOpenedCallback;
    static Action ImpactClosedCallback;
    static Action VideoStartedCallback;
    static Action<string> VideoCompletedCallback;

    // The iPad generations, 10002 standing for any iPad model the shell does not list.
    static readonly int[] s_PadGenerations = { 7, 10, 12, 15, 16, 10002 };

    public static bool IsPadGeneration(int generation)
    {
        return Array.IndexOf(s_PadGenerations, generation) >= 0;
    }

    // The facade of the loaded scenes, initialised with the device class's game id on first use;
    // null (nothing initialised) while the scenes hold none.
    public static VideoAdFacade SharedInstance
    {
        get
        {
            if (Instance == null)
            {
                Instance = (VideoAdFacade)Object.FindObjectOfType(typeof(VideoAdFacade));
                if (Instance == null)
                    return null;
                bool pad = IsPadGeneration(iPhone.generation);
                Instance.GameId = ServiceSettings.Get(SettingsService, pad ? PadGameIdSetting : OtherGameIdSetting);
                // The id itself is a credential: only the device class it was chosen for is logged.
                ReelwardImpactMobileExternal.Log("game id of the " + (pad ? "iPad" : "other devices") + " class");
                ReelwardImpactMobileExternal.init(Instance.GameId, Instance.TestMode, Instance.DebugMode && Debug.isDebugBuild,
                                                  Instance.gameObject.name, Instance.UseNativeUI);
            }
            return Instance;
        }
    }

    void Awake()
    {
        VideoAdFacade shared = SharedInstance;
        if (shared != null && shared.gameObject == gameObject)
            DontDestroyOnLoad(gameObject);
        else
            Destroy(gameObject);
    }

    // A duplicate destroyed in its Awake leaves the shared facade's callbacks alone; the shared
    // facade ending with an ad open gives the game its time and sound back, since no close can
    // reach it any more.
    void OnDestroy()
    {
        if (Instance != null && Instance != this)
            return;
        if (ImpactOpen)
        {
            ImpactOpen = false;
            RestoreTimeAndSound();
        }
        CampaignsAvailableCallback = null;
        CampaignsFetchFailedCallback = null;
        ImpactOpenedCallback = null;
        ImpactClosedCallback = null;
        VideoStartedCallback = null;
        VideoCompletedCallback = null;
    }

    // ---- callbacks: each setter replaces the one before ----

    public static void setCampaignsAvailableCallback(Action callback) { CampaignsAvailableCallback = callback; }
    public static void setCampaignsFetchFailedCallback(Action callback) { CampaignsFetchFailedCallback = callback; }
    public static void setImpactOpenedCallback(Action callback) { ImpactOpenedCallback = callback; }
    public static void setImpactClosedCallback(Action callback) { ImpactClosedCallback = callback; }
    public static void setVideoStartedCallback(Action callback) { VideoStartedCallback = callback; }
    public static void setVideoCompletedCallback(Action<string> callback) { VideoCompletedCallback = callback; }

    static void Call(Action callback)
    {
        if (callback != null)
            callback();
    }

    // ---- queries ----

    public static bool isSupported() { return ReelwardImpactMobileExternal.isSupported(); }
    public static string getSDKVersion() { return ReelwardImpactMobileExternal.getSDKVersion(); }
    public static void stopAll() { ReelwardImpactMobileExternal.stopAll(); }

    public static bool canShowCampaigns() { return CampaignsReady && ReelwardImpactMobileExternal.canShowCampaigns(); }
    public static bool canShowImpact() { return CampaignsReady && ReelwardImpactMobileExternal.canShowImpact(); }
    public static bool hasMultipleRewardItems() { return CampaignsReady && ReelwardImpactMobileExternal.hasMultipleRewardItems(); }

    public static bool setRewardItemKey(string rewardItemKey)
    {
        return CampaignsReady && ReelwardImpactMobileExternal.setRewardItemKey(rewardItemKey);
    }

    public static string getDefaultRewardItemKey()
    {
        return CampaignsReady ? ReelwardImpactMobileExternal.getDefaultRewardItemKey() : "";
    }

    public static string getCurrentRewardItemKey()
    {
        return CampaignsReady ? ReelwardImpactMobileExternal.getCurrentRewardItemKey() : "";
    }

    public static void setDefaultRewardItemAsRewardItem()
    {
        if (CampaignsReady)
            ReelwardImpactMobileExternal.setDefaultRewardItemAsRewardItem();
    }

    // Empty parts are kept: "a;;b" is three keys.
    public static List<string> getRewardItemKeys()
    {
        var keys = new List<string>();
        if (CampaignsReady)
            keys.AddRange(ReelwardImpactMobileExternal.getRewardItemKeys().Split(';'));
        return keys;
    }

    public static void setGamerSid(string sid) { GamerSid = sid ?? ""; }

    static void FetchRewardItemDetailsKeys()
    {
        string keys = ReelwardImpactMobileExternal.getRewardItemDetailsKeys();
        if (keys.Length <= 2)
            return;
        string[] parts = keys.Split(';');
        RewardItemNameKey = parts[0];
        if (parts.Length > 1)
            RewardItemPictureKey = parts[1];
    }

    public static string getRewardItemNameKey()
    {
        if (string.IsNullOrEmpty(RewardItemNameKey))
            FetchRewardItemDetailsKeys();
        return RewardItemNameKey;
    }

    public static string getRewardItemPictureKey()
    {
        if (string.IsNullOrEmpty(RewardItemPictureKey))
            FetchRewardItemDetailsKeys();
        return RewardItemPictureKey;
    }

    // The item's name and picture under the two detail keys; empty unless the half answers with
    // exactly two parts.
    public static Dictionary<string, string> getRewardItemDetailsWithKey(string rewardItemKey)
    {
        var details = new Dictionary<string, string>();
        if (!CampaignsReady)
            return details;
        string text = ReelwardImpactMobileExternal.getRewardItemDetailsWithKey(rewardItemKey);
        if (string.IsNullOrEmpty(text))
            return details;
        ReelwardImpactMobileExternal.Log("reward item details " + text);
        string[] parts = text.Split(';');
        if (parts.Length == 2)
        {
            details[getRewardItemNameKey()] = parts[0];
            details[getRewardItemPictureKey()] = parts[1];
        }
        return details;
    }

    // ---- showing ----

    // Opens an ad; while it is open the game's time stands and its sound is off. False when one
    // is open, no campaign is ready, there is no facade or the service refuses.
    public static bool showImpact()
    {
        if (ImpactOpen || !CampaignsReady)
            return false;
        VideoAdFacade facade = SharedInstance;
        if (facade == null)
            return false;
        bool openAnimated = facade.OpenAnimated, noOfferScreen = facade.NoOfferScreen;
        bool mute = facade.MuteVideoSounds, deviceOrientation = facade.UseDeviceOrientationForVideo;
        ReelwardImpactMobileExternal.Log("show: mute video sounds " + mute + ", device orientation for video " + deviceOrientation);
        if (!ReelwardImpactMobileExternal.showImpact(openAnimated, noOfferScreen, GamerSid, mute, deviceOrientation))
            return false;
        Call(ImpactOpenedCallback);
        ImpactOpen = true;
        SavedTimeScale = Time.timeScale;
        SavedVolume = AudioListener.volume;
        AudioListener.pause = true;
        AudioListener.volume = 0;
        Time.timeScale = 0;
        return true;
    }

    public static bool hideImpact()
    {
        return ImpactOpen && ReelwardImpactMobileExternal.hideImpact();
    }

    static void RestoreTimeAndSound()
    {
        AudioListener.pause = false;
        AudioListener.volume = SavedVolume;
        Time.timeScale = SavedTimeScale;
    }

    // ---- the half's messages ----

    public void onCampaignsAvailable(string empty)
    {
        CampaignsReady = true;
        Call(CampaignsAvailableCallback);
        ReelwardImpactMobileExternal.Log("onCampaignsAvailable");
    }

    public void onCampaignsFetchFailed(string empty)
    {
        CampaignsReady = false;
        Call(CampaignsFetchFailedCallback);
        ReelwardImpactMobileExternal.Log("onCampaignsFetchFailed");
    }

    public void onImpactOpen(string empty)
    {
        ReelwardImpactMobileExternal.Log("onImpactOpen");
    }

    public void onVideoStarted(string empty)
    {
        Call(VideoStartedCallback);
        ReelwardImpactMobileExternal.Log("onVideoStarted");
    }

    public void onVideoCompleted(string rewardItemKey)
    {
        if (VideoCompletedCallback != null)
            VideoCompletedCallback(rewardItemKey);
        ReelwardImpactMobileExternal.Log("onVideoCompleted " + rewardItemKey);
    }

    // Time and sound come back only from a show this facade froze them for: a close without an
    // open ad leaves the game's own time scale and volume alone.
    public void onImpactClose(string empty)
    {
        bool wasOpen = ImpactOpen;
        ImpactOpen = false;
        if (wasOpen)
            RestoreTimeAndSound();
        Call(ImpactClosedCallback);
        ReelwardImpactMobileExternal.Log("onImpactClose");
    }
}
