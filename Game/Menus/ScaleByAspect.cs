using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class ScaleByAspect
{
    public int aspectCode;
    public Vector3 scale;

    public ScaleByAspect(int aspectCode, Vector3 scale)
    {
        this.aspectCode = aspectCode;
        this.scale = scale;
    }
}
