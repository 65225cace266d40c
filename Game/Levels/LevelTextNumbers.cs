using System.Globalization;
using System.Text;

// The numbers of a level text, written and read without a string per number. The runtime's float
// formats first round a float to seven significant digits and then to the format's digits (so
// 1.0005f, stored as 1.00049996..., is "1.001" in three decimals); this writer does the same in
// integers, and where the scaled value lies too near a halfway point to be sure of its seventh
// digit, or the number is outside the plain range, the runtime formats it. The reader takes the
// plain decimal texts the writer makes (a sign, digits, up to three decimals) and leaves every
// other text to the runtime's parse, so both give the same value for every text.
public static class LevelTextNumbers
{
    static readonly double[] s_Powers =
        { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16 };
    static readonly long[] s_LongPowers =
    {
        1L, 10L, 100L, 1000L, 10000L, 100000L, 1000000L, 10000000L, 100000000L, 1000000000L, 10000000000L, 100000000000L,
        1000000000000L, 10000000000000L, 100000000000000L, 1000000000000000L, 10000000000000000L, 100000000000000000L,
        1000000000000000000L
    };

    // Nearer a halfway point than this, in units of the seventh digit, the runtime's digits decide.
    const double Undecided = 1e-6;

    // The magnitude's seven significant digits (1000000 to 9999999), rounded half up, and the
    // power of ten of the first; false when the runtime has to decide. Magnitudes from 1e-4 up to
    // 1e7 only.
    static bool SevenDigits(double magnitude, out long digits, out int power)
    {
        digits = 0;
        power = 6;
        while (power > -4 && magnitude < s_Powers[power + 4] * 1e-4)
            --power;
        double scaled = magnitude * s_Powers[6 - power];
        if (scaled < 1e6 && power > -4)
            scaled = magnitude * s_Powers[6 - --power];
        else if (scaled >= 1e7 && power < 6)
            scaled = magnitude * s_Powers[6 - ++power];
        if (scaled < 1e6 || scaled >= 1e7 || power < -4 || power > 6)
            return false;
        double whole = System.Math.Floor(scaled);
        double fraction = scaled - whole;
        if (System.Math.Abs(fraction - 0.5) < Undecided)
            return false;
        digits = (long)whole + (fraction > 0.5 ? 1 : 0);
        if (digits == 10000000)
        {
            digits = 1000000;
            ++power;
        }
        return true;
    }

    // As value.ToString("F3", invariant culture).
    public static void AppendFixed3(StringBuilder text, float value)
    {
        double magnitude = value < 0 ? -(double)value : value;
        if (magnitude < 4e-4)
        {
            // Seven digits of anything below this round to less than half of the third decimal.
            text.Append("0.000");
            return;
        }
        long digits;
        int power;
        if (magnitude >= 1e7 || !SevenDigits(magnitude, out digits, out power))
        {
            text.Append(value.ToString("F3", CultureInfo.InvariantCulture));
            return;
        }
        // The value in thousandths: the digits times 10^(power - 3), rounded half up.
        long thousandths;
        int shift = power - 3;
        if (shift >= 0)
            thousandths = digits * s_LongPowers[shift];
        else
        {
            long divisor = s_LongPowers[-shift];
            thousandths = digits / divisor;
            if (2 * (digits % divisor) >= divisor)
                ++thousandths;
        }
        if (thousandths == 0)
        {
            text.Append("0.000");   // no sign on a value that rounds to zero
            return;
        }
        if (value < 0)
            text.Append('-');
        AppendDigits(text, thousandths / 1000, 1);
        text.Append('.');
        AppendDigits(text, thousandths % 1000, 3);
    }

    // As value.ToString(invariant culture): seven significant digits at most, trailing zeros
    // dropped, the exponent form below 1e-4 and from 1e7 on.
    public static void AppendGeneral(StringBuilder text, float value)
    {
        double magnitude = value < 0 ? -(double)value : value;
        if (magnitude == 0)
        {
            text.Append('0');
            return;
        }
        long digits;
        int power;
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
        int whole = power + 1;
        if (count <= whole)
        {
            AppendDigits(text, digits * s_LongPowers[whole - count], whole);
            return;
        }
        long divisor = s_LongPowers[count - whole];
        AppendDigits(text, digits / divisor, whole);
        text.Append('.');
        AppendDigits(text, digits % divisor, count - whole);
    }

    // As value.ToString(invariant culture).
    public static void AppendInt(StringBuilder text, int value)
    {
        if (value < 0)
        {
            text.Append('-');
            AppendDigits(text, -(long)value, 1);
        }
        else
            AppendDigits(text, value, 1);
    }

    // The decimal digits of a value that is not negative, at least `width` of them.
    static void AppendDigits(StringBuilder text, long value, int width)
    {
        int count = 1;
        while (count < s_LongPowers.Length && value >= s_LongPowers[count])
            ++count;
        for (int i = count; i < width; ++i)
            text.Append('0');
        for (int i = count - 1; i >= 0; --i)
            text.Append((char)('0' + (int)(value / s_LongPowers[i] % 10)));
    }

    // As float.TryParse(text, NumberStyles.Float, invariant culture) of the span.
    public static bool TryParseFloat(string text, int start, int length, out float value)
    {
        int i = start, end = start + length;
        bool negative = i < end && text[i] == '-';
        if (negative)
            ++i;
        long mantissa = 0;
        int wholeDigits = 0, decimals = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9' && mantissa < 100000000)
        {
            mantissa = mantissa * 10 + (text[i++] - '0');
            ++wholeDigits;
        }
        if (i < end && text[i] == '.' && wholeDigits > 0)
        {
            ++i;
            while (i < end && text[i] >= '0' && text[i] <= '9' && decimals < 4 && mantissa < 100000000)
            {
                mantissa = mantissa * 10 + (text[i++] - '0');
                ++decimals;
            }
            if (decimals == 0)
                decimals = 4;   // "1." is left to the runtime
        }
        if (i == end && wholeDigits > 0 && decimals <= 3 && mantissa < 100000000)
        {
            // Mantissa and power of ten are exact doubles, so the quotient is the nearest double
            // to the decimal, and a double that near a decimal of at most three places rounds to
            // the float nearest the decimal. The runtime reads "-0" as +0 as well.
            double quotient = mantissa / s_Powers[decimals];
            value = (float)(negative ? -quotient : quotient);
            if (mantissa == 0)
                value = 0f;
            return true;
        }
        return InvariantText.TryParseFloat(text.Substring(start, length), out value);
    }

    // As int.TryParse(text, NumberStyles.Integer, invariant culture) of the span.
    public static bool TryParseInt(string text, int start, int length, out int value)
    {
        int i = start, end = start + length;
        bool negative = i < end && text[i] == '-';
        if (negative)
            ++i;
        int digits = 0;
        int magnitude = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9' && digits < 9)
        {
            magnitude = magnitude * 10 + (text[i++] - '0');
            ++digits;
        }
        if (i == end && digits > 0)
        {
            value = negative ? -magnitude : magnitude;
            return true;
        }
        return InvariantText.TryParseInt(text.Substring(start, length), out value);
    }
}
