// One line of the on-screen log with its remaining time.
public class OnScreenLogMessage
{
    public string text;
    public float timeLeft;   // seconds
}
