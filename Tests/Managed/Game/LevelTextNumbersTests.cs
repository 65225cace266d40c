using System;
using System.Globalization;
using System.Text;
using NUnit.Framework;

namespace MirelGameTests
{
    // The level texts' numbers are written and read without the runtime's formats, yet must be
    // exactly what those give under the invariant culture: a text written now is byte for byte the
    // text written before, and every text reads as before. The runtime is the measure here, at the
    // turns of its two roundings (seven digits, then the format's) and across the floats.
    [TestFixture]
    public class LevelTextNumbersTests
    {
        static readonly CultureInfo Invariant = CultureInfo.InvariantCulture;

        static float FromBits(uint bits) { return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0); }
        static int Bits(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0); }
        static string R(float value) { return value.ToString("R", Invariant); }

        static readonly LevelTextWriter s_Writer = new LevelTextWriter(16);

        static string Fixed3(float value)
        {
            s_Writer.Clear(64);
            LevelTextNumbers.AppendFixed3(s_Writer, value);
            return s_Writer.ToString();
        }

        static string General(float value)
        {
            s_Writer.Clear(64);
            LevelTextNumbers.AppendGeneral(s_Writer, value);
            return s_Writer.ToString();
        }

        static int s_Mismatches;
        static readonly StringBuilder s_Report = new StringBuilder();

        static void Expect(string expected, string actual, string format, float value)
        {
            if (expected == actual)
                return;
            if (++s_Mismatches <= 10)
                s_Report.Append(format).Append(" of ").Append(R(value)).Append(": '").Append(actual).Append("', the runtime '")
                        .Append(expected).Append("'\n");
        }

        static void CheckFormats(float value)
        {
            Expect(value.ToString("F3", Invariant), Fixed3(value), "F3", value);
            Expect(value.ToString(Invariant), General(value), "general", value);
        }

        // Where the seven-digit rounding carries into the format's digit, where it turns a power
        // of ten over, where a value rounds to zero (and loses its sign), the ends of the plain
        // range and values outside it.
        static readonly float[] s_Edges =
        {
            0f, -0f, 1.0005f, 0.0005f, 0.0015f, 0.0025f, 1.0015f, 2.0005f, 0.00049999995f, 0.0004999f, 0.0004f, 0.00039999f,
            0.001f, 0.0001f, 0.000099999f, 1e-5f, 1.23e-5f, 12345.6789f, 99999.99f, 999999.94f, 999999.5f, 9999999f,
            8388607.5f, 8388609f, 1e7f, 16777216f, 123456789f, 1f / 3f, 2f / 3f, 2.5f, 0.125f, 0.9999995f, 0.99999994f,
            9.999999f, 9.9999995f, 99.99995f, 1234567.5f, 1234568.5f, 12345675f, float.Epsilon, float.MaxValue, 3.4e38f,
            1.17549435e-38f, 40.125f, 1.23456f, 250.125f, 0.1f, 0.2f, 0.3f, 1e-3f, 5e-4f,
        };

        [Test]
        public void FormatsAreTheRuntimesAtTheEdgesAndAcrossTheFloats()
        {
            s_Mismatches = 0;
            s_Report.Length = 0;
            foreach (float edge in s_Edges)
            {
                CheckFormats(edge);
                CheckFormats(-edge);
            }
            // Bit patterns spread over every finite float, both signs.
            for (ulong bits = 5; bits < 0x7F800000; bits += 4099)
            {
                CheckFormats(FromBits((uint)bits));
                CheckFormats(FromBits((uint)bits | 0x80000000u));
            }
            // Every float of the ranges a level's positions, angles and lengths fill most, densely.
            foreach (float low in new[] { 0.25f, 100f, 1000f })
            {
                uint first = (uint)Bits(low);
                for (uint bits = first; bits < first + 300000; bits += 3)
                    CheckFormats(FromBits(bits));
            }
            Assert.AreEqual(0, s_Mismatches, s_Report.ToString());
        }

        [Test]
        public void IntegersAreWrittenAsTheRuntimeWritesThem()
        {
            int[] values = { 0, 1, -1, 9, 10, 99, 100, 120, -45, 999999999, 1000000000, int.MaxValue, int.MinValue, int.MinValue + 1 };
            foreach (int value in values)
            {
                LevelTextWriter text = new LevelTextWriter(4);
                text.Append('x');
                LevelTextNumbers.AppendInt(text, value);
                Assert.AreEqual("x" + value.ToString(Invariant), text.ToString());
            }
        }

        static void CheckFloatParse(string text)
        {
            // Inside a longer text, so that the span's ends count.
            string around = "<\"" + text + "\">";
            float expected, actual;
            bool expectedRead = float.TryParse(text, NumberStyles.Float, Invariant, out expected);
            bool read = LevelTextNumbers.TryParseFloat(around, 2, text.Length, out actual);
            Assert.AreEqual(expectedRead, read, "'" + text + "' is read");
            if (read)
                Assert.AreEqual(Bits(expected), Bits(actual), "'" + text + "' reads " + R(expected) + ", not " + R(actual));
        }

        [Test]
        public void ParsesReadEveryTextAsTheRuntimeReadsIt()
        {
            string[] texts =
            {
                "0", "-0", "0.000", "-0.000", "1.5", "-1.5", "12345.678", "99999.999", "9999999.999", "99999999", "100000000",
                "123456789", "1.2345", "0.0001", "00000001.250", "007", "1.", ".5", "-.5", "+1", " 1.5", "1.5 ", "\t2", "1e3", "1E-3",
                "3.333333E-05", "1.234568E+08", "-", "", ".", "--1", "1,5", "1.2.3", "0x10", "NaN", "Infinity", "-Infinity",
                "1e39", "-1e39", "3.4028235e38", "3.4028236e38", "1e-50", "\u0661", "1\u00a0", "\uff11", "12a", "a12",
                "0.3333333", "340282300000000000000000000000000000000.000",
            };
            foreach (string text in texts)
                CheckFloatParse(text);
            // What the writer writes reads as the runtime reads it: the fixed texts of a sweep of
            // values and the general texts of the lengths.
            for (ulong bits = 11; bits < 0x7F800000; bits += 65537)
            {
                float value = FromBits((uint)bits);
                CheckFloatParse(Fixed3(value));
                CheckFloatParse(Fixed3(-value));
                CheckFloatParse(General(value));
            }
            for (int thousandths = -200000; thousandths <= 200000; thousandths += 7)
                CheckFloatParse(Fixed3(thousandths / 1000f));
        }

        // A number of any length of digits and exponent reads as the value it writes, where the
        // runtime itself gives up on long forms: each long text is checked against the runtime's
        // reading of a short text of the same value.
        [Test]
        public void LongMantissasAndExponentsReadAsTheNumberTheyAre()
        {
            string zeros = new string('0', 100000);
            string[,] sameValue =
            {
                { "1" + zeros + "e-100000", "1" },
                { "-1" + zeros + "e-100001", "-0.1" },
                { "0." + zeros + "15e100001", "1.5" },
                { " \t1" + zeros + "E-99999 ", "10" },
                { "+2.5" + zeros + "e0", "2.5" },
                { "16777217" + zeros + "e-100000", "16777217" },   // a halfway case rounds to even
                { "1677721700000001" + zeros + "e-100008", "16777217.00000001" },
                { "1" + zeros + "e-100050", "1e-50" },             // below the smallest float: zero
                { "." + zeros + "e5", "0" },
                { "1" + zeros + "e-" + new string('9', 200), "0" },
                { "3.4028235" + zeros + "e38", "3.4028235e38" },
            };
            for (int i = 0; i < sameValue.GetLength(0); ++i)
            {
                float expected, read;
                Assert.IsTrue(float.TryParse(sameValue[i, 1], NumberStyles.Float, Invariant, out expected), sameValue[i, 1]);
                Assert.IsTrue(LevelTextNumbers.TryParseFloat(sameValue[i, 0], 0, sameValue[i, 0].Length, out read), sameValue[i, 1]);
                Assert.AreEqual(Bits(expected), Bits(read), sameValue[i, 1]);
            }
            // Too large for a float, or not a number at all, however long.
            string[] refused =
            {
                "1" + zeros, "1" + zeros + "e+" + new string('9', 200), "1" + zeros + "x", "1" + zeros + "e", "1" + zeros + "e+",
                "1" + zeros + ".5.5", "--1" + zeros, new string(' ', 100000),
            };
            foreach (string text in refused)
            {
                float read;
                Assert.IsFalse(LevelTextNumbers.TryParseFloat(text, 0, text.Length, out read), text.Substring(0, 8));
            }

            // Through the level reader, as a tile's Length.
            LevelInfo level = new LevelInfo();
            level.levelText = "<Level Name=\"long\"><Tiles><Tile Type=\"t\" Pos=\"0,0,0\" Length=\"1" + zeros +
                              "e-100000\"/></Tiles></Level>";
            Assert.IsTrue(LevelBuilder.ParseLevelXml(level));
            Assert.AreEqual(1, level.groundTiles.Count);
            Assert.AreEqual(1f, level.groundTiles[0].length);
        }

        [Test]
        public void IntegerParsesReadEveryTextAsTheRuntimeReadsIt()
        {
            string[] texts =
            {
                "0", "-0", "7", "-45", "120", "999999999", "1000000000", "2147483647", "-2147483648", "2147483648", "-2147483649",
                "99999999999", "+5", " 5", "5 ", "1.0", "1e3", "", "-", "12a", "0x1", "\u0661", "00000000012",
            };
            foreach (string text in texts)
            {
                string around = "=\"" + text + "\"";
                int expected, actual;
                bool expectedRead = int.TryParse(text, NumberStyles.Integer, Invariant, out expected);
                bool read = LevelTextNumbers.TryParseInt(around, 2, text.Length, out actual);
                Assert.AreEqual(expectedRead, read, "'" + text + "' is read");
                Assert.AreEqual(expectedRead ? expected : 0, read ? actual : 0, "'" + text + "'");
            }
        }
    }
}
