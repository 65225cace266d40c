using System;
using System.Collections;
using System.Globalization;
using MirelEngine;

// A countdown to a fixed date, or an animation of dots.
public class CountdownText : MonoBehaviour
{
    public TextMesh textMesh;
    public DateTime targetDate;
    public TimeSpan remaining = TimeSpan.FromDays(5000);
    public bool animateDots;

    public const string YearsLabel = "y ";
    public const string MonthsLabel = "m ";
    public const string DaysLabel = "d ";
    public const string HoursLabel = "h ";
    public const string MinutesLabel = "min ";
    public const string SecondsLabel = "s";
    public const string DotText = ".";
    public const string DotLimitText = "....";
    public const string DotsPrefix = "";
    public const float DotStepSeconds = 0.5f;

    // The local date and time the countdown counts from; tests put their own clock here.
    public static Func<DateTime> Now = DefaultNow;

    // A reproducible run (a fixed frame time) counts from a fixed date on the run's own clock, which
    // follows its frames: its text changes at the same frames and reads the same in every run.
    static readonly bool reproducibleRun = !string.IsNullOrEmpty(Environment.GetEnvironmentVariable("MIREL_FRAME_TIME"));
    static readonly DateTime ReproducibleRunStart = new DateTime(2026, 1, 1, 12, 0, 0);

    static DateTime DefaultNow()
    {
        if (reproducibleRun)
            return ReproducibleRunStart.AddSeconds(Time.realtimeSinceStartup);
        return DateTime.Now;
    }

    static readonly DateTime Target = new DateTime(2030, 6, 16, 0, 0, 0);

    void Start()
    {
        textMesh = (TextMesh)GetComponent(typeof(TextMesh));
        targetDate = Target;
        remaining = TimeSpan.FromDays(5000);
        if (animateDots)
            StartCoroutine("AnimateDots");
    }

    void Update()
    {
        if (animateDots)
            return;
        DateTime now = Now();
        remaining = targetDate - now;
        if (textMesh != null)
            textMesh.text = FormatRemaining(remaining, now);
    }

    public static string FormatRemaining(TimeSpan remaining)
    {
        return FormatRemaining(remaining, Now());
    }

    // Years, months and days and the time of day all come from the one span: the calendar part
    // counts from the moment the hours, minutes and seconds have run off, so at 23:00 the evening
    // before the target the text says 0 days 1 hour, not 1 day 1 hour.
    public static string FormatRemaining(TimeSpan remaining, DateTime now)
    {
        TimeSpan timeOfDay = new TimeSpan(0, remaining.Hours, remaining.Minutes, remaining.Seconds);
        int years = 0, months = 0, days = 0;
        try
        {
            CalendarDifference(now + timeOfDay, now + remaining, out years, out months, out days);
        }
        catch (ArgumentOutOfRangeException)
        {
            Debug.LogError("CountdownText: the remaining time reaches beyond the calendar");
        }
        int sign = remaining < TimeSpan.Zero ? -1 : 1;
        return Number(sign * years) + YearsLabel + Number(sign * months) + MonthsLabel + Number(sign * days) + DaysLabel
               + Number(remaining.Hours) + HoursLabel + Number(remaining.Minutes) + MinutesLabel
               + Number(remaining.Seconds) + SecondsLabel;
    }

    static string Number(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // Whole years, months and days from the earlier of the two dates to the later, counted on the
    // calendar: a month is borrowed from the earlier date's month when the day of month of the
    // later one is smaller.
    public static void CalendarDifference(DateTime a, DateTime b, out int years, out int months, out int days)
    {
        if (a < b)
        {
            DateTime later = b;
            b = a;
            a = later;
        }
        months = (a.Year - b.Year) * 12 + (a.Month - b.Month);
        if (a.Day < b.Day)
        {
            months -= 1;
            days = DateTime.DaysInMonth(b.Year, b.Month) - b.Day + a.Day;
        }
        else
            days = a.Day - b.Day;
        years = months / 12;
        months -= 12 * years;
    }

    public IEnumerator AnimateDots()
    {
        string dots = DotText;
        float t = 0;
        while (true)
        {
            t += Time.deltaTime;
            if (t > DotStepSeconds)
            {
                dots += DotText;
                t = 0;
                if (dots == DotLimitText)
                    dots = DotText;
            }
            if (textMesh != null)
                textMesh.text = DotsPrefix + dots;
            yield return null;
        }
    }
}
