using MirelEngine;

// The receiver of a scene's button ids, one per scene.
public abstract class SceneControllerBase : MonoBehaviour
{
    public TapInput tapInput;

    public abstract void OnButton(string buttonId);
}
