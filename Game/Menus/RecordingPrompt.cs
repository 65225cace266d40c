using MirelEngine;

// The prompt that offers gameplay recording; shown with a second renderer, at most once per
// player: the first refresh after everything is unlocked shows it, every later one removes it.
public class RecordingPrompt : MonoBehaviour
{
    public static RecordingPrompt Instance;

    public Renderer extraRenderer;

    void Awake()
    {
        if (DeviceInfo.IsOldDevice() && DeviceInfo.IsIOSDevice())
            Destroy(gameObject);
        if (Instance == null)
            Instance = this;
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    public void Refresh()
    {
        if (PlayerPrefs.GetInt(GameNames.Preferences.RecordingOffered, 0) == 1)
        {
            Destroy(gameObject);
            return;
        }
        bool offer = PlayerPrefs.GetInt(GameNames.Preferences.AllUnlocked, 0) == 1;
        SetShown(offer);
        if (!offer)
            return;
        MenuSystem menu = MenuSystem.Instance;
        if (menu != null)
            menu.EnableRecording();
        else
            Debug.LogError("RecordingPrompt: no menu to switch recording on through");
        PlayerPrefs.SetInt(GameNames.Preferences.RecordingOffered, 1);
    }

    void SetShown(bool shown)
    {
        if (renderer != null)
            renderer.enabled = shown;
        if (collider != null)
            collider.enabled = shown;
        if (extraRenderer != null)
            extraRenderer.enabled = shown;
    }
}
