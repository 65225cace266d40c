using MirelEngine;

// Shows a hint card the first time a passenger leaves the truck's bed.
public class HintOnProgressEvent : MonoBehaviour
{
    public GameObject cardPrefab;
    public GameObject pointer;
    public HintOverlay createdCard;
    public bool fired;

    public void OnPassengerLeftBoard(Immigrant passenger) { throw Unbuilt.Member("HintOnProgressEvent", "OnPassengerLeftBoard"); }
}
