using MirelEngine;

// Two integer axis switches (0 or 1).
public struct AxisMask2
{
    public int x;
    public int y;

    public AxisMask2(int x, int y)
    {
        this.x = x;
        this.y = y;
    }

    public static Vector2 Scale(float a, float b, AxisMask2 mask) { return new Vector2(a * mask.x, b * mask.y); }
}
