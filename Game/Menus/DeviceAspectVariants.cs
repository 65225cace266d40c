using MirelEngine;

// Adapts one menu or HUD object to the device when it starts: removes it on devices not kept, and
// picks a material, local scale, local position, text font and text for the device type, with a
// second set of rules by screen aspect on the device types whose screens vary (desktop 5 and
// Android 6). Device type 11 matches any device in every list but the keep list.
public class DeviceAspectVariants : MonoBehaviour
{
    const int kAnyDevice = 11;

    public int[] keepOnDevices;         // empty or absent: kept everywhere; 11 is no wildcard here
    public MaterialByDevice[] materialByDevice;
    public MaterialByAspect[] materialByAspect;
    public ScaleByDevice[] scaleByDevice;
    public ScaleByAspect[] scaleByAspect;
    public PositionByDevice[] positionByDevice;
    public PositionByAspect[] positionByAspect;
    public FontByDevice[] fontByDevice;
    public TextByDevice[] textByDevice;

    void Start()
    {
        EnsureLists();
        Apply(DeviceInfo.GetDeviceType());
    }

    public void EnsureLists()
    {
        if (keepOnDevices == null) keepOnDevices = new int[0];
        if (materialByDevice == null) materialByDevice = new MaterialByDevice[0];
        if (materialByAspect == null) materialByAspect = new MaterialByAspect[0];
        if (scaleByDevice == null) scaleByDevice = new ScaleByDevice[0];
        if (scaleByAspect == null) scaleByAspect = new ScaleByAspect[0];
        if (positionByDevice == null) positionByDevice = new PositionByDevice[0];
        if (positionByAspect == null) positionByAspect = new PositionByAspect[0];
        if (fontByDevice == null) fontByDevice = new FontByDevice[0];
        if (textByDevice == null) textByDevice = new TextByDevice[0];
    }

    public void Apply(int deviceType) { ApplyVariants(deviceType, true); }

    // The game has no companion components that keep a renderer hidden per device or wait for
    // this adaptation, so there are no companion hooks to run first.
    public void ApplyVariants(int deviceType, bool allowRemove)
    {
        if (allowRemove && !KeepOnDevice(deviceType))
            return;
        ApplyMaterial(deviceType);
        ApplyScale(deviceType);
        ApplyPosition(deviceType);
        ApplyFont(deviceType);
        ApplyText(deviceType);
    }

    public bool KeepOnDevice(int deviceType)
    {
        if (keepOnDevices == null || keepOnDevices.Length == 0)
            return true;
        foreach (int kept in keepOnDevices)
            if (kept == deviceType)
                return true;
        if (GameUtil.IsEditorScene())
            DestroyImmediate(gameObject, true);
        else
            Destroy(gameObject);
        return false;
    }

    static bool Matches(int listed, int deviceType) { return listed == deviceType || listed == kAnyDevice; }

    // The screens of desktops and Android devices vary, so their aspect decides over their type.
    static bool AspectDecides(int deviceType) { return deviceType == 5 || deviceType == 6; }

    public void ApplyMaterial(int deviceType)
    {
        if (materialByDevice != null)
            foreach (MaterialByDevice variant in materialByDevice)
                if (variant != null && Matches(variant.deviceType, deviceType))
                {
                    SetSharedMaterial(variant.material);
                    break;
                }
        if (!AspectDecides(deviceType) || materialByAspect == null)
            return;
        int aspect = AspectRatio.GetAspectCode();
        foreach (MaterialByAspect variant in materialByAspect)
            if (variant != null && variant.aspectCode == aspect)
            {
                SetSharedMaterial(variant.material);
                break;
            }
    }

    public void ApplyScale(int deviceType)
    {
        if (scaleByDevice != null)
            foreach (ScaleByDevice variant in scaleByDevice)
                if (variant != null && Matches(variant.deviceType, deviceType))
                {
                    transform.localScale = variant.scale;
                    break;
                }
        if (!AspectDecides(deviceType) || scaleByAspect == null)
            return;
        int aspect = AspectRatio.GetAspectCode();
        foreach (ScaleByAspect variant in scaleByAspect)
            if (variant != null && variant.aspectCode == aspect)
            {
                transform.localScale = variant.scale;
                break;
            }
    }

    public void ApplyPosition(int deviceType)
    {
        if (positionByDevice != null)
            foreach (PositionByDevice variant in positionByDevice)
                if (variant != null && Matches(variant.deviceType, deviceType))
                {
                    transform.localPosition = variant.position;
                    break;
                }
        if (!AspectDecides(deviceType) || positionByAspect == null)
            return;
        int aspect = AspectRatio.GetAspectCode();
        foreach (PositionByAspect variant in positionByAspect)
            if (variant != null && variant.aspectCode == aspect)
            {
                transform.localPosition = variant.position;
                break;
            }
    }

    public void ApplyFont(int deviceType)
    {
        if (fontByDevice == null)
            return;
        foreach (FontByDevice variant in fontByDevice)
            if (variant != null && Matches(variant.deviceType, deviceType))
            {
                TextMesh text = OwnTextMesh("ApplyFont");
                if (text != null)
                    text.font = variant.font;
                SetSharedMaterial(variant.material);
                return;
            }
    }

    public void ApplyText(int deviceType)
    {
        if (textByDevice == null)
            return;
        foreach (TextByDevice variant in textByDevice)
            if (variant != null && Matches(variant.deviceType, deviceType))
            {
                TextMesh text = OwnTextMesh("ApplyText");
                if (text != null)
                    text.text = variant.text;
                return;
            }
    }

    TextMesh OwnTextMesh(string caller)
    {
        TextMesh text = (TextMesh)GetComponent(typeof(TextMesh));
        if (text == null)
            Debug.LogError("DeviceAspectVariants." + caller + ": " + name + " has no TextMesh to change");
        return text;
    }

    void SetSharedMaterial(Material material)
    {
        Renderer own = renderer;
        if (own == null)
        {
            Debug.LogError("DeviceAspectVariants: " + name + " has no renderer to give a material");
            return;
        }
        own.sharedMaterial = material;
    }
}
