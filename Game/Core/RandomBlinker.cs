using MirelEngine;

// Flips its renderer on and off at random moments.
public class RandomBlinker : MonoBehaviour
{
    public int odds = 10;
    public float interval = 0.02f;   // seconds between checks
    public float lastTime;
}
