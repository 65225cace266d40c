using System;
using MirelEngine;

// One variant of DeviceAspectVariants: a text-mesh font and its material.
[Serializable]
public class FontByDevice
{
    public int deviceType;
    public Font font;
    public Material material;

    public FontByDevice(int deviceType, Font font, Material material)
    {
        this.deviceType = deviceType;
        this.font = font;
        this.material = material;
    }
}
