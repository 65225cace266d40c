using System.Collections;
using System.Globalization;
using MirelEngine;

// The editor's piece palette: the theme's tabs and pages of item buttons. Pages move by one
// item per step, with the arrow buttons and the Left/Right keys (which repeat when held).
public class PiecePalette : MonoBehaviour
{
    public static PiecePalette Instance;

    public const float RepeatDelay = 0.4f;      // seconds a key is held before it repeats
    public const float RepeatInterval = 0.05f;  // seconds between repeats after that
    static readonly Quaternion kTurnedSlot = Quaternion.Euler(0, 180, 180);

    public GameObject[] palettePrefabs;   // per theme 0, 1, 2
    public PaletteTab[] tabs;
    public PaletteTab currentTab;
    public GameObject paletteObject;
    public Transform paletteParent;
    public GameObject[] slots;            // their count is the page size
    public MaterialSwitch prevArrow;
    public MaterialSwitch nextArrow;
    public float repeatTimer;
    public bool editing = true;
    public int firstItem;

    bool m_NotifierSubscribed;
    bool m_EditorSubscribed;

    int SlotCount { get { return slots != null ? slots.Length : 0; } }
    int ItemCount { get { return currentTab != null ? currentTab.ItemCount : 0; } }

    IEnumerator Start()
    {
        Instance = this;
        yield return null;
        Subscribe();
    }

    void OnDestroy()
    {
        StopListening();
        if (Instance == this)
            Instance = null;
    }

    public void Subscribe()
    {
        if (!m_NotifierSubscribed)
        {
            GlobalNotifier.Instance.Notified += OnNotified;
            m_NotifierSubscribed = true;
        }
        if (!m_EditorSubscribed && LevelEditor.Instance != null)
        {
            LevelEditor.Instance.PlayModeChanged += OnModeChanged;
            m_EditorSubscribed = true;
        }
    }

    public void StopListening()
    {
        // The live notifier only: the getter would make a new one while the scene goes.
        if (m_NotifierSubscribed && GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= OnNotified;
        if (m_EditorSubscribed && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnModeChanged;
        m_NotifierSubscribed = false;
        m_EditorSubscribed = false;
    }

    public void OnModeChanged(bool editing) { this.editing = editing; }

    public void OnNotified() { RefreshButtons(); }

    public void ResetPalette()
    {
        if (paletteObject != null)
            Destroy(paletteObject);
        paletteObject = null;
        tabs = new PaletteTab[0];
        currentTab = null;
        LevelInfo level = LevelController.CurrentLevel;
        int theme = level != null ? (int)level.theme : -1;
        GameObject prefab = theme >= 0 && theme <= 2 ? PrefabForTheme(theme) : null;
        if (prefab == null)
        {
            Debug.LogWarning("PiecePalette.ResetPalette: no palette for theme " + theme);
            RefreshButtons();
            return;
        }
        paletteObject = (GameObject)Object.Instantiate(prefab);
        Transform made = paletteObject.transform;
        Vector3 local = made.localPosition;
        made.parent = paletteParent;
        made.localPosition = local;
        Component[] found = paletteObject.GetComponentsInChildren(typeof(PaletteTab));
        tabs = new PaletteTab[found.Length];
        for (int i = 0; i < found.Length; ++i)
            tabs[i] = (PaletteTab)found[i];
        SelectTab(GameNames.Editor.DefaultTabName);
    }

    // The scene's palette of the theme (the scene names the game's shared ones in the resources).
    GameObject PrefabForTheme(int theme)
    {
        return palettePrefabs != null && theme < palettePrefabs.Length ? palettePrefabs[theme] : null;
    }

    public void SelectTab(string name)
    {
        if (currentTab != null && currentTab.gameObject.name == name)
            return;
        if (tabs != null)
            foreach (PaletteTab tab in tabs)
            {
                if (tab == null)
                    continue;
                if (tab.gameObject.name == name)
                {
                    currentTab = tab;
                    tab.Select();
                    SetSlotsTurned(name == GameNames.Editor.FlippedTabName);
                }
                else
                    tab.Deselect();
            }
        firstItem = 0;
        SetArrow(prevArrow, false);
        SetArrow(nextArrow, ItemCount > SlotCount);
        RefreshButtons();
    }

    static void SetArrow(MaterialSwitch arrow, bool on)
    {
        if (arrow != null)
            arrow.SetOn(on);
    }

    public void SetSlotsTurned(bool turned)
    {
        if (slots == null)
            return;
        foreach (GameObject slot in slots)
            if (slot != null)
                slot.transform.rotation = turned ? kTurnedSlot : Quaternion.identity;
    }

    public bool ChangePage(int step)
    {
        if (currentTab == null)
        {
            Debug.LogError("PiecePalette.ChangePage: no tab is selected");
            return false;
        }
        int last = ItemCount - SlotCount;
        int n = firstItem + step;
        if (n < 0 || n > last)
            return false;
        if (n == 0 || n == last)
            SetArrow(step > 0 ? nextArrow : prevArrow, false);
        firstItem = n;
        RefreshButtons();
        SetArrow(step > 0 ? prevArrow : nextArrow, true);
        return true;
    }

    public void NextPage() { PageWithSound(1); }

    public void PrevPage() { PageWithSound(-1); }

    void PageWithSound(int step)
    {
        bool moved = ChangePage(step);
        EditorSceneFlow flow = EditorSceneFlow.Instance;
        if (flow != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(moved ? flow.confirmSound : flow.deniedSound);
    }

    public GameObject GetPieceForButton(string id)
    {
        string prefix = GameNames.Objects.PieceButtonPrefix;
        if (id == null || id.Length <= prefix.Length || currentTab == null)
            return null;
        int n;
        // A slot number that is not one (a stray id) places nothing.
        if (!int.TryParse(id.Substring(prefix.Length), NumberStyles.None, CultureInfo.InvariantCulture, out n))
            return null;
        int k = n + firstItem;
        if (k < 0 || k >= ItemCount || currentTab.items[k] == null)
            return null;
        return currentTab.items[k].prefab;
    }

    public void RefreshButtons()
    {
        if (slots == null)
            return;
        bool hiddenShown = PlayerPrefs.GetInt(GameNames.Preferences.HiddenItemUnlocked, 0) != 0;
        bool alternate = GameCenterSettings.IsSupported();
        for (int i = 0; i < slots.Length; ++i)
        {
            GameObject slot = slots[i];
            if (slot == null)
                continue;
            int k = firstItem + i;
            PaletteItem item = k < ItemCount ? currentTab.items[k] : null;
            if (item == null ||
                (!hiddenShown && item.prefab != null && item.prefab.name == GameNames.Editor.HiddenItemName))
            {
                slot.active = false;
                continue;
            }
            slot.active = true;
            Renderer shown = slot.renderer;
            if (shown != null)
                shown.material.mainTexture = alternate && item.altIcon != null ? item.altIcon : item.icon;
        }
    }

    void Update()
    {
        if (!editing)
            return;
        if (Input.GetKeyDown(KeyCode.RightArrow))
        {
            NextPage();
            repeatTimer = 0;
        }
        if (Input.GetKeyDown(KeyCode.LeftArrow))
        {
            PrevPage();
            repeatTimer = 0;
        }
        if (Input.GetKey(KeyCode.RightArrow))
            Repeat(1);
        if (Input.GetKey(KeyCode.LeftArrow))
            Repeat(-1);
    }

    void Repeat(int step)
    {
        repeatTimer += Time.deltaTime;
        if (repeatTimer > RepeatDelay)
        {
            PageWithSound(step);
            repeatTimer = RepeatDelay - RepeatInterval;
        }
    }
}
