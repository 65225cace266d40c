using System;
using MirelEngine;

// Three integer axis switches (0 or 1) that keep or zero a vector's components. A serializable
// record rather than a value type, so that scenes can configure one in a script field (the
// script-field walker skips value types of the game's own).
[Serializable]
public class AxisMask3
{
    public int x;
    public int y;
    public int z;

    public AxisMask3() { }

    public AxisMask3(int x, int y, int z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    public static Vector3 Scale(Vector3 v, AxisMask3 mask) { return new Vector3(v.x * mask.x, v.y * mask.y, v.z * mask.z); }
}
