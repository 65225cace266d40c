using MirelEngine;

// Three integer axis switches (0 or 1) that keep or zero a vector's components.
public struct AxisMask3
{
    public int x;
    public int y;
    public int z;

    public AxisMask3(int x, int y, int z) { throw Unbuilt.Member("AxisMask3", "AxisMask3"); }
    public static Vector3 Scale(Vector3 v, AxisMask3 mask) { throw Unbuilt.Member("AxisMask3", "Scale"); }
}
