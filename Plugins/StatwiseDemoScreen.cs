using System.Collections.Generic;
using MirelEngine;

// One button per operation of the analytics and ad-space binding.
public class StatwiseDemoScreen : DemoScreenBase
{
    public const int Age = 30;
    public const string Gender = "f";
    public const string EventName = "demo_event";
    public const string TimedEventName = "demo_timed_event";
    public const string SpaceA = "demo_space_a";
    public const string SpaceB = "demo_space_b";
    public const int AdSize = 1;

    void OnGUI()
    {
        int row = 0;
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Set Age"))
            StatwiseBinding.setAge(Age);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Set Gender"))
            StatwiseBinding.setGender(Gender);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Start Session"))
            StatwiseBinding.startSession(ServiceSettings.Get("Statwise", "DemoKey"));
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Log Event"))
            StatwiseBinding.logEvent(EventName, false);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Log With Parameters"))
            StatwiseBinding.logEventWithParameters(EventName, new Dictionary<string, string> { { "screen", "demo" }, { "step", "2" } }, false);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Log Timed Event"))
            StatwiseBinding.logEvent(TimedEventName, true);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "End Timed Event"))
            StatwiseBinding.endTimedEvent(TimedEventName);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Reports On Close"))
            StatwiseBinding.setSessionReportsOnCloseEnabled(true);
        if (GUI.Button(DemoButtonGrid.Button(0, row++), "Reports On Pause"))
            StatwiseBinding.setSessionReportsOnPauseEnabled(true);

        row = 0;
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Ads Initialize"))
            StatwiseBinding.adsInitialize(true);
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Fetch Ad A"))
            StatwiseBinding.fetchAdForSpace(SpaceA, AdSize);
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Fetch Ad B"))
            StatwiseBinding.fetchAdForSpace(SpaceB, AdSize);
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Is Ad Available?"))
            Debug.Log("ad available: " + StatwiseBinding.isAdAvailableForSpace(SpaceA, AdSize));
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Display Ad"))
            StatwiseBinding.displayAdForSpace(SpaceA, AdSize);
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Fetch Display A"))
            StatwiseBinding.fetchAndDisplayAdForSpace(SpaceA, AdSize);
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Fetch Display B"))
            StatwiseBinding.fetchAndDisplayAdForSpace(SpaceB, AdSize);
        if (GUI.Button(DemoButtonGrid.Button(1, row++), "Remove Ad"))
            StatwiseBinding.removeAdFromSpace(SpaceA);
    }
}
