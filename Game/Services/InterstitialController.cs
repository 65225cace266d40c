using MirelEngine;

// Full-screen promotions at four points of the menu flow. No ad or promotion service exists on
// this machine: the requests are recorded and nothing is shown.
public class InterstitialController : MonoBehaviour
{
    public static InterstitialController Instance;   // the most recently awakened
    public static bool Initialised;
    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    public Component ServiceComponent;

    void Awake()
    {
        Instance = this;
        InitService();
    }

    // Once per process.
    public void InitService()
    {
        if (Initialised)
            return;
        Initialised = true;
        Calls.Add("InitService");
    }

    public void ShowPlacementA() { Calls.Add("ShowPlacementA"); }
    public void ShowPlacementB() { Calls.Add("ShowPlacementB"); }
    public void ShowPlacementC() { Calls.Add("ShowPlacementC"); }
    public void ShowPlacementD() { Calls.Add("ShowPlacementD"); }
}
