namespace MirelEngine
{
    // Base of everything attached to a game object.
    public class Component : Object
    {
    }
}
