using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using NUnit.Framework;

namespace MirelGameTests
{
    // The two JSON modules on the texts the plug-ins and the services exchange, their lenient
    // error behaviour, and outside text nested deeper than they recurse.
    [TestFixture]
    public class JsonModulesTests
    {
        static string Nested(string open, int depth)
        {
            var text = new StringBuilder();
            for (int i = 0; i < depth; ++i)
                text.Append(open);
            return text.ToString();
        }

        static string Closed(int depth)
        {
            return Nested("[", depth) + Nested("]", depth);
        }

        [Test]
        public void JsonTextReadsIntegersDoublesAndTheLenientCases()
        {
            var numbers = (List<object>)JsonText.Parse("[1, 2.5,-3 ]");
            Assert.AreEqual(3, numbers.Count);
            Assert.AreEqual(typeof(long), numbers[0].GetType());
            Assert.AreEqual(1L, numbers[0]);
            Assert.AreEqual(2.5, numbers[1]);
            Assert.AreEqual(-3L, numbers[2]);
            // An exponent without a point is read as an integer, which does not parse: 0.
            var exponent = (List<object>)JsonText.Parse("[1e3]");
            Assert.AreEqual(0L, exponent[0]);

            // The closing brace is taken as the member's value, then the object meets the end.
            Assert.IsNull(JsonText.Parse("{\"a\":} "));
            Assert.Throws<OverflowException>(() => JsonText.Parse("{\"a\":}"));
            Assert.Throws<OverflowException>(() => JsonText.Parse(""));
            Assert.IsNull(JsonText.Parse(null));
            Assert.AreEqual("", JsonText.Parse("\"\\q\""));
            Assert.AreEqual("a\"b/\u00e9\n", JsonText.Parse("\"a\\\"b\\/\\u00e9\\n\""));
            Assert.Throws<FormatException>(() => JsonText.Parse("\"\\uzzzz\""));
            // Four hexadecimal digits and nothing else: no sign, no "0x", nothing but a format
            // exception for those.
            foreach (string escape in new[] { "-123", "-fff", "+123", "0x1F", "0X1f", " 123", "12 3" })
                Assert.Throws<FormatException>(() => JsonText.Parse("\"\\u" + escape + "\""), escape);
            Assert.AreEqual("\uABCD\u00ff", JsonText.Parse("\"\\uABCD\\u00ff\""));

            var table = (Dictionary<string, object>)JsonText.Parse("{\"k\": [true, false, null], \"k\": {\"n\": {}}, \"s\": \"t\"}");
            Assert.AreEqual(2, table.Count);
            Assert.AreEqual("t", table["s"]);
            Assert.AreEqual(0, ((Dictionary<string, object>)((Dictionary<string, object>)table["k"])["n"]).Count);
            // A broken inner array is null; the outer one goes on.
            var outer = (List<object>)JsonText.Parse("[[1 x], 2]");
            Assert.IsNull(outer[0]);
        }

        [Test]
        public void JsonTextStrayColonsInAnArrayAreNullsAndTheReadEnds()
        {
            var colons = (List<object>)JsonText.Parse("[:, :, 1]");
            Assert.AreEqual(3, colons.Count);
            Assert.IsNull(colons[0]);
            Assert.IsNull(colons[1]);
            Assert.AreEqual(1L, colons[2]);
        }

        [Test]
        public void JsonTextWritesKeysAsTextsEscapesAndNumbersInEveryCulture()
        {
            var keyed = new Dictionary<int, object> { { 1, 2.5 } };
            Assert.AreEqual("{\"1\":2.5}", JsonText.Write(keyed));
            Assert.AreEqual("\"a\\\"b\"", JsonText.Write("a\"b"));
            Assert.AreEqual("\"\\u00e9\"", JsonText.Write("\u00e9"));
            Assert.AreEqual("\"a/b\\\\\\b\\f\\n\\r\\t\\u0001\"", JsonText.Write("a/b\\\b\f\n\r\t\u0001"));
            Assert.AreEqual("[null,true,\"c\",-7,0.1,1E+300]",
                            JsonText.Write(new List<object> { null, true, 'c', -7L, 0.1, 1e300 }));
            Assert.AreEqual("\"" + typeof(JsonModulesTests) + "\"", JsonText.Write(this));
            // What it writes it reads back.
            var back = (Dictionary<string, object>)JsonText.Parse(JsonText.Write(new Dictionary<string, object> {
                { "x", new List<object> { 1L, "\u20ac" } } }));
            Assert.AreEqual("\u20ac", ((List<object>)back["x"])[1]);
        }

        [Test]
        public void JsonTableDecodesAndRemembersWhereItFailed()
        {
            var list = (ArrayList)JsonTable.Decode("[true, null]");
            Assert.AreEqual(2, list.Count);
            Assert.AreEqual(true, list[0]);
            Assert.IsNull(list[1]);
            Assert.IsTrue(JsonTable.LastDecodeSucceeded());

            // A text cut off inside an array, an object or a string is a failure, reported where
            // the read stopped, never a success that returned null.
            var truncated = new[] {
                new { text = "[1", index = 2 }, new { text = "[tru", index = 1 }, new { text = "{\"a\":1", index = 6 },
                new { text = "{\"a\"", index = 4 }, new { text = "{\"a", index = 3 }, new { text = "\"abc", index = 4 },
                new { text = "\"\\u00", index = 3 }, new { text = "[[1], {", index = 7 },
            };
            foreach (var cut in truncated)
            {
                Assert.IsNull(JsonTable.Decode(cut.text), cut.text);
                Assert.IsFalse(JsonTable.LastDecodeSucceeded(), cut.text);
                Assert.AreEqual(cut.index, JsonTable.GetLastErrorIndex(), cut.text);
            }
            // A value of null read whole is still a success.
            Assert.IsNull(JsonTable.Decode("null"));
            Assert.IsTrue(JsonTable.LastDecodeSucceeded());

            Assert.IsNull(JsonTable.Decode("]"));
            Assert.AreEqual(0, JsonTable.GetLastErrorIndex());
            Assert.IsFalse(JsonTable.LastDecodeSucceeded());

            var table = (Hashtable)JsonTable.Decode("{\"a\":2}");
            Assert.AreEqual(typeof(double), table["a"].GetType());
            Assert.AreEqual(2.0, table["a"]);
            Assert.Throws<FormatException>(() => JsonTable.Decode("[1-2]"));
            // A number no double holds is refused the same way, and the last error stays where it was.
            JsonTable.Decode("]");
            foreach (string huge in new[] { "1e400", "[-1e309]", "{\"a\": 1e303000000000}" })
            {
                Assert.Throws<FormatException>(() => JsonTable.Decode(huge), huge);
                Assert.AreEqual(0, JsonTable.GetLastErrorIndex(), huge);
            }
            Assert.AreEqual(1e308, (double)JsonTable.Decode("1e308"));

            Assert.AreEqual("&#x00e9;", JsonTable.Decode("\"\\u00e9\""));
            Assert.IsNull(JsonTable.Decode("\"\\u00"));
            Assert.AreEqual("x", JsonTable.Decode(" \"x\"").ToString());

            JsonTable.Decode("[1, ]");
            Assert.AreEqual("", JsonTable.GetLastErrorSnippet());
            // A failure at 3 of ten characters: from 0 (3 - 5, not below 0) to 9 (3 + 15, not past the end).
            Assert.IsNull(JsonTable.Decode("[1,}567890".Substring(0, 10)));
            Assert.AreEqual(3, JsonTable.GetLastErrorIndex());
            Assert.AreEqual("[1,}567890", JsonTable.GetLastErrorSnippet());
            Assert.IsNull(JsonTable.Decode(null));
            Assert.AreEqual(3, JsonTable.GetLastErrorIndex());
        }

        [Test]
        public void JsonTableEncodesWhatItCanAndNullForTheRest()
        {
            Assert.AreEqual("[1, \"x\", true, null, [2.5]]", JsonTable.Encode(new object[] { 1, "x", true, null, new ArrayList { 2.5f } }));
            var strings = new Dictionary<string, string> { { "k", "v\u00e9" } };
            Assert.AreEqual("{\"k\":\"v\\u00e9\"}", strings.ToJson());
            var table = new Hashtable { { "inner", new Hashtable { { 3, 'c' } } } };
            Assert.AreEqual("{\"inner\":{\"3\":\"c\"}}", table.ToJson());
            Assert.IsNull(JsonTable.Encode(new Hashtable { { "o", new JsonModulesTests() } }));
            Assert.IsNull(JsonTable.Encode(new ArrayList { IntPtr.Zero }));
            Assert.IsNull(JsonTable.Encode(new List<int> { 1 }));
            Assert.AreEqual("0.1", JsonTable.Encode(0.1));

            Assert.AreEqual(2, "[1, 2]".ToArrayList().Count);
            Assert.IsNull("{}".ToArrayList());
            Assert.AreEqual(0, "{}".ToHashtable().Count);
            Assert.IsNull("[]".ToHashtable());
        }

        [Test]
        public void NestingPastTheLimitIsRefusedWithoutRecursingFurther()
        {
            // 512 levels read; one more is refused; a hostile 100,000 neither overflows the stack.
            Assert.IsNotNull(JsonText.Parse(Closed(JsonText.MaxDepth)));
            Assert.IsNull(JsonText.Parse(Closed(JsonText.MaxDepth + 1)));
            Assert.IsNull(JsonText.Parse(Nested("[", 100000)));
            Assert.IsNull(JsonText.Parse(Nested("{\"a\":", 100000)));

            Assert.IsNotNull(JsonTable.Decode(Closed(JsonTable.MaxDepth)));
            Assert.IsTrue(JsonTable.LastDecodeSucceeded());
            foreach (string hostile in new[] { Closed(JsonTable.MaxDepth + 1), Nested("[", 100000), Nested("{\"a\":", 100000) })
            {
                Assert.IsNull(JsonTable.Decode(hostile));
                Assert.IsFalse(JsonTable.LastDecodeSucceeded());
            }

            var deep = new ArrayList();
            ArrayList at = deep;
            for (int i = 0; i < 100000; ++i)
            {
                var inner = new ArrayList();
                at.Add(inner);
                at = inner;
            }
            Assert.IsNull(JsonTable.Encode(deep));
            var self = new Hashtable();
            self["me"] = self;
            Assert.IsNull(JsonTable.Encode(self));
        }

        // Cases in the manner of the public JSON conformance suite: y_ texts every JSON reader must
        // take, n_ texts it must refuse. Where a module keeps its lenient answer, the row says what
        // it gives instead (a deviation, not a fault).
        static readonly object[][] ConformanceCases = {
            // name, text, JsonText gives a value, JsonTable succeeds with a value
            new object[] { "y_array_empty", "[]", true, true },
            new object[] { "y_array_nested", "[[[]]]", true, true },
            new object[] { "y_object_basic", "{\"asd\":\"sdf\"}", true, true },
            new object[] { "y_object_empty_key", "{\"\":0}", true, true },
            new object[] { "y_number_negative_zero", "[-0]", true, true },
            new object[] { "y_number_real_exponent", "[1.5e3]", true, true },
            new object[] { "y_string_unicode_escape", "[\"\\u0061\"]", true, true },
            new object[] { "y_structure_whitespace", " [1] ", true, true },
            new object[] { "y_literals", "[true,false,null]", true, true },
            new object[] { "y_string_escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", true, true },
            new object[] { "n_array_unclosed", "[1 ", false, false },
            new object[] { "n_object_missing_colon", "{\"a\" 1} ", false, false },
            new object[] { "n_object_unquoted_key", "{a:1} ", false, false },
            new object[] { "n_incomplete_true", "[tru] ", false, false },
            new object[] { "n_structure_lone_close", "] ", false, false },
            // Deviations: both readers take a trailing comma, doubled commas and text after the value.
            new object[] { "n_array_trailing_comma (taken)", "[1,]", true, true },
            new object[] { "n_array_double_comma (taken)", "[1,,2]", true, true },
            new object[] { "n_structure_trailing_text (taken)", "[1]x", true, true },
            // Deviation: JsonText reads any word of number characters, "[-]" gives 0.
            new object[] { "n_number_minus_alone (JsonText 0)", "[- ]", true, false },
        };

        [Test]
        public void ConformanceCasesAndTheRecordedDeviations()
        {
            foreach (object[] row in ConformanceCases)
            {
                string name = (string)row[0], text = (string)row[1];
                object read = null;
                try { read = JsonText.Parse(text); } catch (FormatException) {} catch (OverflowException) {}
                Assert.AreEqual((bool)row[2], read != null, "JsonText " + name);
                object decoded = null;
                try { decoded = JsonTable.Decode(text); } catch (FormatException) {}
                Assert.AreEqual((bool)row[3], decoded != null && JsonTable.LastDecodeSucceeded(), "JsonTable " + name);
            }
        }
    }
}
