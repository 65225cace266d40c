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

    public LevelHeader levelHeader;
    public LevelRecordPanel recordPanel;
    public MedalRow medalRow;
    public ProgressBar progressBar;
    public GameObject leaderboardBadge;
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
    public void SetSelectedLevel(LevelInfo level) { throw Unbuilt.Member("MenuSystem", "SetSelectedLevel"); }
    public string GetSelectedLevelName() { return selectedLevel != null ? selectedLevel.name ?? "" : ""; }
    // The selected level's leaderboard identifier.
    public string GetSelectedLevelText() { return selectedLevel != null ? selectedLevel.leaderboardId ?? "" : ""; }
    public bool SelectLevel(int packIndex, int levelIndex) { throw Unbuilt.Member("MenuSystem", "SelectLevel"); }
    public void SelectNextLevel() { throw Unbuilt.Member("MenuSystem", "SelectNextLevel"); }
    public void SelectPreviousLevel() { throw Unbuilt.Member("MenuSystem", "SelectPreviousLevel"); }
    public void SelectLevelByName(string name) { throw Unbuilt.Member("MenuSystem", "SelectLevelByName"); }
    public void ReselectCurrent() { throw Unbuilt.Member("MenuSystem", "ReselectCurrent"); }
    public void RefreshSelectedRow() { throw Unbuilt.Member("MenuSystem", "RefreshSelectedRow"); }
    public void BeginListDrag() { throw Unbuilt.Member("MenuSystem", "BeginListDrag"); }
    public void ShowPage(List<Bucket> page) { throw Unbuilt.Member("MenuSystem", "ShowPage"); }
    public void RefreshCurrentPage() { throw Unbuilt.Member("MenuSystem", "RefreshCurrentPage"); }
    public void PlaySelectedLevel(string sceneName) { throw Unbuilt.Member("MenuSystem", "PlaySelectedLevel"); }
    public void OnLevelReceived(LevelInfo level) { throw Unbuilt.Member("MenuSystem", "OnLevelReceived"); }
    public void OnLevelRequestFailed(string message) { throw Unbuilt.Member("MenuSystem", "OnLevelRequestFailed"); }
    public void PlaceForScene() { throw Unbuilt.Member("MenuSystem", "PlaceForScene"); }
}
