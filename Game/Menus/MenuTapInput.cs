using MirelEngine;

// The menu scene's tap input: its views also switch the level list and the menu's play
// highlight, which run only while the camera shows the level list.
public class MenuTapInput : TapInput
{
    public const string MainView = GameNames.Views.MainView;
    public const string LevelSelectView = GameNames.Views.LevelSelectView;
    public const string ExtrasView = GameNames.Views.ExtrasView;

    GlobalNotifier m_Subscribed;

    void Awake()
    {
        Current = this;
    }

    // Replaces the base class's start-up: subscribe first, then the usual initialisation.
    void Start()
    {
        m_Subscribed = GlobalNotifier.Instance;
        m_Subscribed.Notified += OnNotified;
        Init();
    }

    void OnDestroy()
    {
        if (m_Subscribed != null && GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= OnNotified;
        m_Subscribed = null;
    }

    // The extras view is left whenever the platform look changes.
    void OnNotified()
    {
        if (GameCenterSettings.IsSupported() && currentView != null &&
            string.Equals(currentView.name, ExtrasView, System.StringComparison.Ordinal))
            ShowView(MainView);
    }

    public override void ShowView(string name)
    {
        base.ShowView(name);
        // One line per view change, so that a run's log shows where the player went.
        if (currentView != null && string.Equals(currentView.name, name, System.StringComparison.Ordinal))
            Debug.Log("MenuTapInput: the view '" + name + "' is shown");
        // The persistent menu system: the first view of the menu scene brings it in.
        MenuSystem menu = MenuSystem.Instance;
        LevelSelectList list = LevelSelectList.Current;
        bool levelList = string.Equals(name, LevelSelectView, System.StringComparison.Ordinal);
        if (menu != null && menu.playHighlightAnimation != null)
        {
            if (levelList)
                menu.playHighlightAnimation.Play();
            else
                menu.playHighlightAnimation.Stop();
        }
        if (levelList && menu != null)
            menu.OnGlobalNotification();
        if (list != null)
        {
            list.SetInputEnabled(levelList);
            list.SetShown(levelList);
        }
    }
}
