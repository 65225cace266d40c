using System;
using System.Runtime.InteropServices;
using MirelEngine;

// The video-ad service's native entry points, under the names its native half registers. Texts
// come back as pointers to the half's own buffers (valid until its next call on the thread), read
// here as UTF-8; a null pointer reads as the empty text. The half answers the game object whose
// name `init` was given.
public static class ReelwardImpactMobileExternal
{
    public const string LogPrefix = "VideoAd";
    public const string LogSeparator = ": ";

    [DllImport("__Internal", EntryPoint = "init")]
    static extern void NativeInit(string gameId, [MarshalAs(UnmanagedType.Bool)] bool testMode,
                                  [MarshalAs(UnmanagedType.Bool)] bool debugMode, string gameObjectName,
                                  [MarshalAs(UnmanagedType.Bool)] bool useNativeUI);
    [DllImport("__Internal", EntryPoint = "showImpact")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeShowImpact([MarshalAs(UnmanagedType.Bool)] bool openAnimated,
                                        [MarshalAs(UnmanagedType.Bool)] bool noOfferScreen, string gamerSid,
                                        [MarshalAs(UnmanagedType.Bool)] bool muteVideoSounds,
                                        [MarshalAs(UnmanagedType.Bool)] bool useDeviceOrientationForVideo);
    [DllImport("__Internal", EntryPoint = "hideImpact")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeHideImpact();
    [DllImport("__Internal", EntryPoint = "isSupported")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeIsSupported();
    [DllImport("__Internal", EntryPoint = "getSDKVersion")]
    static extern IntPtr NativeGetSDKVersion();
    [DllImport("__Internal", EntryPoint = "canShowCampaigns")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeCanShowCampaigns();
    [DllImport("__Internal", EntryPoint = "canShowImpact")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeCanShowImpact();
    [DllImport("__Internal", EntryPoint = "stopAll")]
    static extern void NativeStopAll();
    [DllImport("__Internal", EntryPoint = "hasMultipleRewardItems")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeHasMultipleRewardItems();
    [DllImport("__Internal", EntryPoint = "getRewardItemKeys")]
    static extern IntPtr NativeGetRewardItemKeys();
    [DllImport("__Internal", EntryPoint = "getDefaultRewardItemKey")]
    static extern IntPtr NativeGetDefaultRewardItemKey();
    [DllImport("__Internal", EntryPoint = "getCurrentRewardItemKey")]
    static extern IntPtr NativeGetCurrentRewardItemKey();
    [DllImport("__Internal", EntryPoint = "setRewardItemKey")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeSetRewardItemKey(string rewardItemKey);
    [DllImport("__Internal", EntryPoint = "setDefaultRewardItemAsRewardItem")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool NativeSetDefaultRewardItemAsRewardItem();
    [DllImport("__Internal", EntryPoint = "getRewardItemDetailsWithKey")]
    static extern IntPtr NativeGetRewardItemDetailsWithKey(string rewardItemKey);
    [DllImport("__Internal", EntryPoint = "getRewardItemDetailsKeys")]
    static extern IntPtr NativeGetRewardItemDetailsKeys();

    static string Text(IntPtr text)
    {
        if (text == IntPtr.Zero)
            return "";
        int length = 0;
        while (Marshal.ReadByte(text, length) != 0)
            ++length;
        var bytes = new byte[length];
        Marshal.Copy(text, bytes, 0, length);
        return System.Text.Encoding.UTF8.GetString(bytes);
    }

    // The game id is a credential of the service: passed on, never kept nor logged.
    public static void init(string gameId, bool testMode, bool debugMode, string gameObjectName, bool useNativeUI)
    {
        NativeInit(gameId, testMode, debugMode, gameObjectName, useNativeUI);
    }

    public static bool showImpact(bool openAnimated, bool noOfferScreen, string gamerSid, bool muteVideoSounds,
                                  bool useDeviceOrientationForVideo)
    {
        return NativeShowImpact(openAnimated, noOfferScreen, gamerSid, muteVideoSounds, useDeviceOrientationForVideo);
    }

    public static bool hideImpact() { return NativeHideImpact(); }
    public static bool isSupported() { return NativeIsSupported(); }
    public static string getSDKVersion() { return Text(NativeGetSDKVersion()); }
    public static bool canShowCampaigns() { return NativeCanShowCampaigns(); }
    public static bool canShowImpact() { return NativeCanShowImpact(); }
    public static void stopAll() { NativeStopAll(); }
    public static bool hasMultipleRewardItems() { return NativeHasMultipleRewardItems(); }
    // The keys joined with ";".
    public static string getRewardItemKeys() { return Text(NativeGetRewardItemKeys()); }
    public static string getDefaultRewardItemKey() { return Text(NativeGetDefaultRewardItemKey()); }
    public static string getCurrentRewardItemKey() { return Text(NativeGetCurrentRewardItemKey()); }
    public static bool setRewardItemKey(string rewardItemKey) { return NativeSetRewardItemKey(rewardItemKey); }
    public static bool setDefaultRewardItemAsRewardItem() { return NativeSetDefaultRewardItemAsRewardItem(); }
    // The item's name and picture joined with ";".
    public static string getRewardItemDetailsWithKey(string rewardItemKey) { return Text(NativeGetRewardItemDetailsWithKey(rewardItemKey)); }
    // The two detail keys (name, picture) joined with ";".
    public static string getRewardItemDetailsKeys() { return Text(NativeGetRewardItemDetailsKeys()); }

    // The facade's log: only while the facade exists with its debug mode on, in a debug build.
    public static void Log(string message)
    {
        VideoAdFacade facade = VideoAdFacade.Instance;
        if (facade != null && facade.DebugMode && Debug.isDebugBuild)
            Debug.Log(LogPrefix + LogSeparator + message);
    }
}
