using MirelEngine;

// Sets its material's (or its children's) render queue on start.
public class RenderQueueOnStart : MonoBehaviour
{
    public int queue = 3000;
    public bool applyToChildren;
}
