using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class PositionByAspect
{
    public int aspectCode;
    public Vector3 position;

    public PositionByAspect(int aspectCode, Vector3 position)
    {
        this.aspectCode = aspectCode;
        this.position = position;
    }
}
