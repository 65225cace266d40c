using MirelEngine;

// Counts a finished level towards the level statistics at each successful level end.
public class LevelCounter : MonoBehaviour
{
    public bool remembered;

    bool m_Subscribed;

    void Start()
    {
        if (GameUtil.IsSceneB())
            gameObject.SetActiveRecursively(false);
    }

    void OnEnable()
    {
        LevelController controller = LevelController.Instance;
        if (controller != null && !m_Subscribed)
        {
            controller.LevelEvent += OnLevelEvent;
            m_Subscribed = true;
        }
        remembered = PlayerPrefs.GetInt(GameNames.Preferences.LevelCounter, 0) == 1;
    }

    void OnDisable()
    {
        if (GameUtil.IsSceneB() || LevelController.Instance == null || !m_Subscribed)
            return;
        LevelController.Instance.LevelEvent -= OnLevelEvent;
        m_Subscribed = false;
    }

    public void OnLevelEvent()
    {
        if (PlayerPrefs.GetInt(GameNames.Preferences.LevelCounter, 0) == 0)
            LevelController.Instance.RecordLevelStats(1);
    }
}
