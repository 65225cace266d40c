using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class MaterialByDevice
{
    public int deviceType;
    public Material material;

    public MaterialByDevice(int deviceType, Material material)
    {
        this.deviceType = deviceType;
        this.material = material;
    }
}
