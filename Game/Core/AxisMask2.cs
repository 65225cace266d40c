using MirelEngine;

// Two integer axis switches (0 or 1).
public struct AxisMask2
{
    public int x;
    public int y;

    public AxisMask2(int x, int y) { throw Unbuilt.Member("AxisMask2", "AxisMask2"); }
    public static Vector2 Scale(float a, float b, AxisMask2 mask) { throw Unbuilt.Member("AxisMask2", "Scale"); }
}
