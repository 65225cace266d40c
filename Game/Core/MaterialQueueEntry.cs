using MirelEngine;

// Materials that share one render queue.
public class MaterialQueueEntry
{
    public Material[] materials;
    public int queue;
}
