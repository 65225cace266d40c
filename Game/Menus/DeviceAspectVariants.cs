using MirelEngine;

// Per-device and per-aspect materials, scales, positions, fonts and texts of one object.
public class DeviceAspectVariants : MonoBehaviour
{
    public int[] keepOnDevices;
    public MaterialByDevice[] materialByDevice;
    public MaterialByAspect[] materialByAspect;
    public ScaleByDevice[] scaleByDevice;
    public ScaleByAspect[] scaleByAspect;
    public PositionByDevice[] positionByDevice;
    public PositionByAspect[] positionByAspect;
    public FontByDevice[] fontByDevice;
    public TextByDevice[] textByDevice;

    public void EnsureLists() { throw Unbuilt.Member("DeviceAspectVariants", "EnsureLists"); }
    public void Apply(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "Apply"); }
    public void ApplyVariants(int deviceType, bool allowRemove) { throw Unbuilt.Member("DeviceAspectVariants", "ApplyVariants"); }
    public bool KeepOnDevice(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "KeepOnDevice"); }
    public void ApplyMaterial(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "ApplyMaterial"); }
    public void ApplyScale(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "ApplyScale"); }
    public void ApplyPosition(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "ApplyPosition"); }
    public void ApplyFont(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "ApplyFont"); }
    public void ApplyText(int deviceType) { throw Unbuilt.Member("DeviceAspectVariants", "ApplyText"); }
}
