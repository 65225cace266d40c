using System.Globalization;

// The numbers of a level text, written and read without a string per number. The runtime's float
// formats first round a float to seven significant digits and then to the format's digits (so
// 1.0005f, stored as 1.00049996..., is "1.001" in three decimals); this writer does the same in
// integers, and where the scaled value lies too near a halfway point to be sure of its seventh
// digit, or the number is outside the plain range, the runtime formats it. The reader takes the
// plain decimal texts the writer makes (a sign, digits, up to three decimals) and leaves every
// other text to the runtime's parse, so both give the same value for every text.
public static class LevelTextNumbers
{
    static readonly double[] s_Powers = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10 };
    static readonly int[] s_IntPowers = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };
    // 10^p for p = -4 to 6, at index p + 4 (the negative ones as near as a double comes).
    static readonly double[] s_Decades = { 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6 };

    // Nearer a halfway point than this, in units of the seventh digit, the runtime's digits decide.
    const double Undecided = 1e-6;

    // The magnitude's seven significant digits (1000000 to 9999999), rounded half up, and the
    // power of ten of the first; false when the runtime has to decide. Magnitudes from 1e-4 up to
    // 1e7 only.
    static bool SevenDigits(double magnitude, out int digits, out int power)
    {
        digits = 0;
        power = 6;
        while (power > -4 && magnitude < s_Decades[power + 4])
            --power;
        // One product of exact doubles, so the scaled value is within half a unit of its last
        // place; the decade above is corrected where the estimate was a place off.
        double scaled = magnitude * s_Powers[6 - power];
        if (scaled < 1e6 && power > -4)
            scaled = magnitude * s_Powers[6 - --power];
        else if (scaled >= 1e7 && power < 6)
            scaled = magnitude * s_Powers[6 - ++power];
        if (scaled < 1e6 || scaled >= 1e7)
            return false;
        int whole = (int)scaled;
        double fraction = scaled - whole;
        if (System.Math.Abs(fraction - 0.5) < Undecided)
            return false;
        digits = fraction > 0.5 ? whole + 1 : whole;
        if (digits == 10000000)
        {
            digits = 1000000;
            ++power;
        }
        return true;
    }

    // As value.ToString("F3", invariant culture).
    public static void AppendFixed3(LevelTextWriter text, float value)
    {
        double magnitude = value < 0 ? -(double)value : value;
        if (magnitude < 4e-4)
        {
            // Seven digits of anything below this round to less than half of the third decimal.
            text.Append("0.000");
            return;
        }
        int digits, power;
        if (magnitude >= 1e7 || !SevenDigits(magnitude, out digits, out power) || power > 6)
        {
            text.Append(value.ToString("F3", CultureInfo.InvariantCulture));
            return;
        }
        // The value is digits * 10^(power - 6): its whole part and its thousandths, the latter
        // rounded half up where the digits reach past them.
        int whole, thousandths;
        if (power >= 3)
        {
            int divisor = s_IntPowers[6 - power];
            whole = digits / divisor;
            thousandths = (digits - whole * divisor) * s_IntPowers[power - 3];
        }
        else
        {
            int divisor = s_IntPowers[3 - power];
            int rounded = digits / divisor;
            if (2 * (digits - rounded * divisor) >= divisor)
                ++rounded;
            whole = rounded / 1000;
            thousandths = rounded - whole * 1000;
        }
        if (whole == 0 && thousandths == 0)
        {
            text.Append("0.000");   // no sign on a value that rounds to zero
            return;
        }
        if (value < 0)
            text.Append('-');
        AppendDigits(text, whole, 1);
        text.Append('.');
        AppendDigits(text, thousandths, 3);
    }

    // As value.ToString(invariant culture): seven significant digits at most, trailing zeros
    // dropped, the exponent form below 1e-4 and from 1e7 on.
    public static void AppendGeneral(LevelTextWriter text, float value)
    {
        double magnitude = value < 0 ? -(double)value : value;
        if (magnitude == 0)
        {
            text.Append('0');
            return;
        }
        int digits, power;
        if (magnitude < 1e-4 || magnitude >= 1e7 || !SevenDigits(magnitude, out digits, out power) || power < -4 || power > 6)
        {
            text.Append(value.ToString(CultureInfo.InvariantCulture));
            return;
        }
        int count = 7;
        while (digits % 10 == 0)
        {
            digits /= 10;
            --count;
        }
        if (value < 0)
            text.Append('-');
        if (power < 0)
        {
            text.Append("0.");
            for (int zero = -1; zero > power; --zero)
                text.Append('0');
            AppendDigits(text, digits, count);
            return;
        }
        int wholeCount = power + 1;
        if (count <= wholeCount)
        {
            AppendDigits(text, digits * s_IntPowers[wholeCount - count], wholeCount);
            return;
        }
        int divisor = s_IntPowers[count - wholeCount];
        int whole = digits / divisor;
        AppendDigits(text, whole, wholeCount);
        text.Append('.');
        AppendDigits(text, digits - whole * divisor, count - wholeCount);
    }

    // As value.ToString(invariant culture).
    public static void AppendInt(LevelTextWriter text, int value)
    {
        if (value == int.MinValue)
        {
            text.Append("-2147483648");
            return;
        }
        if (value < 0)
        {
            text.Append('-');
            value = -value;
        }
        AppendDigits(text, value, 1);
    }

    // The decimal digits of a value that is not negative, at least `width` of them.
    static void AppendDigits(LevelTextWriter text, int value, int width)
    {
        int count = 1;
        while (count < s_IntPowers.Length && value >= s_IntPowers[count])
            ++count;
        for (int i = count; i < width; ++i)
            text.Append('0');
        for (int i = count - 1; i > 0; --i)
        {
            int digit = value / s_IntPowers[i];
            text.Append((char)('0' + digit));
            value -= digit * s_IntPowers[i];
        }
        text.Append((char)('0' + value));
    }

    // As float.TryParse(text, NumberStyles.Float, invariant culture) of the span.
    public static bool TryParseFloat(string text, int start, int length, out float value)
    {
        int end = start + length;
        if (ParsePlain(text, start, end, out value) == end)
            return true;
        return InvariantText.TryParseFloat(text.Substring(start, length), out value);
    }

    // The next of a vector's comma-separated parts: `at` is where the part starts, and moves past
    // the comma after it, or to `end` for the last part, which holds no comma. As the part's text
    // read by float.TryParse(NumberStyles.Float, invariant culture); false without the comma a
    // part before the last needs, or with one in the last.
    public static bool TryParseVectorPart(string text, ref int at, int end, bool last, out float value)
    {
        int stop = ParsePlain(text, at, end, out value);
        if (stop >= 0 && (last ? stop == end : stop < end && text[stop] == ','))
        {
            at = last ? end : stop + 1;
            return true;
        }
        int partEnd = last ? end : text.IndexOf(',', at, end - at);
        if (partEnd < 0 || (last && text.IndexOf(',', at, end - at) >= 0))
        {
            value = 0f;
            return false;
        }
        bool read = InvariantText.TryParseFloat(text.Substring(at, partEnd - at), out value);
        at = last ? end : partEnd + 1;
        return read;
    }

    // The plain form at `start`: an optional '-', one to eight digits in all, at most three of
    // them after a '.'. The index of the first character after it, the value set; -1 when the
    // text there is not in that form.
    static int ParsePlain(string text, int start, int end, out float value)
    {
        int i = start;
        bool negative = i < end && text[i] == '-';
        if (negative)
            ++i;
        int wholeStart = i, mantissa = 0;
        while (i < end)
        {
            int digit = text[i] - '0';
            if ((uint)digit > 9)
                break;
            mantissa = mantissa * 10 + digit;   // wraps only past the eight digits refused below
            ++i;
        }
        int digits = i - wholeStart, decimals = 0;
        if (i < end && text[i] == '.' && digits > 0)
        {
            int fractionStart = ++i;
            while (i < end)
            {
                int digit = text[i] - '0';
                if ((uint)digit > 9)
                    break;
                mantissa = mantissa * 10 + digit;
                ++i;
            }
            decimals = i - fractionStart;
            if (decimals == 0)
                digits = 0;   // "1." is left to the runtime
            digits += decimals;
        }
        if (digits == 0 || digits > 8 || decimals > 3)
        {
            value = 0f;
            return -1;
        }
        // Mantissa and power of ten are exact doubles, so the quotient is the nearest double to
        // the decimal, and a double that near a decimal of at most three places rounds to the
        // float nearest the decimal. The runtime reads "-0" as +0 as well.
        if (mantissa == 0)
            value = 0f;
        else
        {
            double quotient = decimals > 0 ? mantissa / s_Powers[decimals] : mantissa;
            value = (float)(negative ? -quotient : quotient);
        }
        return i;
    }

    // As int.TryParse(text, NumberStyles.Integer, invariant culture) of the span.
    public static bool TryParseInt(string text, int start, int length, out int value)
    {
        // The plain form: an optional '-' and one to nine digits.
        if (length > 0 && length <= 10)
        {
            int i = start, end = start + length;
            bool negative = text[i] == '-';
            if (negative)
                ++i;
            int magnitude = 0, digits = 0;
            for (; i < end; ++i)
            {
                int digit = text[i] - '0';
                if ((uint)digit > 9)
                    break;
                magnitude = magnitude * 10 + digit;
                ++digits;
            }
            if (i == end && digits > 0 && digits <= 9)
            {
                value = negative ? -magnitude : magnitude;
                return true;
            }
        }
        return InvariantText.TryParseInt(text.Substring(start, length), out value);
    }
}
