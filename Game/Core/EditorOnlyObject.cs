using MirelEngine;

// Removes its object everywhere but the desktop editor.
public class EditorOnlyObject : MonoBehaviour
{
}
