using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level-select menu: its four pages of packs, the selection, the panels and the way into a
// level. It survives scene loads.
public partial class MenuSystem : MonoBehaviour
{
    public static List<Bucket> BuiltInPacks;    // page A
    public static List<Bucket> MyLevelsPage;    // page B
    public static List<Bucket> DownloadedPage;  // page C
    public static List<Bucket> OnlinePage;      // page D
    public static Dictionary<string, DLCLevelPack> DlcCatalogue;
    public static MenuSystem instance;          // may be null

    // The special packs are told apart by their names.
    public const string MyLevelsPackName = "My Levels";
    public const string DownloadedPackName = "Downloaded";
    public const string OnlineListBName = "Top Rated";
    public const string OnlineListAName = "Newest";
    public const string SearchListName = "Search Results";
    public const string MenuPrefabName = GameNames.Resources.MenuSystem;
    public const string MenuAnchorName = GameNames.Objects.MenuAnchor;
    public const string GameCenterObjectA = "GameCenterObjectA";
    public const string GameCenterObjectB = "GameCenterObjectB";
    public const string PlayLevelButtonId = "PlayLevel";
    public const string EditLevelButtonId = "EditLevel";
    public const string LoadingText = "Loading...";
    public const string ErrorTitle = "Error";
    public const string LastPlayedLevelKey = GameNames.Preferences.LastPlayedLevel;
    public const string OnlineTutorialDoneKey = GameNames.Preferences.OnlineTutorialDone;
    // Where the menu waits beside the play area in the level and editor scenes.
    public static readonly Vector3 ParkedPosition = new Vector3(105f, 0f, 0f);
    public static readonly Vector3 ParkedEuler = new Vector3(0f, 90f, 0f);
    // The engine's key list has no name for this code.
    const KeyCode LeftControlKey = (KeyCode)306;

    // Developer shortcuts (Shift+Ctrl into the editor, the debug progress) stay off in the
    // shipped game; a developer turns them on with MIREL_DEVELOPER=1.
    public static bool DeveloperShortcuts = System.Environment.GetEnvironmentVariable("MIREL_DEVELOPER") == "1";

    public LevelHeader levelHeader;
    public LevelRecordPanel recordPanel;
    public MedalRow medalRow;
    public ProgressBar progressBar;
    public GameObject leaderboardBadge;
    public GameObject LeaderboardPanelPrefab;   // made when a leaderboard page arrives without a panel
    public GameObject noteGroup;
    public TextMesh noteLabel;
    public TextMesh noteText;
    public Renderer leaderboardButton;
    public Material leaderboardOffMaterial;
    public Material leaderboardOnMaterial;
    public Transform rewardOrigin;
    public Material overlayMaterial;
    public TextAsset dlcCatalogue;
    public List<Bucket> currentPage;
    public List<Bucket> lastOnlinePage;
    public string lastOnlineListName = "";
    public PressButtonVisual builtInTab;
    public PressButtonVisual myLevelsTab;
    public PressButtonVisual onlineTab;
    public GameObject emptyMyLevelsHint;
    public GameObject emptyDownloadedHint;
    public GameObject searchGroup;
    public Renderer emptyOnlineMarker;
    public LevelInfo selectedLevel;
    public LevelResult selectedResult;
    public Material[] EarnedMaterials;
    public Material[] UnearnedMaterials;
    public Material gameCenterEarnedMaterial;
    public Material gameCenterUnearnedMaterial;
    public Material plainEarnedMaterial;
    public Material plainUnearnedMaterial;
    // Header icons by level category; entry 5 is the icon of a level without a category.
    public Material[] categoryMaterials;
    public string[] rewardLabels;               // six
    public TextMesh titleText;
    public TextMesh descriptionText;
    public AnimationCurve slideCurve;
    // The children the parked menu moves away in the level and editor scenes: far enough along the
    // menu's width (the level's length behind its start) that no camera of those scenes, the
    // editor's zoomed and panned out to its limits included, sees them.
    public PositionRecord[] slideOffsets;
    public PositionRecord[] restPoses;
    public Renderer playHighlight;
    public Animation playHighlightAnimation;
    public GameObject playButton;
    public GameObject playButtonTarget;
    public Material[] playMaterials;
    public Material[] editMaterials;
    public GameObject recordingSwitch;
    public Material[] recordingMaterials;       // off, on
    public GameObject ownLevelActions;
    public Component ownLevelActionButton;
    public GameObject myLevelsGroup;
    public Component myLevelsButton;
    public GameObject onlineGroup;
    public TapButton onlineTabButton;
    public Material[] onlineListBMaterials;
    public Material[] onlineListAMaterials;
    public Material[] downloadedMaterials;
    public Material[] searchMaterials;
    public GameObject tutorialPrefab;
    public GameObject onlineTutorialPrefab;
    public string pendingLevelName = "";
    public string pendingScene = "";
    public AudioClip[] rewardSounds;
    public AudioClip voteSound;
    public string lastPlayedLevelName = "";
    public Transform cachedTransform;
    public bool tutorialShown;
    public int selectedPackA;
    public int selectedLevelA;
    public int selectedPackB;
    public int selectedLevelB;
    public int selectedPackOnline;
    public int selectedLevelOnlineB;
    public int selectedLevelOnlineA;
    public int selectedLevelDownloaded;
    public int selectedLevelSearch;
    public bool onlineTutorialSeen;
    public bool resultSequenceRunning;
    public bool packUnlocked;
    public bool onlineRequestPending;
    public float keyRepeatTimer;
    public float lastInterstitialTime;          // real time
    public float interstitialInterval = 70f;    // seconds between interstitial ads

    GameObject m_ScenePlayButton;   // the menu scene's own play and edit buttons; null elsewhere
    GameObject m_SceneEditButton;

    // The scene's menu, or one made from its prefab on first use; null, with a logged error, when
    // the prefab is missing, since a menu without its panels could show nothing.
    public static MenuSystem Instance
    {
        get
        {
            if (instance != null)
                return instance;
            instance = (MenuSystem)FindObjectOfType(typeof(MenuSystem));
            if (instance != null)
                return instance;
            GameObject prefab = Resources.Load(MenuPrefabName, typeof(GameObject)) as GameObject;
            if (prefab == null)
            {
                Debug.LogError("MenuSystem: no '" + MenuPrefabName + "' prefab among the resources");
                return null;
            }
            GameObject made = (GameObject)Instantiate(prefab);
            // Awake of the copy may already have recorded it.
            if (instance == null)
                instance = (MenuSystem)made.GetComponent(typeof(MenuSystem));
            return instance;
        }
    }

    // Pages are told apart by identity: two pages may hold equal packs.
    public bool IsOnPageA() { return currentPage != null && (object)currentPage == BuiltInPacks; }
    public bool IsOnPageB() { return currentPage != null && (object)currentPage == MyLevelsPage; }
    public bool IsOnPageC() { return currentPage != null && (object)currentPage == DownloadedPage; }
    public bool IsOnPageD() { return currentPage != null && (object)currentPage == OnlinePage; }
    public bool IsOnPageCOrD() { return IsOnPageC() || IsOnPageD(); }
    public bool IsOnOnlineListB() { return IsOnOnlineList(OnlineListBName); }
    public bool IsOnOnlineListA() { return IsOnOnlineList(OnlineListAName); }
    public bool IsOnSearchList() { return IsOnOnlineList(SearchListName); }

    bool IsOnOnlineList(string listName)
    {
        if (!IsOnPageD() || lastOnlinePage == null || lastOnlinePage.Count == 0 || lastOnlinePage[0] == null)
            return false;
        return string.Equals(lastOnlinePage[0].name, listName, System.StringComparison.Ordinal);
    }

    // The selection slots of the open page: each page remembers its own pack and level, and the
    // online lists share one pack slot.
    public int GetSelectionForMode()
    {
        if (IsOnPageA())
            return selectedPackA;
        if (IsOnPageB())
            return selectedPackB;
        return selectedPackOnline;
    }

    public void SetSelectionForMode(int pack)
    {
        if (IsOnPageA())
            selectedPackA = pack;
        else if (IsOnPageB())
            selectedPackB = pack;
        else if (IsOnPageC() || IsOnOnlineListB() || IsOnOnlineListA() || IsOnSearchList())
            selectedPackOnline = pack;
    }

    public int GetLevelIndexForMode()
    {
        if (IsOnPageA())
            return selectedLevelA;
        if (IsOnPageB())
            return selectedLevelB;
        if (IsOnPageC())
            return selectedLevelDownloaded;
        if (IsOnOnlineListB())
            return selectedLevelOnlineB;
        if (IsOnOnlineListA())
            return selectedLevelOnlineA;
        if (IsOnSearchList())
            return selectedLevelSearch;
        return 0;
    }

    public void SetLevelIndexForMode(int level)
    {
        if (IsOnPageA())
            selectedLevelA = level;
        else if (IsOnPageB())
            selectedLevelB = level;
        else if (IsOnPageC())
            selectedLevelDownloaded = level;
        else if (IsOnOnlineListB())
            selectedLevelOnlineB = level;
        else if (IsOnOnlineListA())
            selectedLevelOnlineA = level;
        else if (IsOnSearchList())
            selectedLevelSearch = level;
    }

    public LevelInfo GetSelectedLevel() { return selectedLevel; }
    public void SetSelectedLevel(LevelInfo level)
    {
        selectedLevel = level;
        ShowLevelInfo();
    }

    public string GetSelectedLevelName() { return selectedLevel != null ? selectedLevel.name ?? "" : ""; }
    // The selected level's leaderboard identifier.
    public string GetSelectedLevelText() { return selectedLevel != null ? selectedLevel.leaderboardId ?? "" : ""; }
    // Refuses, leaving no level selected, a pack or level the open page does not have, a hidden
    // pack or one without levels. A locked pack's level can be chosen here; only the arrow keys'
    // navigation stays out of locked packs.
    public bool SelectLevel(int packIndex, int levelIndex)
    {
        SetSelectedLevel(null);
        OnlineManager online = OnlineManager.Instance;
        if (online != null)
            online.currentLevel = null;
        if (currentPage == null || packIndex < 0 || packIndex >= currentPage.Count)
            return false;
        Bucket pack = currentPage[packIndex];
        if (pack == null || !pack.shown || pack.levels == null || levelIndex < 0 || levelIndex >= pack.levels.Count)
            return false;
        SetSelectedLevel(pack.levels[levelIndex]);
        SetSelectionForMode(packIndex);
        SetLevelIndexForMode(levelIndex);
        if (online != null && (IsOnPageB() || IsOnPageC() || IsOnPageD()))
            online.currentLevel = selectedLevel;
        if (!IsOnPageB())
            LoadSelectedResult();
        ShowLevelDetails();
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
            list.ScrollToLevel(packIndex, levelIndex, true, false);
        return true;
    }

    Bucket CurrentPack(out int packIndex)
    {
        packIndex = GetSelectionForMode();
        if (currentPage == null || packIndex < 0 || packIndex >= currentPage.Count)
            return null;
        return currentPage[packIndex];
    }

    // The next level of the pack, or the first of the next shown pack; never into a locked pack.
    public void SelectNextLevel()
    {
        int packIndex;
        Bucket pack = CurrentPack(out packIndex);
        if (pack == null || pack.levels == null)
            return;
        int levelIndex = GetLevelIndexForMode();
        if (levelIndex + 1 < pack.levels.Count)
        {
            if (!pack.locked)
                SelectLevel(packIndex, levelIndex + 1);
            return;
        }
        int k = packIndex + 1;
        while (k < currentPage.Count && k >= 0 && !IsShown(currentPage[k]))
            ++k;
        if (k >= currentPage.Count)
            return;
        Bucket next = currentPage[k];
        if (next.locked || next.levels == null || next.levels.Count == 0)
            return;
        SelectLevel(k, 0);
    }

    // The previous level of the pack, or the last of the previous shown pack.
    public void SelectPreviousLevel()
    {
        int packIndex;
        Bucket pack = CurrentPack(out packIndex);
        if (pack == null)
            return;
        int levelIndex = GetLevelIndexForMode();
        if (levelIndex - 1 >= 0)
        {
            if (!pack.locked)
                SelectLevel(packIndex, levelIndex - 1);
            return;
        }
        int k = packIndex - 1;
        while (k < currentPage.Count && k >= 0 && !IsShown(currentPage[k]))
            --k;
        if (k < 0)
            return;
        Bucket previous = currentPage[k];
        if (previous.locked || previous.levels == null || previous.levels.Count == 0)
            return;
        SelectLevel(k, previous.levels.Count - 1);
    }

    static bool IsShown(Bucket pack) { return pack != null && pack.shown; }

    // The first level of that name on the open page; a name no level has clears the selection.
    public void SelectLevelByName(string name)
    {
        int packIndex = currentPage != null ? currentPage.Count : 0;
        int levelIndex = 0;
        if (currentPage != null)
            for (int j = 0; j < currentPage.Count; ++j)
            {
                Bucket pack = currentPage[j];
                if (!IsShown(pack) || pack.levels == null)
                    continue;
                int found = pack.levels.FindIndex(level => level != null && string.Equals(level.name, name, System.StringComparison.Ordinal));
                if (found >= 0)
                {
                    packIndex = j;
                    levelIndex = found;
                    break;
                }
            }
        SelectLevel(packIndex, levelIndex);
    }

    public void ReselectCurrent() { SelectLevel(GetSelectionForMode(), GetLevelIndexForMode()); }

    public void RefreshSelectedRow()
    {
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.RefreshLevel(GetSelectionForMode(), GetLevelIndexForMode());
    }

    public void BeginListDrag()
    {
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.BeginDrag();
    }

    public void ShowPage(List<Bucket> page)
    {
        currentPage = page;
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetPacks(page, IsOnPageCOrD());
        SelectLevel(GetSelectionForMode(), GetLevelIndexForMode());
        bool onPageB = IsOnPageB();
        if (selectedLevel == null || onPageB)
        {
            if (medalRow != null)
                medalRow.HideAll();
            if (recordPanel != null)
                recordPanel.HideAll();
        }
        if (selectedLevel == null && levelHeader != null)
            levelHeader.Hide();
        if (builtInTab != null)
            builtInTab.Release();
        if (myLevelsTab != null)
            myLevelsTab.Release();
        if (onlineTab != null)
            onlineTab.Release();
        PressButtonVisual pressed = IsOnPageA() ? builtInTab : onPageB ? myLevelsTab : IsOnPageCOrD() ? onlineTab : null;
        if (pressed != null)
            pressed.Press();
        if (progressBar != null)
            progressBar.SetVisible(IsOnPageA() && GetPackToUnlock() != null && GetFirstLockedPack() != null);
        if (myLevelsGroup != null)
            myLevelsGroup.SetActive(onPageB);
        if (myLevelsButton != null)
            myLevelsButton.gameObject.SetActive(onPageB);
        if (onlineGroup != null)
            onlineGroup.SetActiveRecursively(IsOnPageCOrD());
        ShowPlayButtonForPage(onPageB);
        bool firstPackEmpty = page == null || page.Count == 0 || page[0] == null || page[0].levels == null || page[0].levels.Count == 0;
        if (emptyMyLevelsHint != null)
            emptyMyLevelsHint.SetActiveRecursively(onPageB && firstPackEmpty);
        if (emptyDownloadedHint != null)
            emptyDownloadedHint.SetActiveRecursively(IsOnPageC() && firstPackEmpty);
        if (searchGroup != null)
            searchGroup.SetActive(false);
        if (emptyOnlineMarker != null)
            emptyOnlineMarker.enabled = false;
    }

    // On page B the play button edits the level; everywhere else it plays it. A menu scene that
    // draws the two looks as two buttons of its own shows the page's one and hides the other:
    // a built-in or downloaded level is never offered to the editor, which keeps only the
    // player's own levels.
    void ShowPlayButtonForPage(bool onPageB)
    {
        if (m_ScenePlayButton != null || m_SceneEditButton != null)
        {
            bool shown = playButton != null ? playButton.activeSelf
                                            : selectedLevel != null && selectedLevel.name != LevelHeader.TutorialLevelId;
            GameObject hidden = onPageB ? m_ScenePlayButton : m_SceneEditButton;
            playButton = onPageB ? m_SceneEditButton : m_ScenePlayButton;
            playButtonTarget = playButton;
            if (hidden != null && hidden != playButton)
                hidden.SetActive(false);
            if (playButton != null)
                playButton.SetActive(shown);
        }
        Material[] looks = onPageB ? editMaterials : playMaterials;
        if (playButtonTarget != null)
        {
            TapButton target = (TapButton)playButtonTarget.GetComponent(typeof(TapButton));
            if (target != null)
            {
                target.buttonId = onPageB ? EditLevelButtonId : PlayLevelButtonId;
                // A button that brings its own looks keeps them when the menu has none to give.
                if (looks != null && looks.Length > 0)
                    target.stateMaterials = looks;
            }
        }
        if (playButton != null && playButton.renderer != null && looks != null && looks.Length > 0)
            playButton.renderer.sharedMaterial = looks[0];
    }

    // The menu scene's play and edit buttons, when it draws the play button's two looks as two
    // buttons; each menu scene hands over its own (they go with the scene).
    public void UseSceneButtons(GameObject play, GameObject edit)
    {
        m_ScenePlayButton = play;
        m_SceneEditButton = edit;
        if (play != null || edit != null)
        {
            // Shown as the selection says, until the page or the selection changes.
            playButton = null;
            ShowPlayButtonForPage(IsOnPageB());
        }
    }

    public void RefreshCurrentPage() { ShowPage(currentPage); }

    void Awake()
    {
        if (instance == null)
            instance = this;
        else if (instance != this)
        {
            Destroy(gameObject);
            return;
        }
        cachedTransform = transform;
        DontDestroyOnLoad(gameObject);
        LoadBuiltInPacks();
        LoadDlcCatalogue();
        BuildDlcPack();
        GlobalNotifier notifier = GlobalNotifier.Instance;
        if (notifier != null)
            notifier.Notified += OnGlobalNotification;
        if (onlineGroup != null)
            onlineGroup.SetActiveRecursively(false);
        if (DeviceInfo.IsIOSDevice())
        {
            if (!GameCenterSettings.IsAvailable())
            {
                if (leaderboardButton != null)
                    Destroy(leaderboardButton.gameObject);
                DestroyNamed(GameCenterObjectA);
                DestroyNamed(GameCenterObjectB);
            }
        }
        else
            DestroyNamed(GameCenterObjectB);
        onlineTutorialSeen = PlayerPrefs.GetInt(OnlineTutorialDoneKey, 0) == 1;
        UnlockPacks();
        if (DeviceInfo.IsAndroid())
            transform.localScale = new Vector3(AndroidWidthScale(AspectRatio.GetAspectCode()), 1f, 1f);
    }

    static void DestroyNamed(string objectName)
    {
        GameObject found = GameObject.Find(objectName);
        if (found != null)
            Destroy(found);
    }

    // The menu is drawn for 4:3; wider Android screens stretch it sideways.
    public static float AndroidWidthScale(int aspectCode)
    {
        switch (aspectCode)
        {
            case 32: return 1.1f;
            case 169: return 1.33f;
            case 1610: return 1.2f;
            case 53: return 1.25f;
            case 1710: return 1.275f;
            default: return 1f;
        }
    }

    IEnumerator Start()
    {
        yield return null;
        RecordRestPoses();
        ShowPage(BuiltInPacks);
        string lastPlayed = PlayerPrefs.GetString(LastPlayedLevelKey, "");
        if (!string.IsNullOrEmpty(lastPlayed))
            SelectLevelByName(lastPlayed);
        PlaceForScene();
    }

    // Where each direct child stands now is where the slides bring it back to.
    void RecordRestPoses()
    {
        Transform root = cachedTransform != null ? cachedTransform : transform;
        restPoses = new PositionRecord[root.childCount];
        for (int i = 0; i < restPoses.Length; ++i)
        {
            Transform child = root.GetChild(i);
            restPoses[i] = new PositionRecord(child.localPosition, child);
        }
    }

    void OnLevelWasLoaded(int level)
    {
        // A copy that a loaded scene brought along has already gone in its Awake.
        if (instance != this)
            return;
        PlaceForScene();
    }

    void OnDestroy()
    {
        if (GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= OnGlobalNotification;
        if (instance == this)
            instance = null;
    }

    // In the menu scene the menu hangs from the scene's anchor and fills the view; in the level
    // and editor scenes it waits beside the play area with its children moved away.
    public void PlaceForScene()
    {
        ReselectCurrent();
        Transform root = cachedTransform != null ? cachedTransform : transform;
        if (GameUtil.IsSceneB())
        {
            GameObject anchor = GameObject.Find(MenuAnchorName);
            if (anchor != null)
                root.parent = anchor.transform;
            else
                Debug.Log("MenuSystem: no '" + MenuAnchorName + "' in the menu scene; the menu stays where it is");
            root.localPosition = Vector3.zero;
            root.localRotation = Quaternion.identity;
            RestoreMenuChildren();
            if (overlayMaterial != null)
                overlayMaterial.color = Color.black;
        }
        else if (GameUtil.IsSceneA() || GameUtil.IsEditorScene())
        {
            root.parent = null;
            root.localPosition = ParkedPosition;
            root.localRotation = Quaternion.Euler(ParkedEuler);
            if (GameUtil.IsSceneA() && !string.IsNullOrEmpty(pendingLevelName))
            {
                onlineRequestPending = false;
                StartCoroutine(ShowDownloadedLevels(false));
                SelectLevelByName(pendingLevelName);
                if (selectedLevel == null || selectedLevel.name != pendingLevelName)
                    Debug.Log("MenuSystem: the received level '" + pendingLevelName + "' is not selected; selected: " +
                              (selectedLevel != null ? "'" + selectedLevel.name + "'" : "no level"));
                pendingLevelName = "";
            }
            HideMenuChildren();
        }
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
        {
            list.SetDarkness(0f);
            list.SetAlpha(1f);
        }
        if (medalRow != null)
            medalRow.HidePointer();
        ShowRecordingSwitch();
    }

    void Update()
    {
        if (resultSequenceRunning)
            Time.timeScale = Input.GetMouseButton(0) || Input.touchCount > 0 ? 3f : 1f;
        LevelSelectList list = LevelSelectList.Current;
        if (list == null || !list.IsInputActive())
            return;
        if (Input.GetKeyDown(KeyCode.UpArrow))
        {
            Instance.SelectPreviousLevel();
            keyRepeatTimer = 0f;
        }
        if (Input.GetKeyDown(KeyCode.DownArrow))
        {
            Instance.SelectNextLevel();
            keyRepeatTimer = 0f;
        }
        // A held arrow repeats after 0.4 s, then every 0.05 s.
        if (Input.GetKey(KeyCode.DownArrow))
        {
            keyRepeatTimer += Time.deltaTime;
            if (keyRepeatTimer > 0.4f)
            {
                SelectNextLevel();
                keyRepeatTimer = 0.35f;
            }
        }
        if (Input.GetKey(KeyCode.UpArrow))
        {
            keyRepeatTimer += Time.deltaTime;
            if (keyRepeatTimer > 0.4f)
            {
                SelectPreviousLevel();
                keyRepeatTimer = 0.35f;
            }
        }
        if ((Input.GetKeyDown(KeyCode.Return) || Input.GetKeyDown(KeyCode.KeypadEnter)) && selectedLevel != null)
        {
            string id = IsOnPageB() ? EditLevelButtonId : PlayLevelButtonId;
            SceneControllerBase controller = null;
            if (GameUtil.IsSceneB())
                controller = PauseMenu.Instance;
            else if (GameUtil.IsSceneA())
                controller = LevelController.Instance;
            if (controller != null)
                controller.OnButton(id);
        }
    }

    // The play and edit buttons end here with the scene to open.
    public void PlaySelectedLevel(string sceneName)
    {
        Transform root = cachedTransform != null ? cachedTransform : transform;
        root.parent = null;
        if (IsOnPageD())
        {
            RequestSelectedLevel(GameNames.Scenes.Play);
            return;
        }
        if (IsOnPageB() && selectedLevel != null && string.IsNullOrEmpty(selectedLevel.levelText))
        {
            RequestSelectedLevel(GameNames.Scenes.Editor);
            return;
        }
        // Without a selection the level scene opens its own fallback level; nothing is remembered.
        if (selectedLevel == null)
            Debug.Log("MenuSystem.PlaySelectedLevel: no level is selected for '" + sceneName + "'");
        else if (IsOnPageA())
            PlayerPrefs.SetString(LastPlayedLevelKey, selectedLevel.name);
        LevelController.CurrentLevel = selectedLevel;
        if (DeveloperShortcuts && Input.GetKey(KeyCode.LeftShift) && Input.GetKey(LeftControlKey))
            sceneName = GameNames.Scenes.Editor;
        Application.LoadLevel(sceneName);
    }

    // The full level comes from the online service; the busy box waits for its answer.
    void RequestSelectedLevel(string scene)
    {
        pendingScene = scene;
        OnlineManager online = OnlineManager.Instance;
        if (online != null)
            online.RequestLevel(selectedLevel);
        if (PopupGUI.Instance != null)
            PopupGUI.Instance.ShowBusyTextWithCallback(LoadingText, false, null);
    }

    public void OnLevelReceived(LevelInfo level)
    {
        if (PopupGUI.instance != null)
            PopupGUI.instance.SetBusyVisible(false);
        if (level == null)
        {
            OnLevelRequestFailed("The level did not arrive.");
            return;
        }
        // A level fetched while no scene waits for it (a developer tool's download) leaves the
        // menu where it is: there is no scene of that name to load.
        if (string.IsNullOrEmpty(pendingScene))
        {
            Debug.Log("MenuSystem.OnLevelReceived: level '" + level.id + "' arrived with no scene waiting; the menu stays");
            return;
        }
        if (pendingScene == GameNames.Scenes.Play)
            pendingLevelName = level.name;
        LevelController.CurrentLevel = level;
        Application.LoadLevel(pendingScene);
    }

    // A level that could not be fetched: the menu takes input again at normal speed and says why.
    public void OnLevelRequestFailed(string message)
    {
        if (TapInput.Current != null)
            TapInput.Current.SetAllowC(true);
        if (GameUtil.IsSceneB() && LoadingScreen.Instance != null)
            LoadingScreen.Instance.Hide();
        TimeScaleControl.ResetTimeScale();
        if (ScreenDimmer.Instance != null)
            ScreenDimmer.Instance.SetEasing(0.2f);
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
        {
            popup.SetBusyVisible(false);
            popup.ShowMessage(ErrorTitle, message ?? "");
        }
    }
}
