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

    public static MenuSystem Instance { get { throw Unbuilt.Member("MenuSystem", "Instance"); } } // found, or made from its prefab
    public bool IsOnPageA() { throw Unbuilt.Member("MenuSystem", "IsOnPageA"); }
    public bool IsOnPageB() { throw Unbuilt.Member("MenuSystem", "IsOnPageB"); }
    public bool IsOnPageC() { throw Unbuilt.Member("MenuSystem", "IsOnPageC"); }
    public bool IsOnPageD() { throw Unbuilt.Member("MenuSystem", "IsOnPageD"); }
    public bool IsOnPageCOrD() { throw Unbuilt.Member("MenuSystem", "IsOnPageCOrD"); }
    public bool IsOnOnlineListB() { throw Unbuilt.Member("MenuSystem", "IsOnOnlineListB"); }
    public bool IsOnOnlineListA() { throw Unbuilt.Member("MenuSystem", "IsOnOnlineListA"); }
    public bool IsOnSearchList() { throw Unbuilt.Member("MenuSystem", "IsOnSearchList"); }
    public int GetSelectionForMode() { throw Unbuilt.Member("MenuSystem", "GetSelectionForMode"); }
    public void SetSelectionForMode(int pack) { throw Unbuilt.Member("MenuSystem", "SetSelectionForMode"); }
    public int GetLevelIndexForMode() { throw Unbuilt.Member("MenuSystem", "GetLevelIndexForMode"); }
    public void SetLevelIndexForMode(int level) { throw Unbuilt.Member("MenuSystem", "SetLevelIndexForMode"); }
    public LevelInfo GetSelectedLevel() { throw Unbuilt.Member("MenuSystem", "GetSelectedLevel"); }
    public void SetSelectedLevel(LevelInfo level) { throw Unbuilt.Member("MenuSystem", "SetSelectedLevel"); }
    public string GetSelectedLevelName() { throw Unbuilt.Member("MenuSystem", "GetSelectedLevelName"); }
    public string GetSelectedLevelText() { throw Unbuilt.Member("MenuSystem", "GetSelectedLevelText"); }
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
