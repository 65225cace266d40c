using System;
using System.Collections;
using System.Globalization;
using MirelEngine;

// The menu scene's controller: every button id of the menu, the menu music, the Escape key, the
// credits roll and the scene's start-up.
public class PauseMenu : SceneControllerBase
{
    public static PauseMenu Instance;   // the menu scene's controller; kept after the scene goes

    public const string MainView = GameNames.Views.MainView;
    public const string LevelSelectView = GameNames.Views.LevelSelectView;
    public const string CreditsView = GameNames.Views.CreditsView;
    public const string ExtrasView = GameNames.Views.ExtrasView;

    public const string CoverObjectName = GameNames.Objects.MenuCover;
    public const string NoticeObjectName = GameNames.Objects.MenuNotice;
    public const string ListOnceFlagKey = GameNames.Preferences.ListOnceFlag;
    public const string LevelOnceFlagKey = GameNames.Preferences.LevelOnceFlag;
    public const string LevelsUnlockedKey = GameNames.Preferences.LevelsUnlocked;
    public const string RecordingEnabledKey = GameNames.Preferences.RecordingEnabled;
    public const string RollCreditsRoutine = "RollCredits";
    public const string FadeMusicRoutine = "FadeMusic";

    public const float CreditsSpeedSlow = 1.2f;   // units per second
    public const float CreditsSpeedFast = 6f;     // while the pointer is held
    public const float CreditsStartY = -17f;
    public const int DebugTapsPerGrant = 10;
    public const int UnlockAllImprovement = 100;

    const int kDesktop = 5;
    const int kWebPlayer = 2;
    const int kIPad = 3;

    public Renderer musicButton;
    public Renderer gameCenterButton;
    public GameObject extraButton;
    public Material onMaterial;
    public Material offMaterial;
    public Material gameCenterButtonMaterial;
    public Material gameCenterButtonPlainMaterial;
    public Material extraButtonPlainMaterial;
    public Material extraButtonMaterial;
    public AspectMaterial backdrop;
    public LoadingScreen loadingScreen;
    public Transform credits;
    public AudioClip categoryClickSound;
    public AudioSource music;
    public float creditsSpeed = CreditsSpeedSlow;
    public int debugTapCount;
    public float musicVolume;
    public float creditsEndY;
    // The web addresses the link buttons open: settings of the scene.
    public string websiteUrlA = GameNames.MenuLinks.WebsiteA;
    public string websiteUrlB = GameNames.MenuLinks.WebsiteB;
    public string linkUrlA = GameNames.MenuLinks.LinkA;
    public string linkUrlB = GameNames.MenuLinks.LinkB;
    public string idLinkPrefix = GameNames.MenuLinks.IdLinkPrefix;
    // The level list's play button in its two looks: PLAY LEVEL, and EDIT LEVEL for the player's
    // own levels (MY LEVELS); the menu system shows the page's one.
    public GameObject playLevelButton;
    public GameObject editLevelButton;

    GlobalNotifier m_Subscribed;

    void Awake()
    {
        Instance = this;
        music = (AudioSource)GetComponent(typeof(AudioSource));
        if (music == null)
            Debug.LogError("PauseMenu: '" + name + "' has no audio source for the menu music");
        musicVolume = music != null ? music.volume : 0f;
        bool musicOn = GameCenterSettings.GetEnabled();
        if (music != null)
            music.volume = musicOn ? musicVolume : 0f;
        if (musicButton != null)
            musicButton.material = musicOn ? onMaterial : offMaterial;
        if (DeviceInfo.IsIOSDevice() && gameCenterButton != null)
            gameCenterButton.material = GameCenterSettings.GetSecondSwitch() ? onMaterial : offMaterial;
        if (DeviceInfo.GetDeviceType() == kDesktop)
        {
            RemoveGameCenterButtons();
            foreach (string achievement in Enum.GetNames(typeof(AchievementTypes)))
                if (PlayerPrefs.GetInt(achievement, 0) > 0)
                    KilnLinkHook.Instance.StoreAchievement(achievement);
        }
        if ((DeviceInfo.IsOldDevice() && DeviceInfo.IsIOSDevice()) || !Clipcast.Instance.IsSupported())
        {
            Debug.Log("PauseMenu: video recording is not supported on this device");
            PlayerPrefs.SetInt(RecordingEnabledKey, 0);
        }
        if (playLevelButton != null || editLevelButton != null)
        {
            MenuSystem menu = MenuSystem.Instance;
            if (menu != null)
                menu.UseSceneButtons(playLevelButton, editLevelButton);
        }
        Debug.Log("PauseMenu: the menu is awake");
    }

    IEnumerator Start()
    {
        // The video-ad service is not shown from the menus: its campaigns are only noted.
        VideoAdFacade.setCampaignsAvailableCallback(NoteVideoCampaigns);
        m_Subscribed = GlobalNotifier.Instance;
        m_Subscribed.Notified += ApplyPlatformLooks;
        if (DeviceInfo.GetDeviceType() == kWebPlayer && PlayerPrefs.GetInt(ListOnceFlagKey, 0) == 0)
        {
            RunProgressReset();
            MenuSystem.Instance.ReloadBuiltInPacks();
            PlayerPrefs.SetInt(ListOnceFlagKey, 1);
        }
        // The level scene sets the flag so that the menu opens on the level list.
        if (PlayerPrefs.GetInt(LevelOnceFlagKey, 0) == 1)
        {
            if (tapInput != null)
                tapInput.ShowView(LevelSelectView);
            PlayerPrefs.SetInt(LevelOnceFlagKey, 0);
        }
        if (!GameCenterSettings.IsAvailable() && DeviceInfo.IsIOSDevice())
            RemoveGameCenterButtons();
        GameObject cover = GameObject.Find(CoverObjectName);
        if (cover != null && cover.renderer != null && cover.renderer.sharedMaterial != null)
            cover.renderer.sharedMaterial.color = new Color(0f, 0f, 0f, 1f);
        yield return null;
        yield return null;
        if (DeviceInfo.IsIOSDevice() || DeviceInfo.IsAndroid())
            ShowStartUpPromotion();
    }

    static void NoteVideoCampaigns()
    {
        Debug.Log("PauseMenu: video-ad campaigns are available");
    }

    // The start-up promotion of the menu: the first of its two placements when the ad test lets
    // an ad show now, the second otherwise.
    static void ShowStartUpPromotion()
    {
        InterstitialController ads = InterstitialController.Instance;
        if (ads == null)
        {
            Debug.Log("PauseMenu: no interstitial controller for the start-up promotion");
            return;
        }
        if (GameUtil.IsMenuPromptDue())
            ads.ShowPlacementC();
        else
            ads.ShowPlacementD();
    }

    void OnDestroy()
    {
        if (m_Subscribed != null && GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= ApplyPlatformLooks;
        m_Subscribed = null;
    }

    void RemoveGameCenterButtons()
    {
        if (gameCenterButton != null)
            Destroy(gameCenterButton.gameObject);
        if (extraButton != null)
            Destroy(extraButton);
    }

    void Update()
    {
        creditsSpeed = Input.GetMouseButton(0) ? CreditsSpeedFast : CreditsSpeedSlow;
        if (Input.GetKeyDown(KeyCode.Escape))
            HandleEscape();
    }

    // The Escape key (the Android back key) closes the first open dialog; with none open it
    // quits from the main view and goes back from the level list.
    void HandleEscape()
    {
        PopupGUI popup = PopupGUI.instance;
        if (popup != null)
        {
            if (popup.IsBusyVisible())
                return;
            if (popup.IsDialogBVisible()) { popup.SetDialogBVisible(false); return; }
            if (popup.IsMessageVisible()) { popup.SetMessageVisible(false); return; }
            if (popup.IsDialogCVisible()) { popup.SetDialogCVisible(false); return; }
            if (popup.IsDialogEVisible()) { popup.SetDialogEVisible(false); return; }
        }
        TapInput current = TapInput.Current;
        if (current == null)
            return;
        if (current.currentViewName == MainView)
            Application.Quit();
        else if (current.currentViewName == LevelSelectView)
            current.SendButton(GameNames.MenuButtons.BackButton);
    }

    public override void OnButton(string buttonId)
    {
        if (buttonId == null)
            return;
        MenuSystem menu;
        switch (buttonId)
        {
            case GameNames.MenuButtons.CreditsView:
                ShowView(CreditsView);
                StopCoroutine(RollCreditsRoutine);
                StartCoroutine(RollCreditsRoutine);
                return;
            case GameNames.MenuButtons.WebsiteButton:
                GameUtil.OpenURL(GameCenterSettings.IsSupported() ? websiteUrlA : websiteUrlB);
                return;
            case GameNames.MenuButtons.DebugProgressButton:
                CountDebugTap();
                return;
            case GameNames.MenuButtons.LinkButtonA: GameUtil.OpenURL(linkUrlA); return;
            case GameNames.MenuButtons.LinkButtonB: GameUtil.OpenURL(linkUrlB); return;
            case GameNames.MenuButtons.ExtrasView: ShowView(ExtrasView); return;
            case GameNames.MenuButtons.LevelSelectButton: ShowView(LevelSelectView); return;
            case GameNames.MenuButtons.CloseCreditsButton:
                StopCoroutine(RollCreditsRoutine);
                ShowView(MainView);
                return;
            case GameNames.MenuButtons.BackButton:
                ShowView(MainView);
                if (backdrop != null)
                    backdrop.Choose();
                return;
            case GameNames.MenuButtons.QuitGameButtonA:
            case GameNames.MenuButtons.QuitGameButtonB:
                Application.Quit();
                return;
            case GameNames.MenuButtons.MusicButton: ToggleMusic(); return;
            case GameNames.MenuButtons.GameCenterSwitchButton:
                if (DeviceInfo.IsIOSDevice())
                    ToggleGameCenterSwitch();
                return;
            case GameNames.MenuButtons.PlayLevel: StartCoroutine(PlayLevel()); return;
            case GameNames.MenuButtons.EditLevel:
                // Only the player's own levels are kept by the editor; any other level opens in
                // it only by the developer's shortcut on the play button.
                menu = MenuSystem.Instance;
                if (menu != null && !menu.IsOnPageB())
                {
                    Debug.Log("PauseMenu: the editor opens only the levels of MY LEVELS");
                    return;
                }
                StartCoroutine(OpenEditor());
                return;
            case GameNames.MenuButtons.IdLinkButtonA:
            case GameNames.MenuButtons.IdLinkButtonB:
                GameUtil.OpenURL(idLinkPrefix + buttonId);
                return;
            case GameNames.MenuButtons.UnlockAllButton:
                if (PlayerPrefs.GetInt(LevelsUnlockedKey, 0) == 0)
                    UnlockAll();
                return;
            case GameNames.MenuButtons.ResetProgressButton:
                if (DeviceInfo.IsIOSDevice())
                    iPhoneUtilities.Instance.ShowAlert(iPhoneUtilities.ResetAlert);
                else
                    PopupGUI.Instance.SetDialogEVisible(true);
                return;
            case GameNames.MenuButtons.PromotionButton:
                ShowPromotion();
                return;
        }
        if (buttonId.IndexOf(GameNames.MenuButtons.CategoryIdMarker, StringComparison.Ordinal) >= 0)
        {
            int category;
            if (!ReadNumber(buttonId, buttonId.IndexOf(':') + 1, out category))
                return;
            if (MenuSystem.Instance.ShowCategory(category))
                SoundManager.Instance.Play(categoryClickSound);
            return;
        }
        // Ordinal: under some cultures a culture-aware prefix test does not match plain letters.
        if (buttonId.StartsWith(GameNames.MenuButtons.RateIdPrefix, StringComparison.Ordinal))
        {
            int vote;
            if (ReadNumber(buttonId, GameNames.MenuButtons.RateIdPrefix.Length, out vote))
                MenuSystem.Instance.RateSelectedLevel(vote);
            return;
        }
        int device = DeviceInfo.GetDeviceType();
        switch (buttonId)
        {
            case GameNames.MenuButtons.LevelHeaderButton:
                MenuSystem.Instance.ShowLevelHeader();
                return;
            case GameNames.MenuButtons.LeaderboardButton:
                if (DeviceInfo.IsIOSDevice())
                {
                    SwitchGameCenterOn();
                    GameCenterController.Instance.ShowLeaderboard(LeaderboardName(device));
                }
                else if (device == kDesktop)
                    KilnLeaderboards.Instance.ShowLeaderboard(MenuSystem.Instance.GetSelectedLevelName());
                return;
            case GameNames.MenuButtons.AchievementsButton:
                if (DeviceInfo.IsIOSDevice())
                {
                    SwitchGameCenterOn();
                    GameCenterController.Instance.ShowAchievements();
                }
                else if (device == kDesktop)
                    KilnLeaderboards.Instance.OpenOverlayWebPage();
                return;
            case GameNames.MenuButtons.BuiltInTabButton:
                menu = MenuSystem.Instance;
                if (!menu.IsOnPageA())
                    menu.StartCoroutine(menu.ShowBuiltInLevels());
                return;
            case GameNames.MenuButtons.MyLevelsTabButton:
                menu = MenuSystem.Instance;
                if (!menu.IsOnPageB())
                    menu.StartCoroutine(menu.ShowMyLevels(true));
                return;
            case GameNames.MenuButtons.OnlineTabButton:
                menu = MenuSystem.Instance;
                if (!menu.IsOnPageCOrD())
                    menu.StartCoroutine(menu.ShowOnlineLevels());
                return;
            case GameNames.MenuButtons.OnlineListBButton:
                menu = MenuSystem.Instance;
                menu.StartCoroutine(menu.ShowOnlineListB(!menu.IsOnOnlineListB()));
                return;
            case GameNames.MenuButtons.OnlineListAButton:
                menu = MenuSystem.Instance;
                menu.StartCoroutine(menu.ShowOnlineListA(!menu.IsOnOnlineListA()));
                return;
            case GameNames.MenuButtons.DownloadedButton:
                menu = MenuSystem.Instance;
                if (!menu.IsOnPageC())
                    menu.StartCoroutine(menu.ShowDownloadedLevels(true));
                return;
            case GameNames.MenuButtons.SearchButton:
                menu = MenuSystem.Instance;
                menu.StartCoroutine(menu.ShowSearch(!menu.IsOnSearchList()));
                return;
            case GameNames.MenuButtons.NewLevelButton: MenuSystem.Instance.OpenOwnLevelDialog(); return;
            case GameNames.MenuButtons.ListDragButton: MenuSystem.Instance.BeginListDrag(); return;
            case GameNames.MenuButtons.DeleteLevelButton: MenuSystem.Instance.ConfirmDeleteLevel(); return;
            case GameNames.MenuButtons.NewsButton:
            {
                NewsPanel news = (NewsPanel)FindObjectOfType(typeof(NewsPanel));
                if (news != null)
                    news.Toggle();
                return;
            }
            case GameNames.MenuButtons.NewsLinkButton:
            {
                NewsPanel news = (NewsPanel)FindObjectOfType(typeof(NewsPanel));
                if (news != null)
                    news.OpenLink();
                return;
            }
            case GameNames.MenuButtons.LeaderboardNextButton:
                if (device == kDesktop)
                    KilnLeaderboards.Instance.NextPage();
                return;
            case GameNames.MenuButtons.LeaderboardPreviousButton:
                if (device == kDesktop)
                    KilnLeaderboards.Instance.PreviousPage();
                return;
            case GameNames.MenuButtons.LeaderboardRefreshButton:
                if (device == kDesktop)
                    KilnLeaderboards.Instance.StartRefresh();
                return;
            case GameNames.MenuButtons.RecordingButton: MenuSystem.Instance.ToggleRecording(); return;
            case GameNames.MenuButtons.DismissNoticeButton:
            {
                GameObject notice = GameObject.Find(NoticeObjectName);
                if (notice != null)
                    Destroy(notice);
                return;
            }
            case GameNames.MenuButtons.ShareVideoButton: VideoRecorder.Instance.ShowSharing(); return;
        }
    }

    void ShowView(string view)
    {
        if (tapInput != null)
            tapInput.ShowView(view);
        else
            Debug.LogError("PauseMenu: no tap input to show the view '" + view + "' with");
    }

    // A number in a button id is scene data: a malformed one is reported and the id ignored.
    static bool ReadNumber(string id, int start, out int value)
    {
        value = 0;
        if (start >= 0 && start <= id.Length &&
            int.TryParse(id.Substring(start), NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            return true;
        Debug.LogError("PauseMenu: the button id '" + id + "' holds no number; ignored");
        return false;
    }

    // The developer's grant of progress: every tenth tap, and only behind the developer switch;
    // in the shipped game the button does nothing.
    void CountDebugTap()
    {
        if (!MenuSystem.DeveloperShortcuts)
            return;
        ++debugTapCount;
        if (debugTapCount < DebugTapsPerGrant)
            return;
        debugTapCount = 0;
        MenuSystem.Instance.AddDebugProgress();
    }

    void UnlockAll()
    {
        if (LevelController.Instance != null)
            LevelController.Instance.RecordLevelStats(UnlockAllImprovement);
        else
            Debug.LogError("PauseMenu: no level controller in the menu scene; the unlock counts no levels");
        MenuSystem.Instance.UnlockPacks();
        ProgressBar bar = ProgressBar.GetInstance();
        if (bar != null)
            bar.ShowCompletion();
    }

    void ShowPromotion()
    {
        InterstitialController ads = InterstitialController.Instance;
        if (ads == null)
        {
            Debug.Log("PauseMenu: no ad service for the promotion button");
            return;
        }
        ads.ShowButtonPlacement();
    }

    void SwitchGameCenterOn()
    {
        if (!GameCenterSettings.GetSecondSwitch())
            ToggleGameCenterSwitch();
    }

    string LeaderboardName(int device)
    {
        string leaderboard = MenuSystem.Instance.GetSelectedLevelText();
        if (GameCenterSettings.IsSupported())
            leaderboard += GameNames.MenuButtons.LeaderboardSuffix;
        if (device == kIPad)
            leaderboard += GameNames.MenuButtons.IPadLeaderboardSuffix;
        return leaderboard;
    }

    public void ResetProgress()
    {
        RunProgressReset();
        MenuSystem menu = MenuSystem.Instance;
        if (menu == null)
            return;
        menu.onlineTutorialSeen = false;
        menu.ReloadBuiltInPacks();
        StartCoroutine(menu.ShowBuiltInLevels());
        menu.SelectLevelByName(LevelHeader.SpecialLevelName);
        ProgressBar bar = ProgressBar.GetInstance();
        if (bar != null)
            bar.ShowCompletion();
    }

    // The reset runs at once, on a holder of its own that goes before the engine would start it
    // a second time.
    static void RunProgressReset()
    {
        GameObject holder = new GameObject("Progress Reset");
        ProgressReset reset = (ProgressReset)holder.AddComponent(typeof(ProgressReset));
        reset.Start();
        DestroyImmediate(holder);
    }

    public void ToggleMusic()
    {
        bool on = !GameCenterSettings.GetEnabled();
        GameCenterSettings.SetEnabled(on);
        StartMusicFade(on);
        if (musicButton != null)
            musicButton.material = on ? onMaterial : offMaterial;
    }

    // One fade at a time, towards the last target.
    void StartMusicFade(bool on)
    {
        StopCoroutine(FadeMusicRoutine);
        StartCoroutine(FadeMusicRoutine, on);
    }

    public void ToggleGameCenterSwitch()
    {
        if (!GameCenterSettings.IsAvailable())
            return;
        bool on = !GameCenterSettings.GetSecondSwitch();
        GameCenterSettings.SetSecondSwitch(on);
        if (gameCenterButton != null)
            gameCenterButton.material = on ? onMaterial : offMaterial;
    }

    // The handler of the global notification; the iOS looks follow the switches instead.
    public void ApplyPlatformLooks()
    {
        if (DeviceInfo.IsIOSDevice())
            return;
        bool supported = GameCenterSettings.IsSupported();
        if (gameCenterButton != null)
            gameCenterButton.material = supported ? gameCenterButtonMaterial : gameCenterButtonPlainMaterial;
        if (extraButton != null && extraButton.renderer != null)
            extraButton.renderer.material = supported ? extraButtonMaterial : extraButtonPlainMaterial;
    }

    public IEnumerator PlayLevel() { return LeaveFor(GameNames.Scenes.Play); }
    public IEnumerator OpenEditor() { return LeaveFor(GameNames.Scenes.Editor); }

    IEnumerator LeaveFor(string scene)
    {
        if (tapInput != null)
            tapInput.SetAllowC(false);
        StartMusicFade(false);
        ScreenDimmer dimmer = ScreenDimmer.Instance;
        if (dimmer != null)
        {
            dimmer.SetTargetOpacity(0.5f);
            dimmer.SetEasing(0.02f);
        }
        if (loadingScreen != null)
            yield return StartCoroutine(loadingScreen.Show());
        MenuSystem.Instance.PlaySelectedLevel(scene);
    }

    // At 1.0 volume unit per second of real time, so the fade runs on while the game stands.
    public IEnumerator FadeMusic(bool on)
    {
        if (music == null)
            yield break;
        float target = on ? musicVolume : 0f;
        float direction = on ? 1f : -1f;
        float last = Time.realtimeSinceStartup;
        while (true)
        {
            float now = Time.realtimeSinceStartup;
            music.volume += direction * (now - last);
            last = now;
            if ((on && target - music.volume < 0.01f) || (!on && music.volume < 0.01f))
            {
                music.volume = target;
                yield break;
            }
            yield return null;
        }
    }

    public IEnumerator RollCredits()
    {
        if (credits == null)
            yield break;
        Vector3 position = credits.position;
        position.y = CreditsStartY;
        credits.position = position;
        while (credits.position.y < creditsEndY)
        {
            position = credits.position;
            position.y += creditsSpeed * Time.deltaTime;
            credits.position = position;
            yield return null;
        }
        ShowView(MainView);
    }
}
