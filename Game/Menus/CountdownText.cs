using System;
using System.Collections;
using MirelEngine;

// A countdown to a fixed date, or an animation of dots.
public class CountdownText : MonoBehaviour
{
    public TextMesh textMesh;
    public DateTime targetDate;
    public TimeSpan remaining = TimeSpan.FromDays(5000);
    public bool animateDots;

    public static string FormatRemaining(TimeSpan remaining) { throw Unbuilt.Member("CountdownText", "FormatRemaining"); }
    public static void CalendarDifference(DateTime a, DateTime b, out int years, out int months, out int days) { throw Unbuilt.Member("CountdownText", "CalendarDifference"); }
    public IEnumerator AnimateDots() { throw Unbuilt.Member("CountdownText", "AnimateDots"); }
}
