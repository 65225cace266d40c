using MirelEngine;

// The absolute two-column button grid of the ad and analytics demos: the first column 5 pixels
// from the left, the second 5 pixels from the right edge, rows 10 apart, from 5 pixels down.
public static class DemoButtonGrid
{
    public const float Edge = 5;
    public const float RowGap = 10;

    public static Vector2 ButtonSize
    {
        get { return DemoScreenBase.IsLargeScreen ? new Vector2(320, 80) : new Vector2(160, 40); }
    }

    public static Rect Button(int column, int row)
    {
        Vector2 size = ButtonSize;
        float x = column == 0 ? Edge : Screen.width - size.x - Edge;
        return new Rect(x, Edge + row * (size.y + RowGap), size.x, size.y);
    }
}
