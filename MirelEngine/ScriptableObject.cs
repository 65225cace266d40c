namespace MirelEngine
{
    // Base of script classes that live as assets rather than as components.
    public class ScriptableObject : Object
    {
    }
}
