using System;
using System.Globalization;

namespace MirelEngine
{
    // Composite formatting for the engine API's ToString members. The invariant culture keeps the
    // decimal point a point whatever the user's locale, so printed values read back the same.
    internal sealed class MirelString
    {
        public static string Format(string format, params object[] args)
        {
            return string.Format(CultureInfo.InvariantCulture, format, args);
        }
    }
}
