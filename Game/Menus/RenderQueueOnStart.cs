using MirelEngine;

// Forces the render queue of its object's shared material, or of each direct child's, on start.
public class RenderQueueOnStart : MonoBehaviour
{
    public int queue = 3000;
    public bool applyToChildren;   // then every direct child carries a renderer with a material

    const string kNoMaterial = "RenderQueueOnStart: no renderer with a material to give a render queue on ";

    void Start()
    {
        Renderer own = renderer;
        if (own != null && own.sharedMaterial != null && !applyToChildren)
            own.sharedMaterial.renderQueue = queue;
        else if (applyToChildren)
        {
            foreach (Transform child in transform)
            {
                Renderer childRenderer = child.renderer;
                if (childRenderer != null && childRenderer.sharedMaterial != null)
                    childRenderer.sharedMaterial.renderQueue = queue;
                else
                    Debug.Log(kNoMaterial + child.name + " (a child of " + name + ")");
            }
        }
        else
            Debug.Log(kNoMaterial + name);
    }
}
