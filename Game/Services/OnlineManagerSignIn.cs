using MirelEngine;
using Texts = GameNames.Online;

// Signing in: the service's status, the Game Center identity, whether the service knows the
// player, the name check, login and registration. Every upload and vote that needs a signed-in
// player waits in pendingAction while this chain runs, and runs when it ends in success.
public partial class OnlineManager
{
    // How many suffixed names a taken Game Center alias is tried with before the player is told.
    public const int MaxSuffixedNames = 10;

    public URLLoader StatusLoader;
    public URLLoader LoginLoader;
    public URLLoader NameCheckLoader;
    public URLLoader UserCheckLoader;
    public WWWLoader RegisterLoader;

    // The Game Center alias the suffixes are appended to.
    string m_Alias = "";
    // The player a running registration is for.
    OnlineUser m_RegisteringUser;

    void AddChannels()
    {
        StatusLoader = AddChannel(OnStatusLoaded, OnStatusFailed);
        LoginLoader = AddChannel(OnLoginLoaded, OnLoginFailed);
        NameCheckLoader = AddChannel(OnNameCheckLoaded, OnNameCheckFailed);
        UserCheckLoader = AddChannel(OnUserCheckLoaded, OnUserCheckFailed);
    }

    URLLoader AddChannel(URLLoader.LoadedHandler loaded, URLLoader.LoadedHandler failed)
    {
        URLLoader loader = (URLLoader)gameObject.AddComponent(typeof(URLLoader));
        if (loader == null)
        {
            URLBuilder.LogOnce("online:no URLLoader", "OnlineManager: this program's scripts do not include URLLoader; the level service cannot be reached");
            return null;
        }
        loader.LoadedA += loaded;
        loader.LoadedB += failed;
        return loader;
    }

    // ---- status ----

    public void CheckStatus()
    {
        if (StatusLoader == null)
            return;
        StatusLoader.Dispose();
        StatusLoader.Load(URLBuilder.StatusUrl());
    }

    void OnStatusLoaded(URLLoader loader)
    {
        m_ServiceAvailable = true;
    }

    void OnStatusFailed(URLLoader loader)
    {
        m_ServiceAvailable = false;
        if (pendingAction == null)
            return;
        pendingAction = null;
        Fail(Texts.OnlineTitle, Texts.ServiceUnavailable);
    }

    // ---- the Game Center identity ----

    public void AutoAuthenticate()
    {
        if (GameCenterSettings.GetSecondSwitch())
            m_Platform.Authenticate();
    }

    public void EnsureSession()
    {
        if (IsSignedIn)
        {
            Debug.Log("OnlineManager: the player is signed in already");
            return;
        }
        GameCenterSettings.SetSecondSwitch(true);
        if (!m_User.IsPlaceholder && m_Platform.IsPlayerAuthenticated())
        {
            CheckStatus();
            CheckUserKnown();
            return;
        }
        // The busy text goes up before the status request, whose failure takes it down.
        ShowBusy(Texts.SignInBusy);
        CheckStatus();
        m_Platform.Authenticate();
    }

    public void OnPlayerAuthenticated()
    {
        string id = m_Platform.PlayerIdentifier() ?? "";
        if (id.Length == 0 || id == OnlineUser.PlaceholderId)
        {
            Debug.LogWarning("OnlineManager: Game Center reported a sign-in without a player identifier; the player stays signed out");
            return;
        }
        m_Alias = m_Platform.PlayerAlias() ?? "";
        string name = m_Alias + PlayerPrefs.GetString(Texts.AliasSuffixKey, "");
        bool wanted = m_ServiceAvailable || pendingAction != null;
        if (!m_User.IsPlaceholder && m_User.Id == id)
        {
            if (!wanted)
                return;
            if (m_User.LoggedIn)
                RequestMyLevels();
            else
                CheckUserKnown();
            return;
        }
        bool another = !m_User.IsPlaceholder;
        m_User = new OnlineUser(id, name);
        suffixUsed = false;
        suffixCounter = 0;
        if (another)
            InitLists();
        if (wanted)
            CheckUserKnown();
    }

    public void OnAuthenticationFailed(string error)
    {
        AuthFailures += 1;
        Debug.Log("OnlineManager: Game Center authentication failed (" + AuthFailures + " in this run): " + error);
        HideBusy();
        ResetUserRecord();
        if (pendingAction == null)
            return;
        pendingAction = null;
        if (AuthFailures > 2)
            m_Platform.ShowGameCenterAlert();
        else
            ShowMessage(Texts.OnlineTitle, Texts.GameCenterFailed);
    }

    public void OnPlayerLoggedOut()
    {
        HideBusy();
        ResetUserRecord();
    }

    // ---- does the service know the player ----

    bool Placeholder(string what)
    {
        if (!m_User.IsPlaceholder)
            return false;
        Debug.Log("OnlineManager." + what + ": no player to ask for");
        return true;
    }

    void CheckUserKnown()
    {
        if (Placeholder("CheckUserKnown"))
            return;
        if (UserCheckLoader != null)
            UserCheckLoader.Load(URLBuilder.UserKnownUrl(m_User.Id, m_User.Name));
    }

    void OnUserCheckLoaded(URLLoader loader)
    {
        if (ServerResponse.IsSuccess(loader.Text))
            Login();
        else
            CheckName();
    }

    void OnUserCheckFailed(URLLoader loader)
    {
        FailSignIn(Texts.OnlineTitle, Texts.CheckFailed);
    }

    // A sign-in that ends in failure drops what waited for it: a later sign-in of its own must
    // not upload or vote unasked.
    void FailSignIn(string title, string text)
    {
        pendingAction = null;
        Fail(title, text);
    }

    // ---- login ----

    void Login()
    {
        if (Placeholder("Login"))
            return;
        if (pendingAction != null)
            ShowBusy(Texts.LoginBusy);
        if (LoginLoader != null)
            LoginLoader.LoadWithForm(URLBuilder.LoginUrl(m_User.Id, m_User.Name), URLBuilder.SecretForm(SecretOf(m_User.Id)));
    }

    void OnLoginLoaded(URLLoader loader)
    {
        HideBusy();
        if (ServerResponse.IsSuccess(loader.Text))
        {
            m_User.LoggedIn = true;
            RequestMyLevels();
            RunPendingAction();
            return;
        }
        if (pendingAction != null)
            ShowBusy(Texts.RegisterBusy);
        Register(m_User);
    }

    void OnLoginFailed(URLLoader loader)
    {
        HideBusy();
        if (pendingAction == null)
            return;
        pendingAction = null;
        ShowMessage(Texts.OnlineTitle, Texts.SignInFailed);
    }

    void RunPendingAction()
    {
        // The action clears pendingAction itself when it runs.
        if (pendingAction != null)
            pendingAction();
    }

    // ---- the name check ----

    void CheckName()
    {
        if (Placeholder("CheckName"))
            return;
        if (NameCheckLoader != null)
            NameCheckLoader.Load(URLBuilder.NameTakenUrl(m_User.Id, m_User.Name));
    }

    // A success reply says the name is taken.
    void OnNameCheckLoaded(URLLoader loader)
    {
        bool taken = ServerResponse.IsSuccess(loader.Text);
        bool handheld = m_Platform.IsHandheld();
        if (taken)
        {
            // A service that calls every name taken would keep the player waiting for ever.
            if (handheld && (!suffixUsed || suffixCounter < MaxSuffixedNames - 1))
            {
                NextDisplayName();
                CheckName();
                return;
            }
            if (handheld)
                Debug.Log("OnlineManager: " + MaxSuffixedNames + " names with a suffix were taken; the player is told");
            else
                ResetUserRecord();
            FailSignIn(Texts.NameTitle, Texts.NameTaken);
            return;
        }
        if (handheld)
            Login();
        else
        {
            ShowBusy(Texts.RegisterBusy);
            Register(m_User);
        }
    }

    void OnNameCheckFailed(URLLoader loader)
    {
        if (!m_Platform.IsHandheld())
            ResetUserRecord();
        FailSignIn(Texts.OnlineTitle, Texts.NameCheckFailed);
    }

    // The alias with the separator, then with the separator and 1, 2, 3 ...
    public void NextDisplayName()
    {
        if (!suffixUsed)
        {
            suffixUsed = true;
            m_User.Name = m_Alias + Texts.AliasSeparator;
            return;
        }
        suffixCounter += 1;
        m_User.Name = m_Alias + Texts.AliasSeparator + InvariantText.Format(suffixCounter);
    }

    // ---- registration ----

    void Register(OnlineUser user)
    {
        if (WebChannel(ref RegisterLoader, OnRegistered) == null || RegisterLoader.busy)
            return;
        m_RegisteringUser = user;
        Send(RegisterLoader, OnRegistered, URLBuilder.RegisterUrl(user.Id, user.Name), null);
    }

    void OnRegistered()
    {
        OnlineUser user = m_RegisteringUser;
        bool handheld = m_Platform.IsHandheld();
        if (RegisterLoader.failed || !ServerResponse.IsSuccess(RegisterLoader.text))
        {
            if (!handheld)
                ResetUserRecord();
            FailSignIn(Texts.ErrorTitle, RegisterLoader.failed ? Texts.RegisterFailed : Texts.RegisterRefused);
            return;
        }
        // The secret is read here and kept only in the preferences; it is never logged.
        string secret = ServerResponse.ParseSecret(RegisterLoader.text);
        if (user != null && secret.Length > 0)
            StoreSecret(user.Id, secret);
        if (user != m_User)
        {
            Debug.Log("OnlineManager: a registration ended for a player who is no longer the current one");
            HideBusy();
            return;
        }
        m_User.LoggedIn = true;
        if (!handheld)
        {
            PlayerPrefs.SetString(Texts.DesktopUserNameKey, m_User.Name);
            PlayerPrefs.SetString(Texts.DesktopUserIdKey, m_User.Id);
            PopupGUI popup = PopupGUI.Instance;
            if (popup != null)
                popup.SetDialogDVisible(false);
        }
        else if (suffixUsed)
            PlayerPrefs.SetString(Texts.AliasSuffixKey, Texts.AliasSeparator + (suffixCounter != 0 ? InvariantText.Format(suffixCounter) : ""));
        RequestMyLevels();
        HideBusy();
        RunPendingAction();
    }

    // ---- the player's secret ----

    // The secret the service issued to the player, or the empty text for another player.
    static string SecretOf(string userId)
    {
        if (PlayerPrefs.GetString(Texts.SecretOwnerKey, "") != userId)
            return "";
        return PlayerPrefs.GetString(Texts.SecretKey, "");
    }

    static void StoreSecret(string userId, string secret)
    {
        if (PlayerPrefs.GetString(Texts.SecretOwnerKey, "") == userId && PlayerPrefs.GetString(Texts.SecretKey, "") == secret)
            return;
        PlayerPrefs.SetString(Texts.SecretOwnerKey, userId);
        PlayerPrefs.SetString(Texts.SecretKey, secret);
    }

    // ---- a player without Game Center ----

    // The name typed in the name dialog, under a new identifier that no one can guess.
    public void RequestUserSession(string playerName)
    {
        Debug.Log("OnlineManager.RequestUserSession: a new player without Game Center; the name is checked");
        m_User = new OnlineUser(OnlineUser.NewSessionId(), playerName ?? "");
        ShowBusy(Texts.NameCheckBusy);
        CheckName();
    }

    WWWLoader AddWebChannel()
    {
        WWWLoader loader = (WWWLoader)gameObject.AddComponent(typeof(WWWLoader));
        if (loader == null)
        {
            URLBuilder.LogOnce("online:no WWWLoader", "OnlineManager: this program's scripts do not include WWWLoader; the level service cannot be reached");
            return null;
        }
        loader.replyLimit = URLLoader.ReplyLimit;
        return loader;
    }
}
