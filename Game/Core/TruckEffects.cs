using System.Collections;
using MirelEngine;

// Runs the power-up effects on the truck: the boost and the heavier stance, with the icon's blink.
public class TruckEffects : MonoBehaviour
{
    public PlayerTruck truck;
    public ParticleEmitter[] emitters;
    public PowerUpPickup pickup;          // the one last collected; may be null
    public AudioClip clipKind0;
    public AudioClip clipKind1;
    public float throttleFactor;
    public Vector3 normalCentreOfMass;
    public Vector3 effectCentreOfMass;
    public bool stop;
    public float blinkTimer;
    public float blinkInterval = 0.2f;    // seconds

    public IEnumerator StanceEffect() { throw Unbuilt.Member("TruckEffects", "StanceEffect"); }
    public IEnumerator BoostEffect() { throw Unbuilt.Member("TruckEffects", "BoostEffect"); }
    public IEnumerator Hold() { throw Unbuilt.Member("TruckEffects", "Hold"); }
    public IEnumerator Boost() { throw Unbuilt.Member("TruckEffects", "Boost"); }
    public void Blink() { throw Unbuilt.Member("TruckEffects", "Blink"); }
    public void EndEffects() { throw Unbuilt.Member("TruckEffects", "EndEffects"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("TruckEffects", "OnPlayModeChanged"); }
}
