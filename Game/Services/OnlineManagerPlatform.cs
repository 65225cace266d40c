// What the online level manager asks of the device: whether it is a handheld with Game Center
// (where the player's identity comes from Game Center), the Game Center player and the native
// alert. Tests give the manager a platform of their own.
public class OnlineManagerPlatform
{
    public virtual bool IsHandheld() { return DeviceInfo.IsIOSDevice(); }

    public virtual bool IsPlayerAuthenticated() { return false; }

    public virtual string PlayerIdentifier() { return ""; }

    public virtual string PlayerAlias() { return ""; }

    public virtual void Authenticate() { }

    public virtual void ShowGameCenterAlert() { iPhoneUtilities.Instance.ShowAlert(iPhoneUtilities.GameCenterAlert); }
}
