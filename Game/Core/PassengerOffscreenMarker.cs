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

    bool subscribedToEditor;

    void Start()
    {
        GameObject hud = GameObject.Find(GameNames.Objects.HudCamera);
        if (hud != null)
            hudCamera = hud.camera;
        mainCamera = Camera.main;
        passenger = (Immigrant)GetComponent(typeof(Immigrant));
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    public void CreateMarker()
    {
        markerShown = true;
        marker = Instantiate(markerPrefab) as GameObject;
        if (marker != null && marker.renderer != null)
            marker.renderer.material = skinMaterial;
    }

    void RemoveMarker()
    {
        if (marker != null)
            Destroy(marker);
        marker = null;
        markerShown = false;
    }

    void Update()
    {
        if (mainCamera == null)
            return;
        Vector3 v = mainCamera.WorldToViewportPoint(transform.position);
        if (v.y <= 1f)
            RemoveMarker();
        else
        {
            if (marker == null)
                CreateMarker();
            if (markerShown && marker != null && hudCamera != null)
            {
                if (marker.renderer != null)
                    marker.renderer.enabled = true;
                float left = hudCamera.ViewportToWorldPoint(new Vector3(0f, 1f, 0f)).z;
                float right = hudCamera.ViewportToWorldPoint(new Vector3(1f, 1f, 0f)).z;
                Vector3 position = marker.transform.position;
                marker.transform.position = new Vector3(position.x, position.y, Mathf.Lerp(left, right, v.x));
            }
        }
        if (passenger != null && !passenger.aboard)
            RemoveMarker();
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (!editing)
            return;
        RemoveMarker();
        Destroy(this);
    }
}
