namespace MirelEngine
{
    // A light in the scene.
    public sealed class Light : Behaviour
    {
    }
}
