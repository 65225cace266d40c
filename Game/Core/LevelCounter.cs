using MirelEngine;

// Counts a finished level towards the level statistics at each successful level end.
public class LevelCounter : MonoBehaviour
{
    public bool remembered;

    public void OnLevelEvent() { throw Unbuilt.Member("LevelCounter", "OnLevelEvent"); }
}
