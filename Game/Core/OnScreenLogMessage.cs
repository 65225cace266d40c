// One line of the on-screen log with its remaining time.
public class OnScreenLogMessage
{
    public string text;
    public float timeLeft;   // seconds

    public OnScreenLogMessage(string text, float timeLeft)
    {
        this.text = text;
        this.timeLeft = timeLeft;
    }

    // Full strength while more than 2 s remain, fading out over the next second, invisible in
    // the last one.
    public float Alpha()
    {
        return MirelEngine.Mathf.Clamp((float)((double)timeLeft - 1.0), 0f, 1f);
    }
}
