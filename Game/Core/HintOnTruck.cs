using System.Collections;
using MirelEngine;

// Shows its hint card the first time the truck enters the trigger.
public class HintOnTruck : MonoBehaviour
{
    public Object unusedReference;
    public HintOverlay card;
    public GameObject pointer;
    public bool fired;

    public IEnumerator WaitRealtime(float seconds) { throw Unbuilt.Member("HintOnTruck", "WaitRealtime"); }
}
