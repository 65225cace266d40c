using MirelEngine;

// Completes the level when the truck drives through, with a burst sized by the truck's height.
public class FinishGate : MonoBehaviour
{
    public Transform mover;
    public Renderer gaugeRenderer;
    public BurstSpawner burst;
    public Transform top;
    public Vector3 savedMoverLocalPosition;
    public float gaugeTop;
    public float gaugeBottom;

    public void MeasureGauge() { throw Unbuilt.Member("FinishGate", "MeasureGauge"); }
    public void MoveMover(float height) { throw Unbuilt.Member("FinishGate", "MoveMover"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("FinishGate", "OnPlayModeChanged"); }
}
