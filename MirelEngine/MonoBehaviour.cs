namespace MirelEngine
{
    // Base class of every script component.
    public class MonoBehaviour : Behaviour
    {
    }
}
