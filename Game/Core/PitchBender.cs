using System.Collections;
using MirelEngine;

// Bends the pitch of every sound in the scene toward a target, on real time.
public class PitchBender : MonoBehaviour
{
    public static PitchBender Instance;

    public TruckEffects truckEffects;
    public float rate = 0.3f;   // pitch per real second
    public bool stop;

    public IEnumerator BendPitch(float target) { throw Unbuilt.Member("PitchBender", "BendPitch"); }
    public void ResetPitch() { throw Unbuilt.Member("PitchBender", "ResetPitch"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("PitchBender", "OnPlayModeChanged"); }
}
