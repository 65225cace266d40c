using MirelEngine;

// Pulses its scale up and down by a factor.
public class PulseScale : MonoBehaviour
{
    public float factor = 1.1f;
}
