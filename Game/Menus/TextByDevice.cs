using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class TextByDevice
{
    public int deviceType;
    public string text;

    public TextByDevice(int deviceType, string text)
    {
        this.deviceType = deviceType;
        this.text = text;
    }
}
