using MirelEngine;

// Shows a marker at the top of the HUD while its passenger is above the view.
public class PassengerOffscreenMarker : MonoBehaviour
{
    public GameObject markerPrefab;
    public Immigrant passenger;
    public Camera hudCamera;
    public Camera mainCamera;
    public GameObject marker;
    public Material skinMaterial;
    public bool markerShown;

    public void CreateMarker() { throw Unbuilt.Member("PassengerOffscreenMarker", "CreateMarker"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("PassengerOffscreenMarker", "OnPlayModeChanged"); }
}
