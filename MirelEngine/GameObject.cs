namespace MirelEngine
{
    // The managed face of a game object.
    public sealed class GameObject : Object
    {
    }
}
