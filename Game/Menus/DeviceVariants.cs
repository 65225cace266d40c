using MirelEngine;

// Per-device materials, positions and texts of one object; device type 11 matches any device.
public class DeviceVariants : MonoBehaviour
{
    public int[] keepOnDevices;   // empty: kept everywhere
    public MaterialVariant[] materialVariants;
    public PositionVariant[] positionVariants;
    public TextVariant[] textVariants;
    public bool showRendererAfter;

    public void Apply(bool enabled) { throw Unbuilt.Member("DeviceVariants", "Apply"); }
}
