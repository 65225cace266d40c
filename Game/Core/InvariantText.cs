using System;
using System.Globalization;

// Parses, formats, case changes and comparisons of the game's own texts (level XML, preference
// values, names), all in the invariant culture or by ordinal: the player's culture must not turn
// "1.5" into 15 (de-DE) or "TITLE" into "tıtle" (tr-TR) in a stored text or a lookup.
public static class InvariantText
{
    public static bool TryParseFloat(string text, out float value)
    {
        return float.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }

    public static bool TryParseInt(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value);
    }

    // The value, or the fallback when the text is no number.
    public static float ParseFloat(string text, float fallback)
    {
        float value;
        return TryParseFloat(text, out value) ? value : fallback;
    }

    public static int ParseInt(string text, int fallback)
    {
        int value;
        return TryParseInt(text, out value) ? value : fallback;
    }

    // "R" keeps every bit of the float, so a formatted value parses back to itself.
    public static string Format(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    public static string Format(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    public static string ToLower(string text)
    {
        return text.ToLowerInvariant();
    }

    public static string ToUpper(string text)
    {
        return text.ToUpperInvariant();
    }

    public static bool SameIgnoringCase(string a, string b)
    {
        return string.Equals(a, b, StringComparison.OrdinalIgnoreCase);
    }

    public static bool StartsWith(string text, string prefix)
    {
        return text.StartsWith(prefix, StringComparison.Ordinal);
    }
}
