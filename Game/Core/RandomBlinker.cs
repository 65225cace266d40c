using MirelEngine;

// Flips its renderer on and off at random moments.
public class RandomBlinker : MonoBehaviour
{
    public int odds = 10;
    public float interval = 0.02f;   // seconds between checks
    public float lastTime;

    Renderer m_Renderer;

    void Start()
    {
        m_Renderer = renderer;
        lastTime = Time.time;
    }

    // After a flip the clock is not restarted, so the next frame checks again.
    void Update()
    {
        if (Time.time - lastTime <= interval)
            return;
        if (Random.Range(-odds, odds) == 0)
            m_Renderer.enabled = !m_Renderer.enabled;
        else
            lastTime = Time.time;
    }
}
