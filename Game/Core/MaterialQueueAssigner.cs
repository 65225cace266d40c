using MirelEngine;

// Gives groups of materials their render queue once, then removes itself.
public class MaterialQueueAssigner : MonoBehaviour
{
    public MaterialQueueEntry[] groups;
}
