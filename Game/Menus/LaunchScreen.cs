using System.Collections;
using MirelEngine;

// The launch screen: its jingle and title effect, left after its timeline or the first tap.
public class LaunchScreen : MonoBehaviour
{
    public delegate void SkippedHandler();

    public ParticleEmitter emitter;
#pragma warning disable 0067 // raised by operations not built yet
    public event SkippedHandler Skipped;
#pragma warning restore 0067
    public int launchCount;

    public void Skip() { throw Unbuilt.Member("LaunchScreen", "Skip"); }
    public IEnumerator PlayJingle() { throw Unbuilt.Member("LaunchScreen", "PlayJingle"); }
}
