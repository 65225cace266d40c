using System.Globalization;
using MirelEngine;

// Shows the play scene's download progress as a text line.
public class StreamProgress : MonoBehaviour
{
    public const string LabelPrefix = "Loading: ";
    public string text = "waiting";

    // The progress from 0 to 1, written in the invariant culture so the line reads alike everywhere.
    void Update()
    {
        text = Application.GetStreamProgressForLevel(GameNames.Scenes.Play).ToString(CultureInfo.InvariantCulture);
    }

    void OnGUI()
    {
        GUILayout.Label(LabelPrefix + text);
    }
}
