using System.Globalization;
using System.Runtime.InteropServices;
using MirelEngine;

// The game's native alerts: one open at a time, shown by the shell, and the action of the button
// the player pressed once the shell reports the dismissal by a native message to this object.
public class iPhoneUtilities : MonoBehaviour
{
    public const int ResetAlert = 0;
    public const int RateAlert = 1;
    public const int GameCenterAlert = 2;
    public const string StoreAddressIPad = GameNames.StorePages.IPad;
    public const string StoreAddressIPhone = GameNames.StorePages.IPhone;
    // The object the shell posts the answers to.
    public const string ObjectName = GameNames.Objects.iPhoneUtilities;
    public const string RatePromptKey = GameNames.Preferences.RatePromptKey;
    const int RatePromptNever = int.MaxValue;
    const int RatePromptLater = 20;

    [DllImport("__Internal")]
    static extern void ext_ShowAlert(int kind);

    [DllImport("__Internal")]
    static extern void ext_LaunchGameCenter();

    static iPhoneUtilities instance;

    public bool AlertShowing;
    public int CurrentAlert;

    public static iPhoneUtilities Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<iPhoneUtilities>(ObjectName);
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
        // The shell shows nothing for other kinds and so never answers: remembering one would
        // refuse every later alert.
        if (kind < ResetAlert || kind > GameCenterAlert)
        {
            Debug.Log("iPhoneUtilities.ShowAlert: there is no alert " + kind);
            return;
        }
        AlertShowing = true;
        CurrentAlert = kind;
        ext_ShowAlert(kind);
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
        if (!int.TryParse(buttonText, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out button))
        {
            // The shell only ever sends decimal indices: this is its fault, and nothing is done.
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
            if (button == 1)
                ResetGameData();
            break;
        case RateAlert:
            if (button == 0)
                PlayerPrefs.SetInt(RatePromptKey, RatePromptNever);
            else if (button == 1)
                OpenStorePage();
            else if (button == 2)
                PlayerPrefs.SetInt(RatePromptKey, RatePromptLater);
            else
                Debug.Log("iPhoneUtilities: button " + button + " of alert " + kind + " does nothing");
            break;
        case GameCenterAlert:
            if (button == 1)
                ext_LaunchGameCenter();
            break;
        }
    }

    // The pause menu's reset of the game data, when a pause menu exists: the reset alert is only
    // shown from it. Without one the answer does nothing.
    static void ResetGameData()
    {
        if (PauseMenu.Instance != null)
            PauseMenu.Instance.ResetProgress();
    }

    // The store page of the device's class; other devices have none.
    static void OpenStorePage()
    {
        string address = DeviceInfo.IsIPad() ? StoreAddressIPad : DeviceInfo.IsIPhone() ? StoreAddressIPhone : null;
        if (address != null)
            Application.OpenURL(address);
    }
}
