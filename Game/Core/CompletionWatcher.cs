using MirelEngine;

// Remembers whether the whole game was already completed when the level began, so that the end
// of the special level gives its reward only the first time through.
public class CompletionWatcher : MonoBehaviour
{
    public bool gameCompletedAtStart;

    void Start()
    {
        gameCompletedAtStart = PlayerPrefs.GetInt(GameNames.Preferences.AllUnlocked, 0) == 1;
    }
}
