using System;
using MirelEngine;

// One variant of DeviceAspectVariants.
[Serializable]
public class MaterialByAspect
{
    public int aspectCode;
    public Material material;

    public MaterialByAspect(int aspectCode, Material material)
    {
        this.aspectCode = aspectCode;
        this.material = material;
    }
}
