namespace MirelEngine
{
    // Whether a message sent with SendMessage and its relatives must find a receiver. The engine
    // passes the value along; a message that no script receives is dropped either way.
    public enum MessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }
}
