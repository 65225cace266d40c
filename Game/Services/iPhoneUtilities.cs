using System.Globalization;
using MirelEngine;

// The game's native alerts: one open at a time, and the action of the button the player pressed
// once the shell reports the dismissal. On this machine no shell alert exists; the alert is
// recorded and waits for its answer message like the device's would.
public class iPhoneUtilities : MonoBehaviour
{
    public const int ResetAlert = 0;
    public const int RateAlert = 1;
    public const int GameCenterAlert = 2;
    public const string StoreAddressIPad = "https://store.invalid/app/mirel-truck-hd";
    public const string StoreAddressIPhone = "https://store.invalid/app/mirel-truck";
    const int RatePromptNever = int.MaxValue;
    const int RatePromptLater = 20;

    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static iPhoneUtilities instance;

    public bool AlertShowing;
    public int CurrentAlert;

    public static iPhoneUtilities Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<iPhoneUtilities>(GameNames.Objects.iPhoneUtilities);
            return instance;
        }
    }

    void Awake()
    {
        if (instance != null && instance != this)
        {
            Destroy(gameObject);
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject);
    }

    // Only iOS devices show native alerts.
    public void ShowAlert(int kind)
    {
        if (AlertShowing)
        {
            Debug.Log("iPhoneUtilities.ShowAlert: alert " + kind + " refused: alert " + CurrentAlert + " is open");
            return;
        }
        if (!DeviceInfo.IsIOSDevice())
            return;
        AlertShowing = true;
        CurrentAlert = kind;
        Calls.Add("ShowAlert", kind);
    }

    public void AlertViewCanceled(string ignored)
    {
        AlertShowing = false;
    }

    // A dismissal that arrives while no alert of ours is open is dropped: acting on it would run
    // the last alert's action (a progress reset) a second time.
    public void DidDismissWithButtonIndex(string buttonText)
    {
        if (!AlertShowing)
        {
            Debug.Log("iPhoneUtilities.DidDismissWithButtonIndex: no alert is open for button " + buttonText);
            return;
        }
        int button;
        if (!int.TryParse(buttonText, NumberStyles.Integer, CultureInfo.InvariantCulture, out button))
        {
            Debug.LogError("iPhoneUtilities.DidDismissWithButtonIndex: \"" + buttonText + "\" is no button index");
            AlertShowing = false;
            return;
        }
        Act(CurrentAlert, button);
        AlertShowing = false;
    }

    void Act(int kind, int button)
    {
        switch (kind)
        {
        case ResetAlert:
            if (button == 1 && PauseMenu.Instance != null)
                PauseMenu.Instance.ResetProgress();
            break;
        case RateAlert:
            if (button == 0)
                PlayerPrefs.SetInt(GameNames.Preferences.RatePromptCounter, RatePromptNever);
            else if (button == 1)
                OpenStorePage();
            else if (button == 2)
                PlayerPrefs.SetInt(GameNames.Preferences.RatePromptCounter, RatePromptLater);
            else
                Debug.Log("iPhoneUtilities: button " + button + " of alert " + kind + " does nothing");
            break;
        case GameCenterAlert:
            if (button == 1)
                LaunchGameCenter();
            break;
        }
    }

    // The store page of the device's class; other devices have none.
    void OpenStorePage()
    {
        string address = DeviceInfo.IsIPad() ? StoreAddressIPad : DeviceInfo.IsIPhone() ? StoreAddressIPhone : null;
        Calls.Add("OpenStorePage", address);
        if (address != null)
            Application.OpenURL(address);
    }

    // The Game Center application is the shell's to open; none exists here.
    void LaunchGameCenter()
    {
        Calls.Add("LaunchGameCenter");
    }
}
