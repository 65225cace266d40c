using MirelEngine;

// Gives groups of materials their render queue once, then removes itself.
public class MaterialQueueAssigner : MonoBehaviour
{
    public MaterialQueueEntry[] groups;

    void Start()
    {
        if (groups != null)
            foreach (MaterialQueueEntry entry in groups)
            {
                if (entry == null || entry.materials == null)
                    continue;
                foreach (Material material in entry.materials)
                    if (material != null)
                        material.renderQueue = entry.queue;
            }
        Destroy(this);
    }
}
