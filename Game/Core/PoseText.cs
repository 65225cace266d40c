using MirelEngine;

// Positions and rotations as log text that keeps every bit of each float ("R"), so that two runs'
// lines agree exactly only when their values do.
public static class PoseText
{
    public static string Of(Vector3 value)
    {
        return "(" + InvariantText.Format(value.x) + ", " + InvariantText.Format(value.y) + ", " + InvariantText.Format(value.z) + ")";
    }

    public static string Of(Quaternion value)
    {
        return "(" + InvariantText.Format(value.x) + ", " + InvariantText.Format(value.y) + ", " + InvariantText.Format(value.z) + ", " +
               InvariantText.Format(value.w) + ")";
    }
}
