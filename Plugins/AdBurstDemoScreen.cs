using System.Collections.Generic;
using MirelEngine;

// One button per operation of the interstitial and more-apps ad binding.
public class AdBurstDemoScreen : DemoScreenBase
{
    public const string Location = "DemoLocation";
    public const string EventName = "demo_event";
    public const float EventValue = 12.5f;

    static Dictionary<string, string> Metadata()
    {
        return new Dictionary<string, string> { { "level", "demo" }, { "result", "won" } };
    }

    void OnGUI()
    {
        if (GUI.Button(DemoButtonGrid.Button(0, 0), "Init"))
            AdBurstBinding.init(ServiceSettings.Get("AdBurst", "DemoAppId"), ServiceSettings.Get("AdBurst", "DemoAppSignature"));
        if (GUI.Button(DemoButtonGrid.Button(0, 1), "Cache Interstitial"))
            AdBurstBinding.cacheInterstitial(Location);
        if (GUI.Button(DemoButtonGrid.Button(0, 2), "Is Interstitial Cached?"))
            Debug.Log("interstitial cached: " + AdBurstBinding.hasCachedInterstitial(Location));
        if (GUI.Button(DemoButtonGrid.Button(0, 3), "Show Interstitial"))
            AdBurstBinding.showInterstitial(Location);
        if (GUI.Button(DemoButtonGrid.Button(0, 4), "Cache More Apps"))
            AdBurstBinding.cacheMoreApps();
        if (GUI.Button(DemoButtonGrid.Button(0, 5), "Show More Apps"))
            AdBurstBinding.showMoreApps();

        if (GUI.Button(DemoButtonGrid.Button(1, 0), "Track Event"))
            AdBurstBinding.trackEvent(EventName);
        if (GUI.Button(DemoButtonGrid.Button(1, 1), "Track With Metadata"))
            AdBurstBinding.trackEventWithMetadata(EventName, Metadata());
        if (GUI.Button(DemoButtonGrid.Button(1, 2), "Track With Value"))
            AdBurstBinding.trackEventWithValue(EventName, EventValue);
        if (GUI.Button(DemoButtonGrid.Button(1, 3), "Track Value Metadata"))
            AdBurstBinding.trackEventWithValueAndMetadata(EventName, EventValue, Metadata());
    }
}
