using MirelEngine;

// Classifies the screen's width-to-height ratio as an aspect code: 43, 32, 169, 1610, 53, 1710.
public class AspectRatio : MonoBehaviour
{
    public static int GetAspectCode() { throw Unbuilt.Member("AspectRatio", "GetAspectCode"); }
    public static int GetNearestAspectCode(float ratio) { throw Unbuilt.Member("AspectRatio", "GetNearestAspectCode"); }
}
