using System;
using System.Globalization;

// Parses, formats, case changes and comparisons of the game's own texts (level XML, preference
// values, names), all in the invariant culture or by ordinal: the player's culture must not turn
// "1.5" into 15 (de-DE) or "TITLE" into "tıtle" (tr-TR) in a stored text or a lookup.
public static class InvariantText
{
    public static bool TryParseFloat(string text, out float value)
    {
        if (text != null && text.Length > kLongNumberText)
            text = ShortenLongNumber(text);
        return float.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }

    // Texts longer than this are rewritten before the runtime reads them. The runtime's reader
    // refuses a number whose digits or exponent run long even when its value is an ordinary one
    // ("1" and 100,000 zeros with "e-100000" is 1); no float needs more than a hundred or so
    // significant digits to round right, so a long number is read as the short one of the same
    // value.
    const int kLongNumberText = 64;
    const int kSignificantDigits = 120;

    // The same number as "[-]0.<digits>e<exponent>": leading and trailing zeros dropped, at most
    // kSignificantDigits digits kept and a final 1 standing for any non-zero digits dropped after
    // them (so the short text is never below a value just past a halfway), the exponent held within
    // what a float can reach either way. A text of another form is returned unchanged, for the
    // runtime to refuse or read as it does.
    static string ShortenLongNumber(string text)
    {
        int at = 0, end = text.Length;
        while (at < end && IsFloatWhite(text[at]))
            ++at;
        while (end > at && IsFloatWhite(text[end - 1]))
            --end;
        bool negative = false;
        if (at < end && (text[at] == '+' || text[at] == '-'))
            negative = text[at++] == '-';
        var digits = new System.Text.StringBuilder(kSignificantDigits + 1);
        bool dropped = false, pointSeen = false, anyDigit = false;
        long pointExponent = 0;   // where the point sits relative to the first significant digit
        for (; at < end; ++at)
        {
            char c = text[at];
            if (c == '.' && !pointSeen)
            {
                pointSeen = true;
                continue;
            }
            if (c < '0' || c > '9')
                break;
            anyDigit = true;
            if (digits.Length == 0 && c == '0')
            {
                if (pointSeen)
                    --pointExponent;
                continue;
            }
            if (!pointSeen)
                ++pointExponent;
            if (digits.Length < kSignificantDigits)
                digits.Append(c);
            else if (c != '0')
                dropped = true;
        }
        if (!anyDigit)
            return text;
        long exponent = 0;
        if (at < end && (text[at] == 'e' || text[at] == 'E'))
        {
            ++at;
            bool negativeExponent = false;
            if (at < end && (text[at] == '+' || text[at] == '-'))
                negativeExponent = text[at++] == '-';
            int exponentStart = at;
            for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at)
                if (exponent < 1000000000L)
                    exponent = exponent * 10 + (text[at] - '0');
            if (at == exponentStart)
                return text;
            if (negativeExponent)
                exponent = -exponent;
        }
        if (at != end)
            return text;
        if (digits.Length == 0)
            return negative ? "-0" : "0";
        if (dropped)
            digits.Append('1');
        // 0.d × 10^e: above 10^39 no float is that large (the runtime refuses it), below 10^-47
        // every value rounds to zero; clamping keeps the exponent short either way.
        long scale = Math.Max(-60L, Math.Min(60L, pointExponent + exponent));
        return (negative ? "-0." : "0.") + digits.ToString() + "e" + scale.ToString(CultureInfo.InvariantCulture);
    }

    // The white space NumberStyles.Float allows around a number.
    static bool IsFloatWhite(char c)
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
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
