using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class PositionByDevice
{
    public int deviceType;
    public Vector3 position;

    public PositionByDevice(int deviceType, Vector3 position)
    {
        this.deviceType = deviceType;
        this.position = position;
    }
}
