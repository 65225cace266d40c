using MirelEngine;

// Shows the play scene's download progress as a text line.
public class StreamProgress : MonoBehaviour
{
    public string text = "";
}
