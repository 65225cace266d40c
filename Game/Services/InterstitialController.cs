using MirelEngine;
using Promotions = GameNames.Promotions;

// Full-screen promotions at four points of the menu flow: the interstitial-ad service's
// interstitials or the cross-promotion service's placements, as the remote ad-provider switch
// says (0: interstitials, anything else: placements). The service is set up once per process, by
// the first controller that wakes while the switch exists.
public class InterstitialController : MonoBehaviour
{
    const string LogPrefix = "InterstitialController: ";
    // The credentials' names in the player's services.json; the values are never logged.
    public const string SettingsService = "AdBurst";
    public const string SettingsPhoneId = "PhoneAppId";
    public const string SettingsPhoneSignature = "PhoneAppSignature";
    public const string SettingsPadId = "PadAppId";
    public const string SettingsPadSignature = "PadAppSignature";
    const int InterstitialProvider = 0;

    public static InterstitialController Instance;   // the most recently awakened
    public static bool Initialised;
    static int s_SetUpFor = -1;                      // the switch value the set-up was made for

    public Component ServiceComponent;   // kept after set-up; nothing reads it
    public PromoNestPlacementRequester RequesterA, RequesterB, RequesterC, RequesterD;

    void Awake()
    {
        Instance = this;
        InitService();
    }

    // The ad-provider switch, or null while there is none.
    static RemoteSwitch ProviderSwitch { get { return RemoteSwitch.Instance; } }

    // Once per process, and only once the provider switch exists. Every device that is not an
    // iPhone counts as an iPad here.
    public void InitService()
    {
        if (Initialised)
            return;
        RemoteSwitch provider = ProviderSwitch;
        if (provider == null)
            return;
        if (provider.value == InterstitialProvider)
        {
            if (DeviceInfo.IsIPhone())
            {
                Debug.Log(LogPrefix + "setting up interstitials for an iPhone");
                InitInterstitialService(false);
            }
            else
            {
                Debug.Log(LogPrefix + "setting up interstitials for an iPad");
                InitInterstitialService(true);
            }
            // The service's receiver lives in the launch scene; a manager made here would rename
            // this object and keep it across scene loads, so only one already here is kept.
            if (ServiceComponent == null)
                ServiceComponent = GetComponent<AdBurstManager>();
        }
        else if (ServiceComponent == null)
            ServiceComponent = GetComponent<PromoNest.PromoNestManager>();
        s_SetUpFor = provider.value;
        Initialised = true;
    }

    // The switch answered after the set-up with the other provider: without a set-up of its own
    // an interstitial would be asked of a service that was never initialised, and fail.
    public static void ProviderChanged()
    {
        RemoteSwitch provider = ProviderSwitch;
        if (!Initialised || provider == null || provider.value == s_SetUpFor)
            return;
        Debug.Log(LogPrefix + "the provider switch now says " + provider.value + "; set up again");
        Initialised = false;
        if (Instance != null)
            Instance.InitService();
    }

    // The interstitial service with the credential pair of the device's class.
    public static void InitInterstitialService(bool pad)
    {
        AdBurstBinding.init(ServiceSettings.Get(SettingsService, pad ? SettingsPadId : SettingsPhoneId),
                            ServiceSettings.Get(SettingsService, pad ? SettingsPadSignature : SettingsPhoneSignature));
    }

    // The level-select screen's button.
    public void ShowPlacementA()
    {
        RemoteSwitch provider = ProviderSwitch;
        if (provider == null)
            return;
        if (provider.value == InterstitialProvider)
        {
            Debug.Log(LogPrefix + "no promotion at the level select with interstitials");
            return;
        }
        Request(ref RequesterA, Promotions.PlacementA);
    }

    // After a level.
    public void ShowPlacementB()
    {
        RemoteSwitch provider = ProviderSwitch;
        if (provider == null)
            return;
        Debug.Log(LogPrefix + "after the level, provider " + provider.value);
        if (provider.value == InterstitialProvider)
        {
            Debug.Log(LogPrefix + "showing an interstitial at " + Promotions.InterstitialLocation);
            AdBurstBinding.showInterstitial(Promotions.InterstitialLocation);
            return;
        }
        Request(ref RequesterB, Promotions.PlacementB);
    }

    // At start-up, when the menus' ad test passes (C) or fails (D); whatever the provider.
    public void ShowPlacementC() { Request(ref RequesterC, Promotions.PlacementC); }
    public void ShowPlacementD() { Request(ref RequesterD, Promotions.PlacementD); }

    // The names the menus know two of the points by.
    public void ShowButtonPlacement() { ShowPlacementA(); }
    public void Show() { ShowPlacementB(); }

    // A requester per point, made on first use and named then; later shows reuse it.
    void Request(ref PromoNestPlacementRequester requester, string placement)
    {
        if (requester == null)
        {
            requester = (PromoNestPlacementRequester)gameObject.AddComponent(typeof(PromoNestPlacementRequester));
            if (requester == null)
            {
                Debug.LogError(LogPrefix + "no placement requester could be added for '" + placement + "'");
                return;
            }
            requester.placement = placement;
        }
        requester.Request();
    }
}
