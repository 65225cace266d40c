using System.Collections;
using MirelEngine;

// A power-up in the level: a boost, a heavier stance or a freeze of the level clock, held by the
// truck until the player uses it.
public class PowerUpPickup : MonoBehaviour
{
    public static float freezeRemaining;              // seconds; shared by every pickup
    public static bool freezeActive;
    public static float freezeStart = float.MaxValue;

    public Material materialKind0;
    public Material materialKind1;
    public Material materialKind2;
    public GameObject icon;
    public TruckEffects truckEffects;
    public GameObject effectVisualA;
    public GameObject effectVisualB;
    public GameObject[] layerSwitched;                // two objects
    public int kind;                                  // 0 boost, 1 stance, 2 clock freeze
    public bool ready;
    public int currentKind;
    public bool collected;
    public float freezeSeconds = 3.0f;
    public float freezeSecondsUpgraded = 4.5f;
    public bool upgraded;

    public void UsePending() { throw Unbuilt.Member("PowerUpPickup", "UsePending"); }
    public void Deactivate() { throw Unbuilt.Member("PowerUpPickup", "Deactivate"); }
    public void Activate(int kind) { throw Unbuilt.Member("PowerUpPickup", "Activate"); }
    public void UseKind(int kind) { throw Unbuilt.Member("PowerUpPickup", "UseKind"); }
    public void FreezeClock() { throw Unbuilt.Member("PowerUpPickup", "FreezeClock"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("PowerUpPickup", "OnPlayModeChanged"); }
    public IEnumerator Freeze(float seconds) { throw Unbuilt.Member("PowerUpPickup", "Freeze"); }
}
