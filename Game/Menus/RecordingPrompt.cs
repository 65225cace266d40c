using MirelEngine;

// The prompt that offers gameplay recording; shown with a second renderer.
public class RecordingPrompt : MonoBehaviour
{
    public static RecordingPrompt Instance;

    public Renderer extraRenderer;

    public void Refresh() { throw Unbuilt.Member("RecordingPrompt", "Refresh"); }
}
