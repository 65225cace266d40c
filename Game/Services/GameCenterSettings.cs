using MirelEngine;

// The game's two Game Center switches, each read from the preferences at most once per run, and
// the cached availability of Game Center. There is no Game Center plug-in on this machine, so
// Game Center is not available; the game still shows its Game Center looks (IsSupported).
public static class GameCenterSettings
{
    public static bool Enabled = true;          // the player's switch; also the level music's
    public static bool EnabledLoaded;
    public static bool SecondSwitch = true;     // automatic sign-in
    public static bool SecondSwitchLoaded;
    public static bool Available = true;
    public static bool AvailableChecked;

    const int SwitchOn = 1;

    public static bool GetEnabled()
    {
        if (!EnabledLoaded)
        {
            Enabled = PlayerPrefs.GetInt(GameNames.Preferences.GameCenterEnabled, SwitchOn) == SwitchOn;
            EnabledLoaded = true;
        }
        return Enabled;
    }

    public static void SetEnabled(bool enabled)
    {
        Enabled = enabled;
        EnabledLoaded = true;
        PlayerPrefs.SetInt(GameNames.Preferences.GameCenterEnabled, enabled ? 1 : 0);
    }

    // Off wherever Game Center cannot be used, whatever is stored.
    public static bool GetSecondSwitch()
    {
        if (!IsAvailable())
            return false;
        if (!SecondSwitchLoaded)
        {
            SecondSwitch = PlayerPrefs.GetInt(GameNames.Preferences.GameCenterSecondSwitch, SwitchOn) == SwitchOn;
            SecondSwitchLoaded = true;
        }
        return SecondSwitch;
    }

    public static void SetSecondSwitch(bool on)
    {
        SecondSwitch = on;
        SecondSwitchLoaded = true;
        PlayerPrefs.SetInt(GameNames.Preferences.GameCenterSecondSwitch, on ? 1 : 0);
    }

    // Asked of the plug-in once a run (false off the handheld player).
    public static bool IsAvailable()
    {
        if (!AvailableChecked)
        {
            Available = GameCenterBinding.isGameCenterAvailable();
            AvailableChecked = true;
        }
        return Available;
    }

    public static void SetAvailable(bool available)
    {
        Available = available;
        AvailableChecked = true;
    }

    // True on every device: the game keeps its Game Center looks and names everywhere. The
    // device question is still asked, so that its answer is fixed for the process from here on.
    public static bool IsSupported()
    {
        DeviceInfo.IsIOSDevice();
        return true;
    }
}
