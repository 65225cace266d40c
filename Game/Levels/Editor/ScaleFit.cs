using MirelEngine;

// Scales its object so that its world scale fits a target, whatever its parents' scale.
public class ScaleFit : MonoBehaviour
{
    public const float TallPhoneWidthFactor = 0.85f;

    public Vector3 targetScale = new Vector3(0.6077f, 0.6077f, 0.6077f);

    void Start()
    {
        Fit();
    }

    public void Fit()
    {
        Vector3 lossy = transform.lossyScale;
        Vector3 t = targetScale;
        // A parent with a zero scale has no scale to fit against: the object keeps its own.
        if (lossy.x == 0f || lossy.y == 0f || t.x == 0f || t.y == 0f)
        {
            Debug.LogWarning("ScaleFit: '" + name + "' has a zero scale to fit; its scale stays");
            return;
        }
        Vector3 local = new Vector3(t.x / (lossy.x / t.x), t.y / (lossy.y / t.y), 1f);
        if (DeviceInfo.GetDeviceType() == 7)
            local.x *= TallPhoneWidthFactor;
        transform.localScale = local;
    }
}
