using MirelEngine;

// Deactivates its object with all children on start.
public class HideOnStart : MonoBehaviour
{
    void Start()
    {
        gameObject.SetActiveRecursively(false);
    }
}
