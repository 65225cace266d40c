using System;
using MirelEngine;

// A local position for one device type.
[Serializable]
public class PositionVariant
{
    public int deviceType;
    public Vector3 localPosition;
}
