using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using LitJson;
using NUnit.Framework;

namespace MirelGameTests
{
    // The JSON object model and mapper the cross-promotion binding reads its events with.
    [TestFixture]
    public class LitJsonTests
    {
        static readonly string[] EventShapes =
        {
            "{\"hash\":7,\"name\":\"success\",\"data\":{\"notification\":{\"type\":\"badge\",\"value\":\"3\"}}}",
            "{\"hash\":8,\"name\":\"error\",\"data\":{\"code\":-1009,\"description\":\"The network is offline.\"}}",
            "{\"hash\":9,\"name\":\"gotcontent\",\"data\":{\"placement\":\"level_end\"}}",
            "{\"hash\":10,\"name\":\"willdisplay\",\"data\":{}}",
            "{\"hash\":11,\"name\":\"dismiss\",\"data\":{\"type\":\"PHPublisherContentUnitTriggeredDismiss\"}}",
            "{\"hash\":12,\"name\":\"reward\",\"data\":{\"name\":\"Coins\",\"quantity\":5,\"receipt\":\"r-\u00e9\\\"1\"}}",
            "{\"hash\":2147483647,\"name\":\"success\",\"data\":{\"list\":[1,2.5,-300.0,true,false,null,\"x\"],\"big\":4294967296}}",
        };

        static void Keep(object value) {}

        [Test]
        public void TheEventShapesRoundTripThroughTheMapper()
        {
            foreach (string shape in EventShapes)
            {
                JsonData read = JsonMapper.ToObject(shape);
                Assert.IsTrue(read.IsObject, shape);
                Assert.AreEqual(shape, read.ToJson(), "written back the same");
                Assert.AreEqual(shape, JsonMapper.ToJson(read));
                Assert.AreEqual(shape, JsonMapper.ToObject(read.ToJson()).ToJson());
            }
            JsonData reward = JsonMapper.ToObject(EventShapes[5]);
            Assert.AreEqual("r-\u00e9\"1", (string)reward["data"]["receipt"]);
            Assert.AreEqual(5, (int)reward["data"]["quantity"]);
            Assert.AreEqual("\u00e9/\t", (string)JsonMapper.ToObject("\"\\u00e9\\/\\t\"") , "escapes read");
            Assert.AreEqual(new[] { "hash", "name", "data" }, new List<string>(reward.Keys).ToArray(), "keys in the order read");
            Assert.AreEqual(3, reward.Count);
            Assert.AreEqual("Coins", (string)reward["data"][0], "a member by index");
        }

        [Test]
        public void NumbersAreIntsThenLongsThenDoubles()
        {
            var cases = new[]
            {
                new { Text = "0", Type = JsonType.Int },
                new { Text = "-2147483648", Type = JsonType.Int },
                new { Text = "2147483647", Type = JsonType.Int },
                new { Text = "2147483648", Type = JsonType.Long },
                new { Text = "-9223372036854775808", Type = JsonType.Long },
                new { Text = "9223372036854775808", Type = JsonType.Double },
                new { Text = "5.0", Type = JsonType.Double },
                new { Text = "1e3", Type = JsonType.Double },
                new { Text = "-0.25", Type = JsonType.Double },
            };
            foreach (var test in cases)
            {
                JsonData read = JsonMapper.ToObject("[" + test.Text + "]")[0];
                Assert.AreEqual(test.Type, read.GetJsonType(), test.Text);
            }
            JsonData numbers = JsonMapper.ToObject("[5, 5.0, 4294967296]");
            Assert.AreEqual(5, (int)numbers[0]);
            Assert.AreEqual(5L, (long)numbers[0], "an int reads as a long");
            Assert.Throws<InvalidCastException>(() => { Keep((double)numbers[0]); });
            Assert.AreEqual(5.0, (double)numbers[1]);
            Assert.Throws<InvalidCastException>(() => { Keep((int)numbers[1]); });
            Assert.Throws<InvalidCastException>(() => { Keep((long)numbers[1]); });
            Assert.AreEqual(4294967296L, (long)numbers[2]);
            Assert.Throws<InvalidCastException>(() => { Keep((int)numbers[2]); }, "a long is never cut to an int");
            // Written the same in every culture, and a whole double stays a double.
            Assert.AreEqual("[5,5.0,4294967296]", numbers.ToJson());
            Assert.AreEqual("{\"d\":2.5,\"f\":0.5,\"i\":-7,\"l\":8589934592}",
                            JsonMapper.ToJson(new SortedList { { "d", 2.5 }, { "f", 0.5f }, { "i", -7 }, { "l", 8589934592L } }));
        }

        [Test]
        public void ConversionsToAnotherTypeThrowInvalidCast()
        {
            JsonData data = JsonMapper.ToObject("{\"text\":\"5\",\"int\":5,\"flag\":true,\"list\":[],\"none\":null}");
            Assert.Throws<InvalidCastException>(() => { Keep((int)data["text"]); });
            Assert.Throws<InvalidCastException>(() => { Keep((string)data["int"]); });
            Assert.Throws<InvalidCastException>(() => { Keep((bool)data["int"]); });
            Assert.Throws<InvalidCastException>(() => { Keep((string)data["flag"]); });
            Assert.Throws<InvalidCastException>(() => { Keep((string)data["list"]); });
            Assert.Throws<InvalidCastException>(() => { Keep((string)data["none"]); }, "null holds nothing");
            Assert.IsTrue((bool)data["flag"]);
            Assert.Throws<KeyNotFoundException>(() => { Keep(data["missing"]); });
            Assert.Throws<InvalidOperationException>(() => { Keep(data["text"]["inner"]); });
            Assert.Throws<ArgumentOutOfRangeException>(() => { Keep(data["list"][0]); });
            Assert.IsFalse(data["int"].ContainsKey("x"));
        }

        [Test]
        public void BuiltValuesAndDictionariesWriteAsJson()
        {
            JsonData built = new JsonData();
            built["name"] = "dismiss";
            built["hash"] = 4;
            built["data"] = new JsonData();
            built["data"]["type"] = "PHPublisherNoContentTriggeredDismiss";
            built["list"] = new JsonData();
            built["list"].Add(1);
            built["list"].Add("a\n\u0001");
            built["name"] = "reward"; // a key set again keeps its place
            Assert.AreEqual("{\"name\":\"reward\",\"hash\":4,\"data\":{\"type\":\"PHPublisherNoContentTriggeredDismiss\"},\"list\":[1,\"a\\n\\u0001\"]}",
                            built.ToJson());
            Hashtable inner = new Hashtable();
            inner["type"] = "badge";
            Hashtable outer = new Hashtable();
            outer["notification"] = inner;
            Assert.AreEqual("{\"notification\":{\"type\":\"badge\"}}", JsonMapper.ToJson(outer));
            Assert.AreEqual("[null,true,\"x\",[]]", JsonMapper.ToJson(new object[] { null, true, "x", new ArrayList() }));
            Assert.AreEqual("\"PHPublisherNoContentTriggeredDismiss\"",
                            JsonMapper.ToJson(PromoNest.DismissType.PHPublisherNoContentTriggeredDismiss));
            Assert.Throws<JsonException>(() => JsonMapper.ToJson(double.NaN));
        }

        [Test]
        public void MalformedOversizedAndTooDeepTextsThrowJsonException()
        {
            string[] bad =
            {
                "", " ", "{", "[1,]", "{\"a\":}", "{\"a\" 1}", "{a:1}", "[1 2]", "\"open", "\"\\q\"", "\"\\u12\"", "01",
                "-", "1.", "1e", "tru", "nul", "[1]x", "{\"a\":1}}", "\"a\u0001\"", "1e999", "[\"\\u00e9", "'a'",
            };
            foreach (string text in bad)
                Assert.Throws<JsonException>(() => JsonMapper.ToObject(text), "'" + text + "'");
            Assert.Throws<JsonException>(() => JsonMapper.ToObject(null));

            // 512 levels read; one more, or a hundred thousand, is refused without recursing on.
            string deepest = new string('[', JsonMapper.MaxDepth + 1) + new string(']', JsonMapper.MaxDepth + 1);
            Assert.IsTrue(JsonMapper.ToObject(deepest).IsArray);
            Assert.Throws<JsonException>(() => JsonMapper.ToObject("[" + deepest + "]"));
            Assert.Throws<JsonException>(() => JsonMapper.ToObject(new string('[', 100000)));
            var objects = new StringBuilder();
            for (int i = 0; i < 100000; ++i)
                objects.Append("{\"a\":");
            Assert.Throws<JsonException>(() => JsonMapper.ToObject(objects.ToString()));

            // The writer is bounded too, and a table holding itself is refused.
            Hashtable loop = new Hashtable();
            loop["self"] = loop;
            Assert.Throws<JsonException>(() => JsonMapper.ToJson(loop));

            string longest = "\"" + new string('a', JsonMapper.MaxTextLength - 2) + "\"";
            Assert.AreEqual(JsonMapper.MaxTextLength - 2, ((string)JsonMapper.ToObject(longest)).Length);
            Assert.Throws<JsonException>(() => JsonMapper.ToObject(longest + " "));
        }
    }
}
