using MirelEngine;

// Classifies the screen's width-to-height ratio as an aspect code: 43, 32, 169, 1610, 53, 1710.
public class AspectRatio : MonoBehaviour
{
    // The ratios the nearest-entry step knows; ties keep the earlier entry.
    static readonly float[] s_Nearest = { 4f / 3f, 3f / 2f, 16f / 9f, 16f / 10f };

    // Tested in this order; 5/3 before 17/10, so their overlapping windows give 53.
    static readonly float[] s_Windows = { 4f / 3f, 3f / 2f, 16f / 9f, 16f / 10f, 5f / 3f, 17f / 10f };
    static readonly int[] s_WindowCodes = { 43, 32, 169, 1610, 53, 1710 };

    public static int GetAspectCode()
    {
        float ratio = (float)((double)(float)Screen.width / (double)(float)Screen.height);
        for (int i = 0; i < s_Windows.Length; ++i)
            if (Mathf.Abs(ratio - s_Windows[i]) < 0.03f)
                return s_WindowCodes[i];
        return GetNearestAspectCode(ratio);
    }

    public static int GetNearestAspectCode(float ratio)
    {
        float best = float.MaxValue;
        float nearest = -float.MaxValue;
        foreach (float entry in s_Nearest)
        {
            float distance = Mathf.Abs(ratio - entry);
            if (distance < best)
            {
                best = distance;
                nearest = entry;
            }
        }
        if (nearest == 4f / 3f)
            return 43;
        if (nearest == 3f / 2f)
            return 32;
        if (nearest == 16f / 9f)
            return 169;
        if (nearest == 16f / 10f)
            return 1610;
        Debug.Log("AspectRatio: no aspect near ratio " + InvariantText.Format(ratio) + ", taking 4:3");
        return 43;
    }
}
