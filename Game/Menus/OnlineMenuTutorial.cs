using MirelEngine;

// The online section's tutorial: the menu tutorial with its own done flag.
public class OnlineMenuTutorial : MenuTutorial
{
    // Only the online flag: finishing this tutorial says nothing about the menu tutorial.
    public override void MarkDone()
    {
        PlayerPrefs.SetInt(GameNames.Preferences.OnlineTutorialDone, 1);
        MenuSystem menu = MenuSystem.Instance;
        if (menu != null)
            menu.onlineTutorialSeen = true;
    }
}
