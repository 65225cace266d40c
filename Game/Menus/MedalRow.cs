using MirelEngine;

// The five medals of the selected level, with a pointer at one of them.
public class MedalRow : MonoBehaviour
{
    public static MedalRow Instance;

    public const string MedalAnchorName = GameNames.Objects.MedalAnchor;
    public const string PointerChildName = GameNames.Objects.MedalPointer;
    public const int CountMedalIndex = 3;
    public const int BonusMedalIndex = 4;

    public Renderer[] medals;       // five
    public Transform[] anchors;
    public Renderer[] extras;
    public Renderer unlockMarker;
    public Renderer pageMarker;
    public Renderer pointer;
    public Material rankPointerMaterial;
    public Material bonusPointerMaterial;

    void Awake()
    {
        if (Instance == null)
            Instance = this;
        else if (Instance != this)
            Destroy(gameObject);   // the duplicate is gone at the end of the frame
        int count = medals != null ? medals.Length : 0;
        anchors = new Transform[count];
        m_RestScales = new Vector3[count];
        for (int i = 0; i < count; ++i)
        {
            if (medals[i] == null)
                continue;
            Transform medal = medals[i].transform;
            Transform anchor = new GameObject(MedalAnchorName).transform;
            anchor.parent = medal.parent;
            anchor.localPosition = medal.localPosition;
            anchors[i] = anchor;
            m_RestScales[i] = medal.localScale;
        }
        Transform pointerChild = transform.Find(PointerChildName);
        pointer = pointerChild != null ? pointerChild.renderer : null;
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    void OnEnable()
    {
        // A scene without the notifier's script gets none; the looks then stay as they are.
        GlobalNotifier notifier = GlobalNotifier.Instance;
        if (notifier != null)
            notifier.Notified += Refresh;
        Refresh();
    }

    void OnDisable()
    {
        if (GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= Refresh;
    }

    public static bool IsEarned(LevelResult result, int medal)
    {
        if (result == null)
            return false;
        if (medal < CountMedalIndex)
            return result.rank > medal;
        if (medal == CountMedalIndex)
            return result.countGoalMet == 1;
        return medal == BonusMedalIndex && result.bonusMet == 1;
    }

    // The look of the count medal follows the Game Center switch. The menu is read through its
    // recorded instance: the row is part of the menu's prefab, and must not make a second menu
    // while the first is still being made.
    public void Refresh()
    {
        MenuSystem menu = MenuSystem.instance;
        if (menu == null || medals == null || medals.Length <= CountMedalIndex || medals[CountMedalIndex] == null)
            return;
        LevelResult result = LevelResult.ReadStored(menu.selectedLevel);
        bool earned = result.countGoalMet == 1;
        Material look = GameCenterSupported() ? (earned ? menu.gameCenterEarnedMaterial : menu.gameCenterUnearnedMaterial)
                                              : (earned ? menu.plainEarnedMaterial : menu.plainUnearnedMaterial);
        medals[CountMedalIndex].material = look;
    }

    protected virtual bool GameCenterSupported() { return GameCenterSettings.IsSupported(); }

    // The medals stand in their slots of the row at their own size: a medal the result sequence
    // flew in to the finish marker comes back to its slot when the row is shown.
    public void ShowMedals(LevelResult result)
    {
        MenuSystem menu = MenuSystem.instance;
        for (int i = 0; i < MedalCount; ++i)
        {
            if (medals[i] == null)
                continue;
            ReturnToSlot(i);
            medals[i].enabled = true;
            Material look = MaterialFor(menu, i, IsEarned(result, i));
            if (look != null)
                medals[i].sharedMaterial = look;
        }
        if (unlockMarker != null)
            unlockMarker.enabled = false;
        SetExtras(true);
    }

    // Medals that `after` earns and `before` did not take their earned look and are hidden,
    // ready for an animation to reveal them.
    public void RevealNewMedals(LevelResult before, LevelResult after)
    {
        MenuSystem menu = MenuSystem.instance;
        for (int i = 0; i < MedalCount; ++i)
        {
            if (medals[i] == null || IsEarned(before, i) || !IsEarned(after, i))
                continue;
            Material look = MaterialFor(menu, i, true);
            if (look != null)
                medals[i].sharedMaterial = look;
            medals[i].enabled = false;
        }
    }

    public void PointAt(int medal)
    {
        if (pointer == null)
            return;
        pointer.enabled = true;
        bool known = medal >= 0 && medal < MedalCount;
        pointer.sharedMaterial = !known ? null : medal < CountMedalIndex ? rankPointerMaterial : bonusPointerMaterial;
        if (!known)
            return;
        Transform target = anchors != null && medal < anchors.Length && anchors[medal] != null ? anchors[medal]
                           : medals[medal] != null ? medals[medal].transform : null;
        if (target == null)
            return;
        Vector3 at = pointer.transform.position;
        Vector3 goal = target.position;
        if (GameUtil.IsSceneB())
            pointer.transform.position = new Vector3(goal.x, goal.y, at.z);
        else if (GameUtil.IsSceneA())
            pointer.transform.position = new Vector3(at.x, goal.y, goal.z);
    }

    public void HidePointer()
    {
        if (pointer != null)
            pointer.enabled = false;
    }

    public void HideAll()
    {
        SetExtras(false);
        for (int i = 0; i < MedalCount; ++i)
            if (medals[i] != null)
                medals[i].enabled = false;
        HidePointer();
    }

    int MedalCount { get { return medals != null ? medals.Length : 0; } }

    Vector3[] m_RestScales;   // each medal's own scale in the row, taken on Awake

    void ReturnToSlot(int medal)
    {
        Transform anchor = anchors != null && medal < anchors.Length ? anchors[medal] : null;
        if (anchor == null || m_RestScales == null || medal >= m_RestScales.Length)
            return;
        GameObject target = medals[medal].gameObject;
        // A flight still under way would carry the medal off again.
        TweenEngine.StopAll(target);
        target.transform.localPosition = anchor.localPosition;
        target.transform.localScale = m_RestScales[medal];
    }

    static Material MaterialFor(MenuSystem menu, int medal, bool earned)
    {
        if (menu == null)
            return null;
        Material[] looks = earned ? menu.EarnedMaterials : menu.UnearnedMaterials;
        return looks != null && medal < looks.Length ? looks[medal] : null;
    }

    void SetExtras(bool on)
    {
        if (extras == null)
            return;
        foreach (Renderer extra in extras)
            if (extra != null)
                extra.enabled = on;
    }
}
