namespace MirelEngine
{
    // A camera renders the scene it sees.
    public sealed class Camera : Behaviour
    {
    }
}
