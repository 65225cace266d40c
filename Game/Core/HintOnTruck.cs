using System.Collections;
using MirelEngine;

// Shows its hint card the first time the truck enters the trigger.
public class HintOnTruck : MonoBehaviour
{
    public Object unusedReference;
    public HintOverlay card;
    public GameObject pointer;
    public bool fired;

    void OnTriggerEnter(Collider other)
    {
        if (fired || other.gameObject.layer != Layers.Truck)
            return;
        fired = true;
        TimeScaleControl.Pause();
        card.Show();
        HintPlacement.PlacePointer(pointer, HintPlacement.CameraPosition());
    }

    public IEnumerator WaitRealtime(float seconds) { return GameUtil.WaitRealtime(seconds); }
}
