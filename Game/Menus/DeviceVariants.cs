using MirelEngine;

// Keeps, repaints, moves or re-labels one object per device type when it starts; device type 11
// matches any device in every list, the keep list included.
public class DeviceVariants : MonoBehaviour
{
    const int kAnyDevice = 11;

    public int[] keepOnDevices;   // empty: kept everywhere
    public MaterialVariant[] materialVariants;
    public PositionVariant[] positionVariants;
    public TextVariant[] textVariants;
    public bool showRendererAfter;

    void Start() { Apply(GameCenterSettings.IsSupported()); }

    static bool Matches(int listed, int deviceType) { return listed == deviceType || listed == kAnyDevice; }

    public void Apply(bool enabled)
    {
        if (!enabled)
            return;
        int type = DeviceInfo.GetDeviceType();
        if (keepOnDevices != null && keepOnDevices.Length > 0)
        {
            bool kept = false;
            foreach (int listed in keepOnDevices)
                kept |= Matches(listed, type);
            if (!kept)
            {
                if (GameUtil.IsEditorScene())
                    DestroyImmediate(gameObject, true);
                else
                    Destroy(gameObject);
                return;
            }
        }
        if (materialVariants != null)
            foreach (MaterialVariant variant in materialVariants)
                if (variant != null && Matches(variant.deviceType, type))
                {
                    Renderer own = renderer;
                    if (own != null)
                        own.sharedMaterial = variant.material;
                    else
                        Debug.LogError("DeviceVariants.Apply: " + name + " has no renderer to give a material");
                    break;
                }
        if (positionVariants != null)
            foreach (PositionVariant variant in positionVariants)
                if (variant != null && Matches(variant.deviceType, type))
                {
                    transform.localPosition = variant.localPosition;
                    break;
                }
        if (textVariants != null)
            foreach (TextVariant variant in textVariants)
                if (variant != null && Matches(variant.deviceType, type))
                {
                    TextMesh text = (TextMesh)GetComponent(typeof(TextMesh));
                    if (text != null)
                        text.text = variant.text;
                    else
                        Debug.LogError("DeviceVariants.Apply: " + name + " has no TextMesh to give a text");
                    break;
                }
        if (showRendererAfter)
        {
            Renderer own = renderer;
            if (own != null)
                own.enabled = true;
        }
    }
}
