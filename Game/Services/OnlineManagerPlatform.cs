// What the online level manager asks of the device: whether it is a handheld with Game Center
// (where the player's identity comes from Game Center), the Game Center player and the native
// alert. Tests give the manager a platform of their own.
public class OnlineManagerPlatform
{
    public virtual bool IsHandheld() { return DeviceInfo.IsIOSDevice(); }

    public virtual bool IsPlayerAuthenticated() { return GameCenterBinding.isPlayerAuthenticated(); }

    public virtual string PlayerIdentifier() { return GameCenterBinding.playerIdentifier(); }

    public virtual string PlayerAlias() { return GameCenterBinding.playerAlias(); }

    public virtual void Authenticate() { GameCenterBinding.authenticateLocalPlayer(); }

    public virtual void ShowGameCenterAlert() { iPhoneUtilities.Instance.ShowAlert(iPhoneUtilities.GameCenterAlert); }
}
