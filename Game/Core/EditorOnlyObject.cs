using MirelEngine;

// Removes its object everywhere but the desktop editor.
public class EditorOnlyObject : MonoBehaviour
{
    void Start()
    {
        if (Application.platform != 0)
            Destroy(gameObject);
    }
}
