using System.Collections;
using MirelEngine;

// Shows its hint card the first time the truck enters the trigger.
public class HintOnTruck : MonoBehaviour
{
    public Object unusedReference;
    public HintOverlay card;
    public GameObject pointer;
    public bool fired;

    // A piece placed by the level builder cannot name the scene's card: it takes the scene's own.
    void Start()
    {
        if (card == null)
            card = (HintOverlay)FindObjectOfType(typeof(HintOverlay));
    }

    void OnTriggerEnter(Collider other)
    {
        if (fired || other.gameObject.layer != Layers.Truck)
            return;
        fired = true;
        // Pausing with no card to dismiss would hold the game for good.
        if (card == null)
        {
            Debug.LogWarning("HintOnTruck: the scene has no hint card; the game is not paused");
            return;
        }
        TimeScaleControl.Pause();
        card.Show();
        HintPlacement.PlacePointer(pointer, HintPlacement.CameraPosition());
    }

    public IEnumerator WaitRealtime(float seconds) { return GameUtil.WaitRealtime(seconds); }
}
