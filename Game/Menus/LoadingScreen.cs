using System.Collections;
using MirelEngine;

// The loading show: the title and its letters pushed into view, then the game slowed to a stop.
public class LoadingScreen : MonoBehaviour
{
    public static LoadingScreen Instance;

    public Rigidbody titleBody;
    public Rigidbody[] letterBodies;
    public GameObject panel;
    public AudioClip[] sounds;
    public AudioClip launchSound;
    public Behaviour effectBehaviour;
    public ParticleEmitter particles;
    public SoundSet plainSoundSet;
    public SoundSet gameCenterSoundSet;
    public float titlePush;
    public float letterPush;
    public Vector3 panelRestPosition;
    public bool hidden;

    public IEnumerator Show() { throw Unbuilt.Member("LoadingScreen", "Show"); }
    public void Hide() { throw Unbuilt.Member("LoadingScreen", "Hide"); }
    public IEnumerator SlowToPause() { throw Unbuilt.Member("LoadingScreen", "SlowToPause"); }
}
