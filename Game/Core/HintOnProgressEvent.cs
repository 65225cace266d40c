using MirelEngine;

// Shows a hint card the first time a passenger leaves the truck's bed.
public class HintOnProgressEvent : MonoBehaviour
{
    public GameObject cardPrefab;
    public GameObject pointer;
    public HintOverlay createdCard;
    public bool fired;

    void OnEnable()
    {
        LevelProgress progress = LevelProgress.Instance;
        if (progress != null)
            progress.PassengerLeftBoard += OnPassengerLeftBoard;
    }

    void OnDisable()
    {
        LevelProgress progress = LevelProgress.Instance;
        if (progress != null)
            progress.PassengerLeftBoard -= OnPassengerLeftBoard;
    }

    public void OnPassengerLeftBoard(Immigrant passenger)
    {
        if (fired)
            return;
        fired = true;
        Vector3 camera = HintPlacement.CameraPosition();
        GameObject card = (GameObject)Instantiate(cardPrefab, new Vector3(-2f, camera.y + 3f, camera.z), Quaternion.identity);
        createdCard = (HintOverlay)card.GetComponent(typeof(HintOverlay));
        TimeScaleControl.Pause();
        createdCard.Show();
        HintPlacement.PlacePointer(pointer, camera);
    }
}

// Where the hint triggers put the card's pointer: beside the main camera's view.
public static class HintPlacement
{
    public static Vector3 CameraPosition()
    {
        Camera main = Camera.main;
        if (main == null)
        {
            Debug.LogError("Hint: the scene has no main camera; the card is placed about the origin");
            return Vector3.zero;
        }
        return main.transform.position;
    }

    public static void PlacePointer(GameObject pointer, Vector3 camera)
    {
        if (pointer != null)
            pointer.transform.position = new Vector3(2f, camera.y - 5f, camera.z);
    }
}
