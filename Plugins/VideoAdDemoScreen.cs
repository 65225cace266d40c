using MirelEngine;

// The video-ad facade's demo: its handlers log each callback, and its one button shows an ad
// once campaigns are available.
public class VideoAdDemoScreen : DemoScreenBase
{
    public const string Prefix = "VideoAdDemo: ";
    public static readonly Rect ButtonRect = new Rect(10, 10, 170, 50);

    bool ready;

    public bool Ready { get { return ready; } }

    void Start()
    {
        VideoAdFacade.setCampaignsAvailableCallback(CampaignsAvailable);
        VideoAdFacade.setCampaignsFetchFailedCallback(CampaignsFetchFailed);
        VideoAdFacade.setImpactOpenedCallback(ImpactOpened);
        VideoAdFacade.setImpactClosedCallback(ImpactClosed);
        VideoAdFacade.setVideoStartedCallback(VideoStarted);
        VideoAdFacade.setVideoCompletedCallback(VideoCompleted);
    }

    void CampaignsAvailable() { ready = true; Debug.Log(Prefix + "campaigns available"); }
    void CampaignsFetchFailed() { Debug.Log(Prefix + "campaigns fetch failed"); }
    void ImpactOpened() { Debug.Log(Prefix + "impact opened"); }
    void ImpactClosed() { Debug.Log(Prefix + "impact closed"); }
    void VideoStarted() { Debug.Log(Prefix + "video started"); }
    void VideoCompleted(string rewardItemKey) { Debug.Log(Prefix + "video completed " + rewardItemKey); }

    void OnGUI()
    {
        if (GUI.Button(ButtonRect, ready ? "Show Video Ad" : "Waiting For Ads") && ready)
        {
            Debug.Log(Prefix + "showing");
            VideoAdFacade.showImpact();
        }
    }
}
