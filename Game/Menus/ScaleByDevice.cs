using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class ScaleByDevice
{
    public int deviceType;
    public Vector3 scale;

    public ScaleByDevice(int deviceType, Vector3 scale)
    {
        this.deviceType = deviceType;
        this.scale = scale;
    }
}
