using System.Collections;
using MirelEngine;

// The menu scene's flow between the first run and the menus: the level controller's buttons that
// belong to it land here. Only back-to-menu has a behaviour of its own in this build; the rest
// say in the log that the menu scene's flow is not present.
public class MenuFlow : MonoBehaviour
{
    public static MenuFlow Instance;   // the scene's flow; may be null

    public bool firstRun;              // set while the first-run sequence owns the scene

    void Awake()
    {
        Instance = this;
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    static void LogMissing(string operation)
    {
        Debug.Log("MenuFlow." + operation + ": the menu scene's flow is not part of this build");
    }

    public IEnumerator NewSceneRoutine(bool forward)
    {
        LogMissing("NewSceneRoutine(" + (forward ? "true" : "false") + ")");
        // Without a menu flow to hand over to, leaving the level goes straight to the menu.
        if (!forward && LevelController.Instance != null)
            LevelController.Instance.QuitToMenu();
        yield break;
    }

    public void ShowNativeAlert() { LogMissing("ShowNativeAlert"); }
    public void ToggleSelectedOption() { LogMissing("ToggleSelectedOption"); }
    public void ConfirmAction() { LogMissing("ConfirmAction"); }
}
