using System;
using MirelEngine;

// A material for one device type.
[Serializable]
public class MaterialVariant
{
    public Material material;
    public int deviceType;
}
