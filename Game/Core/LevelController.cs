using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

// The scene controller of the play scene, the editor's test play and the menu scene: builds the
// chosen level, runs the keys and the scene's buttons, and ends a level in success or failure.
public class LevelController : SceneControllerBase
{
    public delegate void LevelEndHandler();

    // The scene's buttons this controller answers, in the order they are tested.
    public static class Buttons
    {
        public const string Resume = "ResumeButton";
        public const string Restart = "RestartButton";
        public const string BackToMenu = "BackToMenuButton";
        public const string FlowAction = "FlowActionButton";
        public const string QuitAndFlag = "QuitAndFlagButton";
        public const string Pause = "PauseButton";
        public const string EntryA = "EntryAButton";
        public const string StartMenuSequence = "StartMenuButton";
        public const string NativeAlert = "NativeAlertButton";
        public const string ToggleOption = "ToggleOptionButton";
        public const string EntryB = "EntryBButton";
        public const string IndexedLevelMark = "LevelIndex:";   // contained; the number follows the ':'
        public const string IndexedOptionPrefix = "Opt_";       // starts the name; the number follows
        public const string ActionC = "ActionCButton";
        public const string Leaderboard = "LeaderboardButton";
        public const string Achievements = "AchievementsButton";
        public const string PageA = "PageAButton";
        public const string PageB = "PageBButton";
        public const string PageCOrD = "PageCOrDButton";
        public const string ListToggle1 = "ListToggle1Button";
        public const string ListToggle2 = "ListToggle2Button";
        public const string PageC = "PageCButton";
        public const string ListToggle3 = "ListToggle3Button";
        public const string DialogC = "DialogCButton";
        public const string ActionD = "ActionDButton";
        public const string ConfirmDialog = "ConfirmDialogButton";
        public const string NextLeaderboardPage = "NextBoardPageButton";
        public const string PreviousLeaderboardPage = "PrevBoardPageButton";
        public const string RefreshLeaderboard = "RefreshBoardButton";
        public const string ReplayRecording = "ReplayButton";
        public const string ActionE = "ActionEButton";
        public const string CloseOverlay = "CloseOverlayButton";
        public const string ShareRecording = "ShareButton";
    }

    public const string EntryAName = "Credits";
    public const string EntryBName = "Extras";
    public const string OverlayName = "Overlay";
    // The menu's children brought back, in this order, while a completed level hands over to it.
    public static readonly string[] CompletionSlides =
    {
        GameNames.Objects.ListPanel, GameNames.Objects.LevelPanel, GameNames.Objects.MedalRow, GameNames.Objects.RecordPanel,
    };
    public const string HiddenMaterialObject = GameNames.Objects.FadeCover;   // blanked at start when present
    // The built-in levels a scene started without a chosen level falls back to.
    public const string FallbackPlayLevel = GameNames.Levels.Tutorial01;
    public const string FallbackOtherLevel = GameNames.Levels.MenuLevel;
    // Preferences of the player's progress. The completed-level count is the one the menu's packs
    // and progress bar read to unlock and to show completion.
    public const string LevelsCompletedKey = GameNames.Preferences.LevelsUnlocked;
    // Set by the way back that opens the menu on its level list (the menu clears it).
    public const string QuitFlagKey = GameNames.Preferences.LevelOnceFlag;
    public const string SpecialRecordName = "SpecialRecord";
    // Suffixes that turn a level's leaderboard or an achievement into the store's identifiers.
    public const string IdentifierSuffix = ".truck";
    public const string LargeScreenSuffix = ".hd";

    const float StillMouseDistance = 0.1f;   // pixels
    const float CursorHideDelay = 1.5f;      // seconds of a still mouse
    const float PausedShade = 0.35f;
    const float FailedTimeScale = 0.1f;
    const float FellBelowLowest = 30f;       // outside the play scene pieces count this far down
    const int EscapeKey = 27;
    const int RestartKey = 114;

    public static LevelController Instance;   // the scene's controller; set on wake-up, never cleared
    public static LevelInfo CurrentLevel;     // the level being played; may be null until chosen
    public static LevelBuilder Builder;       // the builder that built CurrentLevel

    public Component worldRoot;               // its game object goes at the end of the completion
    public AudioClip finishSound;
    public AudioSource ambientSource;
    public AudioClip sharedEffectSound;       // played by EffectPool with each pooled effect
    public AudioSource musicSource;
    public AudioClip[] musicClipsType0;
    public AudioClip[] musicClipsType1;
    public AudioClip[] musicClipsType2;
    public LevelTimer levelTimer;
    public Component resultHelper;
    public LevelHud hud;                      // tapInput as a LevelHud, else null
    public Animation completionAnimationLate;
    public Animation completionAnimation;
    public AudioClip finishMusic;
    public AudioClip clickSound;
    public RoadsideDecorator scenery;
    public LevelBackdrop backdrop;
    public LevelResult storedResult;          // the best result stored before this play
    public string leaderboardId = "";
    public event LevelEndHandler LevelEvent;  // raised once when the level is completed
    public bool controlsActive = true;        // the player may drive
    public float fallLimitY;                  // world height below which bodies count as fallen
    public float fallMargin = 10.0f;
    public bool pauseAllowed = true;
    public bool paused;
    public bool restartKeyAllowed = true;
    public Vector2 lastMousePosition;
    public float mouseIdleTime;               // seconds
    public int resultScore;
    public AudioClip slowMotionSound;         // looped while a slow-motion passenger slows time

    bool subscribedToEditor;
    bool subscribedToHook;
    bool subscribedToReports;

    // ---- life cycle ----

    void Awake()
    {
        if (Instance != null)
            Debug.LogWarning("LevelController: a second controller in the scene replaces the first");
        Instance = this;
        iPhoneKeyboard.hideInput = true;
        hud = tapInput as LevelHud;
        TimeScaleControl.ResetTimeScale();
        if (tapInput != null)
            tapInput.SetAllowC(true);

        if (CurrentLevel == null)
        {
            if (GameUtil.IsSceneA())
                CurrentLevel = PlayLevelWithoutChoice();
            else
            {
                Debug.LogWarning("LevelController: no level chosen; showing the built-in menu level");
                CurrentLevel = LevelBuilder.LoadLevelInfoFromResources(FallbackOtherLevel);
                if (OnlineManager.Instance != null)
                    OnlineManager.Instance.currentLevel = CurrentLevel;
            }
        }
        else if (GameUtil.IsSceneA() && Analytics.Instance != null)
            Analytics.Instance.LogEventWithValue(CurrentLevel.name ?? "");

        BuildCurrentLevel();
        if (backdrop != null)
            backdrop.ApplyForLevel();
        ComputeFallLimit();
        SetSceneryVisible(true);

        ChooseMusic();
        if (musicSource != null && musicSource.clip != null && GameCenterSettings.GetEnabled())
            musicSource.Play();

        // A stored text that does not read counts as no result, logged, rather than stopping the level.
        storedResult = LevelResult.ReadStored(CurrentLevel);

        if (GameUtil.IsSceneA())
        {
            Screen.showCursor = false;
            Debug.Log("LevelController: gameplay recording switch " + PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, 0));
            VideoRecorder.Instance.StartRecording();
        }
        if (DeviceInfo.GetDeviceType() == 5 && KilnLinkHook.Instance != null)
        {
            KilnLinkHook.Instance.MessageEvent += OnKilnMessage;
            subscribedToHook = true;
        }
    }

    void Start()
    {
        if (GameUtil.IsEditorScene() && LevelEditor.Instance != null)
        {
            LevelEditor.Instance.PlayModeChanged += OnPlayModeChanged;
            subscribedToEditor = true;
        }
        if (GroundEdgeColliders.Instance != null)
            GroundEdgeColliders.Instance.Rebuild();
        GameObject shaded = GameObject.Find(HiddenMaterialObject);
        if (shaded != null && shaded.renderer != null && shaded.renderer.sharedMaterial != null)
            shaded.renderer.sharedMaterial.color = new Color(0f, 0f, 0f, 0f);
    }

    // The play scene started on its own, with no level chosen in the menu (a run that starts in
    // that scene): the built-in level the preferences remember as the last one played, as the
    // menu's list would select it on its return, else the first level.
    static LevelInfo PlayLevelWithoutChoice()
    {
        string remembered = PlayerPrefs.GetString(GameNames.Preferences.LastPlayedLevel, "");
        if (remembered.Length > 0 && remembered != FallbackPlayLevel)
        {
            LevelInfo level = LevelBuilder.LoadLevelInfoFromResources(remembered);
            if (!string.IsNullOrEmpty(level.levelText))
            {
                Debug.LogWarning("LevelController: no level chosen; playing the last played level '" + remembered + "'");
                return level;
            }
        }
        Debug.LogWarning("LevelController: no level chosen; playing the built-in first level");
        return LevelBuilder.LoadLevelInfoFromResources(FallbackPlayLevel);
    }

    void OnDestroy()
    {
        if (subscribedToEditor && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnPlayModeChanged;
        if (subscribedToHook && KilnLinkHook.Instance != null)
            KilnLinkHook.Instance.MessageEvent -= OnKilnMessage;
        if (subscribedToReports && GameCenterController.Instance != null)
            GameCenterController.Instance.AchievementsReported -= OnGameCenterAuthenticated;
    }

    // The preference under which the level's best result is kept: the one key the menus read too.
    static string ResultKey()
    {
        return LevelResult.KeyFor(CurrentLevel);
    }

    void ChooseMusic()
    {
        if (CurrentLevel == null || musicSource == null)
            return;
        AudioClip[] clips = null;
        switch ((int)CurrentLevel.theme)
        {
            case 0: clips = musicClipsType0; break;
            case 1: clips = musicClipsType1; break;
            case 2: clips = musicClipsType2; break;
        }
        if (clips != null && clips.Length > 0)
            musicSource.clip = clips[Random.Range(0, clips.Length)];
    }

    // ---- the level ----

    public static LevelBuilder BuildCurrentLevel()
    {
        LevelBuilder builder = new LevelBuilder();
        builder.Build(CurrentLevel);
        Builder = builder;
        return builder;
    }

    public float GetLowestPieceY()
    {
        float lowest = 0f;
        if (Builder == null || Builder.groundTiles == null)
            return lowest;
        bool playScene = GameUtil.IsSceneA();
        foreach (GameObject piece in Builder.groundTiles)
        {
            if (piece == null)
                continue;
            foreach (GameObject part in GameUtil.FindChildrenWithTag(piece.transform, GameNames.Tags.FaceChild))
            {
                float y;
                if (playScene)
                {
                    if (part.renderer == null)
                        continue;
                    y = part.renderer.bounds.min.y;
                }
                else
                    y = part.transform.position.y - FellBelowLowest;
                if (y < lowest)
                    lowest = y;
            }
        }
        return lowest;
    }

    public void ComputeFallLimit()
    {
        fallLimitY = GetLowestPieceY() - fallMargin;
    }

    public void SetSceneryVisible(bool visible)
    {
        if (scenery == null)
        {
            Debug.Log("LevelController: no scenery in this scene");
            return;
        }
        if (visible)
            scenery.Decorate();
        else
            scenery.Clear();
    }

    public void OnPlayModeChanged(bool editing)
    {
        controlsActive = !editing;
        pauseAllowed = !editing;
        SetSceneryVisible(!editing);
        if (!editing)
        {
            if (tapInput != null)
                tapInput.SetAllowC(true);
            ComputeFallLimit();
            if (musicSource != null && GameCenterSettings.GetEnabled())
                musicSource.Play();
        }
        else
        {
            TimeScaleControl.ResetTimeScale();
            if (musicSource != null)
                musicSource.Stop();
        }
        Screen.showCursor = editing;
        enabled = !editing;
    }

    public void OnKilnMessage(bool overlayOpen)
    {
        if (overlayOpen && !paused && pauseAllowed)
            Pause();
    }

    // ---- per frame ----

    void Update()
    {
        if (Input.GetKeyDown((KeyCode)EscapeKey) && (pauseAllowed || paused))
        {
            if (GameUtil.IsEditorScene())
            {
                if (LevelEditor.Instance != null)
                    LevelEditor.Instance.SetPlayMode(true);
            }
            else if (paused)
                Resume();
            else
                Pause();
        }
        if (Input.GetKeyDown((KeyCode)EscapeKey))
            CloseTopDialogOrGoBack();
        if (Input.GetKeyUp((KeyCode)RestartKey) && restartKeyAllowed && GameUtil.IsSceneA())
            Restart();
        Vector3 mouse = Input.mousePosition;
        if (DeviceInfo.GetDeviceType() == 5 && controlsActive)
        {
            Vector2 now = new Vector2(mouse.x, mouse.y);
            if ((now - lastMousePosition).magnitude <= StillMouseDistance)
            {
                mouseIdleTime += Time.deltaTime;
                if (mouseIdleTime > CursorHideDelay)
                {
                    Screen.showCursor = false;
                    mouseIdleTime = 0f;
                }
            }
            else
                Screen.showCursor = true;
        }
        lastMousePosition = new Vector2(mouse.x, mouse.y);
    }

    // The back key closes the first open dialog, message box first; with none open it leaves the
    // main screen or goes back from the level list. Nothing while the busy box is up.
    void CloseTopDialogOrGoBack()
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
        {
            if (popup.IsBusyVisible())
                return;
            if (popup.IsMessageVisible()) { popup.SetMessageVisible(false); return; }
            if (popup.IsDialogBVisible()) { popup.SetDialogBVisible(false); return; }
            if (popup.IsDialogCVisible()) { popup.SetDialogCVisible(false); return; }
            if (popup.IsDialogEVisible()) { popup.SetDialogEVisible(false); return; }
        }
        if (tapInput == null)
            return;
        if (tapInput.currentViewName == GameNames.Views.MainView)
            Application.Quit();
        else if (tapInput.currentViewName == GameNames.Views.LevelSelectView)
            tapInput.SendButton(Buttons.BackToMenu);
    }

    // ---- states ----

    static void SetFirstButtonShade(float shade)
    {
        GUITextureButton button = GUITextureButton.GetFirst();
        if (button != null)
            button.shade = shade;
    }

    public void Pause()
    {
        VideoRecorder.Instance.PauseRecording();
        paused = true;
        controlsActive = false;
        pauseAllowed = false;
        if (hud != null)
            hud.ShowPausePanel(true);
        SetFirstButtonShade(PausedShade);
        Screen.showCursor = true;
        TimeScaleControl.Pause();
    }

    public void Resume()
    {
        VideoRecorder.Instance.ResumeRecording();
        TimeScaleControl.ResetTimeScale();
        if (hud != null)
            hud.ShowPausePanel(false);
        SetFirstButtonShade(0f);
        controlsActive = true;
        pauseAllowed = true;
        Screen.showCursor = false;
        paused = false;
    }

    public void Restart()
    {
        TimeScaleControl.ResetTimeScale();
        Application.LoadLevel(Application.loadedLevel);
    }

    public void QuitToMenu()
    {
        VideoRecorder.Instance.StopRecording();
        TimeScaleControl.ResetTimeScale();
        Application.LoadLevel(GameNames.Scenes.Menu);
    }

    public void QuitToMenuAndFlag()
    {
        PlayerPrefs.SetInt(QuitFlagKey, 1);
        QuitToMenu();
    }

    public void LevelFailed()
    {
        GameUtil.LogVerbose("LevelController: '" + LevelName() + "' failed at " + Time.timeSinceLevelLoad.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) + " s");
        controlsActive = false;
        pauseAllowed = false;
        if (GameUtil.IsSceneA())
        {
            SetVideoMetadata();
            VideoRecorder.Instance.StopRecording();
            if (hud != null)
                hud.ShowEndPanel(true);
            SetFirstButtonShade(PausedShade);
            Time.timeScale = FailedTimeScale;
            Screen.showCursor = true;
        }
        else if (GameUtil.IsEditorScene())
        {
            if (LevelEditor.Instance != null)
                LevelEditor.Instance.SetPlayMode(true);
        }
    }

    public void LevelComplete()
    {
        GameUtil.LogVerbose("LevelController: '" + LevelName() + "' complete at " + Time.timeSinceLevelLoad.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) + " s");
        if (LevelEvent != null)
            LevelEvent();
        controlsActive = false;
        pauseAllowed = false;
        if (SoundManager.Instance != null && finishSound != null)
            SoundManager.Instance.Play(finishSound);
        if (levelTimer != null)
            levelTimer.SetIdle(false);
        if (!GameUtil.IsSceneA())
        {
            // The editor's test play: no result is stored and nothing is reported.
            if (tapInput != null)
                tapInput.SetAllowC(false);
            StartCoroutine(StopTime());
            return;
        }
        if (GameCenterSettings.GetEnabled())
            StartCoroutine(MusicAfterFinish());
        SetVideoMetadata();
        SaveLevelResult();
        if (tapInput != null)
            tapInput.SetAllowA(false);
        StartCoroutine(CompletionSequence());
    }

    static string LevelName()
    {
        return CurrentLevel != null ? CurrentLevel.name ?? "" : "";
    }

    public void SetControlsActive(bool active)
    {
        controlsActive = active;
        pauseAllowed = active;
    }

    // ---- results and reports ----

    int OnBoardNow()
    {
        LevelProgress progress = LevelProgress.Instance;
        return progress != null ? progress.onBoard.Count : 0;
    }

    float ElapsedSeconds()
    {
        return levelTimer != null ? levelTimer.Elapsed() : 0f;
    }

    public void SaveLevelResult()
    {
        if (CurrentLevel == null)
        {
            Debug.LogError("LevelController.SaveLevelResult: no current level; nothing stored");
            return;
        }
        int hundredths = levelTimer != null ? levelTimer.GetHundredths() : 0;
        LevelResult result = LevelResult.Evaluate(CurrentLevel, hundredths, OnBoardNow());
        LevelResult best = LevelResult.CopyFrom(result);
        string key = ResultKey();
        LevelResult old = LevelResult.ReadStored(CurrentLevel);
        best.MergeBest(old);
        MenuSystem menu = MenuSystem.instance;
        if (menu != null && menu.IsOnPageA())
            RecordLevelStats(LevelResult.CountImprovement(old, best));
        PlayerPrefs.SetString(key, best.ToPrefString());
        if (CurrentLevel.id == GameNames.Levels.SpecialLevel)
        {
            PlayerPrefs.SetInt(GameNames.Preferences.SpecialLevelFlag, 1);
            // Recording stays as the player set it: finishing a level never switches it on.
        }
        CurrentLevel.ComputeState();
        if (menu != null)
            menu.RefreshSelectedRow();
        resultScore = best.time;
        if (DeviceInfo.IsIOSDevice())
            leaderboardId = CurrentLevel.leaderboardId;
        else if (DeviceInfo.GetDeviceType() == 5)
            leaderboardId = CurrentLevel.id;
    }

    public void SetVideoMetadata()
    {
        Dictionary<string, object> metadata = new Dictionary<string, object>();
        string name = CurrentLevel != null ? CurrentLevel.name : "";
        float seconds = ElapsedSeconds();
        int carried = OnBoardNow();
        metadata["level"] = name;
        metadata["time"] = seconds;
        metadata["passengers"] = carried;
        Debug.Log("Recording metadata: level " + name);
        Debug.Log("Recording metadata: time " + seconds.ToString(CultureInfo.InvariantCulture));
        Debug.Log("Recording metadata: passengers " + carried);
        VideoRecorder.Instance.SetMetadata(metadata);
    }

    // An identifier as the store knows it: the game's suffix, and the large screen's on an iPad.
    public static string Decorate(string identifier)
    {
        string decorated = identifier + IdentifierSuffix;
        if (DeviceInfo.GetDeviceType() == 3)
            decorated += LargeScreenSuffix;
        return decorated;
    }

    static string[] PendingAchievementIds()
    {
        string pending = PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, "");
        List<string> ids = new List<string>();
        foreach (string part in pending.Split('%'))
            if (part.Length > 0)
                ids.Add(part);
        return ids.ToArray();
    }

    static void ClearPending()
    {
        PlayerPrefs.SetString(GameNames.Preferences.PendingTextA, "");
        PlayerPrefs.SetString(GameNames.Preferences.PendingTextB, "");
    }

    public void ReportPendingAchievements()
    {
        string[] ids = PendingAchievementIds();
        if (ids.Length == 0)
            return;
        if (DeviceInfo.GetDeviceType() == 5)
        {
            foreach (string id in ids)
                KilnLinkHook.Instance.StoreAchievement(id);
            ClearPending();
            return;
        }
        if (!DeviceInfo.IsIOSDevice())
            return;
        string[] decorated = new string[ids.Length];
        for (int i = 0; i < ids.Length; ++i)
            decorated[i] = Decorate(ids[i]);
        GameCenterController center = GameCenterController.Instance;
        // Subscribed once, before the report, so a confirmation that comes at once is heard.
        if (!subscribedToReports)
        {
            center.AchievementsReported += OnGameCenterAuthenticated;
            subscribedToReports = true;
        }
        center.ReportAchievement(decorated);
    }

    // Heard when a report ends: the pending list goes only once the store confirmed it, so an
    // achievement that was not reported is offered again after the next level.
    public void OnGameCenterAuthenticated(bool success)
    {
        Debug.Log("LevelController: achievements report confirmed " + (success ? "true" : "false"));
        if (success)
            ClearPending();
    }

    public void RecordLevelStats(int improvement)
    {
        int total = PlayerPrefs.GetInt(LevelsCompletedKey, 0) + improvement;
        PlayerPrefs.SetInt(LevelsCompletedKey, total);
        GameStats stats = GameStats.Instance;
        if (stats == null)
            return;
        if (total > 49)
            stats.RecordStat(AchievementTypes.Levels50, 1);
        if (total > 99)
            stats.RecordStat(AchievementTypes.Levels100, 1);
        MenuSystem menu = MenuSystem.instance;
        if (menu != null && menu.selectedLevel != null && menu.selectedLevel.name == SpecialRecordName)
            stats.RecordStat(AchievementTypes.SpecialLevel, 1);
    }

    // ---- buttons ----

    static int ParseIndex(string text)
    {
        int value;
        if (int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            return value;
        Debug.LogError("LevelController: button index \"" + text + "\" is not a number");
        return -1;
    }

    // A button operation that has no behaviour of its own here: said in the log, nothing else.
    static void MenuOperation(string operation)
    {
        Debug.Log("LevelController: menu operation " + operation + " is not available in this build");
    }

    // The scene's menu, made from its prefab when the scene has none; null (the menu logs why)
    // when it cannot be made, and then the button does nothing.
    static MenuSystem Menu()
    {
        return MenuSystem.Instance;
    }

    // A page or list transition of the menu, run on the menu's own object so that it outlives
    // this controller's scene.
    static void RunOnMenu(MenuSystem menu, IEnumerator transition)
    {
        if (menu != null && transition != null)
            menu.StartCoroutine(transition);
    }

    static bool IsDesktop() { return DeviceInfo.GetDeviceType() == 5; }

    public override void OnButton(string name)
    {
        if (name == null)
            return;
        if (name == Buttons.Resume) Resume();
        else if (name == Buttons.Restart) Restart();
        else if (name == Buttons.BackToMenu)
        {
            MenuFlow flow = MenuFlow.Instance;
            if (flow == null || !flow.firstRun)
                QuitToMenu();
            else
                flow.StartCoroutine(flow.NewSceneRoutine(false));
        }
        else if (name == Buttons.FlowAction) { if (MenuFlow.Instance != null) MenuFlow.Instance.ConfirmAction(); }
        else if (name == Buttons.QuitAndFlag) QuitToMenuAndFlag();
        else if (name == Buttons.Pause)
        {
            if (GameUtil.IsEditorScene())
            {
                if (LevelEditor.Instance != null)
                    LevelEditor.Instance.SetPlayMode(true);
            }
            else if (pauseAllowed)
                Pause();
        }
        else if (name == Buttons.EntryA) { MenuSystem menu = Menu(); if (menu != null) menu.OpenNamedEntry(EntryAName); }
        else if (name == Buttons.StartMenuSequence) { if (MenuFlow.Instance != null) MenuFlow.Instance.StartCoroutine(MenuFlow.Instance.NewSceneRoutine(true)); }
        else if (name == Buttons.NativeAlert) { if (MenuFlow.Instance != null) MenuFlow.Instance.ShowNativeAlert(); }
        else if (name == Buttons.ToggleOption) { if (MenuFlow.Instance != null) MenuFlow.Instance.ToggleSelectedOption(); }
        else if (name == Buttons.EntryB) { MenuSystem menu = Menu(); if (menu != null) menu.OpenNamedEntry(EntryBName); }
        else if (name.Contains(Buttons.IndexedLevelMark))
        {
            int index = ParseIndex(name.Substring(name.IndexOf(':') + 1));
            MenuSystem menu = Menu();
            if (menu != null && menu.SelectLevelByIndex(index) && clickSound != null)
                SoundManager.Instance.Play(clickSound);
        }
        else if (name.StartsWith(Buttons.IndexedOptionPrefix, System.StringComparison.Ordinal))
        {
            int index = ParseIndex(name.Substring(Buttons.IndexedOptionPrefix.Length));
            MenuSystem menu = Menu();
            if (menu != null)
                menu.SelectOptionByIndex(index);
        }
        else if (name == Buttons.ActionC) MenuOperation("ActionC");
        else if (name == Buttons.Leaderboard)
        {
            if (DeviceInfo.IsIOSDevice())
            {
                GameCenterSettings.SetSecondSwitch(true);
                MenuSystem menu = MenuSystem.instance;
                if (menu != null)
                    leaderboardId = menu.GetSelectedLevelText();
                GameCenterController.Instance.ShowLeaderboard(Decorate(leaderboardId));
            }
            else if (IsDesktop())
            {
                MenuSystem menu = MenuSystem.instance;
                KilnLeaderboards.Instance.ShowLeaderboard(menu != null ? menu.GetSelectedLevelName() : leaderboardId);
            }
        }
        else if (name == Buttons.Achievements)
        {
            if (DeviceInfo.IsIOSDevice())
            {
                GameCenterSettings.SetSecondSwitch(true);
                GameCenterController.Instance.ShowAchievements();
            }
            else if (IsDesktop())
                KilnLeaderboards.Instance.OpenOverlayWebPage();
        }
        else if (name == Buttons.PageA) { MenuSystem menu = Menu(); if (menu != null && !menu.IsOnPageA()) RunOnMenu(menu, menu.ShowBuiltInLevels()); }
        else if (name == Buttons.PageB) { MenuSystem menu = Menu(); if (menu != null && !menu.IsOnPageB()) RunOnMenu(menu, menu.ShowMyLevels(true)); }
        else if (name == Buttons.PageCOrD) { MenuSystem menu = Menu(); if (menu != null && !menu.IsOnPageCOrD()) RunOnMenu(menu, menu.ShowOnlineLevels()); }
        else if (name == Buttons.ListToggle1) { MenuSystem menu = Menu(); if (menu != null) RunOnMenu(menu, menu.ShowOnlineListB(!menu.IsOnOnlineListB())); }
        else if (name == Buttons.ListToggle2) { MenuSystem menu = Menu(); if (menu != null) RunOnMenu(menu, menu.ShowOnlineListA(!menu.IsOnOnlineListA())); }
        else if (name == Buttons.PageC) { MenuSystem menu = Menu(); if (menu != null && !menu.IsOnPageC()) RunOnMenu(menu, menu.ShowDownloadedLevels(true)); }
        else if (name == Buttons.ListToggle3) { MenuSystem menu = Menu(); if (menu != null) RunOnMenu(menu, menu.ShowSearch(!menu.IsOnSearchList())); }
        else if (name == Buttons.DialogC) { MenuSystem menu = Menu(); if (menu != null) menu.OpenDialogC(); }
        else if (name == Buttons.ActionD) MenuOperation("ActionD");
        else if (name == Buttons.ConfirmDialog) { MenuSystem menu = Menu(); if (menu != null) menu.ShowConfirmDialog(); }
        else if (name == Buttons.NextLeaderboardPage) { if (IsDesktop()) KilnLeaderboards.Instance.NextPage(); }
        else if (name == Buttons.PreviousLeaderboardPage) { if (IsDesktop()) KilnLeaderboards.Instance.PreviousPage(); }
        else if (name == Buttons.RefreshLeaderboard) { if (IsDesktop()) KilnLeaderboards.Instance.StartRefresh(); }
        else if (name == Buttons.ReplayRecording)
        {
            if (PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, 0) == 1)
            {
                if (Analytics.Instance != null)
                    Analytics.Instance.LogEvent("ReplayRecording");
                VideoRecorder.Instance.PlayLastRecording();
            }
            else
                Debug.Log("LevelController: no recording to replay; recording is switched off");
        }
        else if (name == Buttons.ActionE) MenuOperation("ActionE");
        else if (name == Buttons.CloseOverlay)
        {
            GameObject overlay = GameObject.Find(OverlayName);
            if (overlay != null)
                Object.Destroy(overlay);
        }
        else if (name == Buttons.ShareRecording) VideoRecorder.Instance.ShowSharing();
    }

    // ---- routines ----

    public IEnumerator MusicAfterFinish()
    {
        if (musicSource == null)
            yield break;
        float last = Time.realtimeSinceStartup;
        while (musicSource.volume >= 0.01f)
        {
            float now = Time.realtimeSinceStartup;
            musicSource.volume -= 0.1f * (now - last);
            last = now;
            yield return null;
        }
        musicSource.volume = 0f;
        musicSource.clip = finishMusic;
        yield return new WaitForSeconds(5f);
        musicSource.Play();
        last = Time.realtimeSinceStartup;
        // The source keeps its volume at most 1, so the rise ends there.
        while (musicSource.volume < 1.0f)
        {
            float now = Time.realtimeSinceStartup;
            musicSource.volume += 0.1f * (now - last);
            last = now;
            yield return null;
        }
        musicSource.volume = 1.0f;
    }

    public IEnumerator ReportScores()
    {
        yield return StartCoroutine(StopTime());
        ClearResultHelper();
        if (DeviceInfo.IsIOSDevice())
        {
            if (!string.IsNullOrEmpty(leaderboardId) && GameCenterSettings.GetSecondSwitch())
                GameCenterController.Instance.ReportScore(resultScore, Decorate(leaderboardId));
            if (GameCenterSettings.GetSecondSwitch())
                ReportPendingAchievements();
        }
        else if (IsDesktop())
        {
            KilnLeaderboards.Instance.SubmitScore(resultScore, leaderboardId);
            ReportPendingAchievements();
        }
        yield return StartCoroutine(GameUtil.WaitRealtime(0.2f));
        TimeScaleControl.ResetTimeScale();
    }

    // The score helper's first number is its shown score: cleared when reporting starts.
    void ClearResultHelper()
    {
        if (resultHelper == null)
            return;
        System.Reflection.FieldInfo[] fields = resultHelper.GetType().GetFields(
            System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.DeclaredOnly);
        foreach (System.Reflection.FieldInfo field in fields)
            if (field.FieldType == typeof(int))
            {
                field.SetValue(resultHelper, 0);
                return;
            }
    }

    public IEnumerator CompletionSequence()
    {
        restartKeyAllowed = false;
        StartCoroutine(ReportScores());
        StartCoroutine(FadeOutAudio());
        StartCoroutine(PlayPanelAnimationLater());
        if (completionAnimation != null)
            completionAnimation.Play();
        yield return StartCoroutine(GameUtil.WaitUnscaled(0.5f));
        VideoRecorder.Instance.StopRecording();
        MenuSystem menu = Menu();
        if (menu != null)
            menu.TweenNamedObject(CompletionSlides[0], 1.0f);
        yield return StartCoroutine(GameUtil.WaitUnscaled(2.8f));
        if (menu != null)
        {
            RunOnMenu(menu, menu.FadeToBlack());
            menu.TweenNamedObject(CompletionSlides[1], 1.0f);
        }
        yield return StartCoroutine(GameUtil.WaitUnscaled(0.75f));
        ShowNewMedals(menu);
        if (menu != null)
        {
            menu.TweenNamedObject(CompletionSlides[2], 1.0f);
            menu.TweenNamedObject(CompletionSlides[3], 1.0f);
            RunOnMenu(menu, menu.SlideInLevelPanel());
        }
        Screen.showCursor = true;
        yield return StartCoroutine(GameUtil.WaitUnscaled(2.0f));
        if (worldRoot != null)
            Object.Destroy(worldRoot.gameObject);
        if (LevelProgress.Instance != null)
            Object.Destroy(LevelProgress.Instance.gameObject);
        if (Camera.main != null)
            Camera.main.enabled = false;
        GameObject menuCamera = GameObject.Find(GameNames.Objects.MenuCamera);
        if (menuCamera != null && menuCamera.camera != null)
            menuCamera.camera.cullingMask |= 1 << Layers.EditorOnly;
        if (tapInput != null)
            tapInput.currentViewName = GameNames.Views.LevelSelectView;
        // The menu lives on across scenes; the controller waits for its result sequence.
        if (menu != null)
            yield return menu.StartCoroutine(menu.PlayResultSequence());
        // The sequence has allowed taps again: the player goes on by the result's own buttons.
        if (hud != null)
            hud.ShowResultPanel();
        GameUtil.LogVerbose("LevelController: the result of '" + LevelName() + "' is shown");
    }

    // The medals this play newly earned, compared with the best stored before it, wait hidden
    // in the menu's medal row for the result sequence to fly them in.
    void ShowNewMedals(MenuSystem menu)
    {
        LevelInfo level = menu != null && menu.selectedLevel != null ? menu.selectedLevel : CurrentLevel;
        if (level == null || MedalRow.Instance == null)
            return;
        LevelResult now = LevelResult.Parse(PlayerPrefs.GetString(LevelResult.KeyFor(level), ""));
        MedalRow.Instance.RevealNewMedals(storedResult ?? new LevelResult(), now);
    }

    public IEnumerator PlayPanelAnimationLater()
    {
        yield return new WaitForSeconds(1.5f);
        if (completionAnimationLate != null)
            completionAnimationLate.Play();
    }

    public IEnumerator FadeOutAudio()
    {
        if (ambientSource == null)
            yield break;
        float last = Time.realtimeSinceStartup;
        while (ambientSource.volume > 0f)
        {
            float now = Time.realtimeSinceStartup;
            float step = now - last;
            last = now;
            ambientSource.volume -= step;
            if (musicSource != null)
                musicSource.volume -= step;
            yield return null;
        }
    }

    public IEnumerator FadeInAudio(AudioSource source, float rate)
    {
        if (source == null)
            yield break;
        float last = Time.realtimeSinceStartup;
        while (source.volume < 0.95f)
        {
            float now = Time.realtimeSinceStartup;
            source.volume += rate * (now - last);
            last = now;
            yield return null;
        }
    }

    public IEnumerator StopTime()
    {
        while (Time.timeScale > 0.01f)
        {
            Time.fixedDeltaTime = Mathf.Approximately(Time.timeScale, 0f) ? 0f : TimeScaleControl.baseFixedStep * Time.timeScale;
            Time.timeScale = Mathf.Max(Time.timeScale - 2.0f * Time.deltaTime, 0f);
            yield return null;
        }
        if (GameUtil.IsEditorScene())
        {
            TimeScaleControl.ResetTimeScale();
            yield return null;
            if (LevelEditor.Instance != null)
                LevelEditor.Instance.SetPlayMode(true);
        }
        else
        {
            Time.timeScale = 0f;
            Time.fixedDeltaTime = 0f;
        }
    }
}
