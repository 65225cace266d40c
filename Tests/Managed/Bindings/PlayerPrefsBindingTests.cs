using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Preferences through the engine's store: texts round-trip, missing keys and other kinds give
    // the defaults.
    [TestFixture]
    public class PlayerPrefsBindingTests
    {
        [Test]
        public void StringsRoundTripAndMissingKeysGiveTheDefault()
        {
            PlayerPrefs.SetString("bindings.name", "grüße");
            Assert.AreEqual("grüße", PlayerPrefs.GetString("bindings.name"));
            Assert.AreEqual("", PlayerPrefs.GetString("bindings.missing"));
            Assert.AreEqual("fallback", PlayerPrefs.GetString("bindings.missing", "fallback"));
            Assert.AreEqual(7, PlayerPrefs.GetInt("bindings.missing", 7));
            Assert.AreEqual(0, PlayerPrefs.GetInt("bindings.missing"));
            Assert.AreEqual(-3, PlayerPrefs.GetInt("bindings.name", -3), "a text is no integer");
            PlayerPrefs.Save();
        }

        // 7-bit texts come back by their own path: every 7-bit character, a text far longer than
        // a key (a stored level), and one whose only character beyond ASCII is its last.
        [Test]
        public void SevenBitTextsOfEveryLengthRoundTripAsTextsBeyondAsciiDo()
        {
            System.Text.StringBuilder every = new System.Text.StringBuilder();
            for (int c = 1; c < 128; ++c)
                every.Append((char)c);
            string[] texts = { every.ToString(), new string('x', 40000), new string('y', 3000) + "\u00e9", "a" };
            foreach (string text in texts)
            {
                PlayerPrefs.SetString("bindings.long", text);
                string read = PlayerPrefs.GetString("bindings.long");
                Assert.AreEqual(text.Length, read.Length);
                Assert.AreEqual(text, read);
            }
        }

        [Test]
        public void EachKindReadsBackOnlyAsItsOwnKind()
        {
            PlayerPrefs.SetInt("kinds.int", 12);
            PlayerPrefs.SetString("kinds.text", "12");
            string[] keys = { "kinds.int", "kinds.text" };
            int[] asInt = { 12, -1 };
            string[] asText = { "none", "12" };
            for (int i = 0; i < keys.Length; ++i)
            {
                Assert.AreEqual(asInt[i], PlayerPrefs.GetInt(keys[i], -1), keys[i]);
                Assert.AreEqual(asText[i], PlayerPrefs.GetString(keys[i], "none"), keys[i]);
                Assert.IsTrue(PlayerPrefs.HasKey(keys[i]), keys[i]);
            }
            // A new value of another kind replaces the old one.
            PlayerPrefs.SetString("kinds.int", "now text");
            Assert.AreEqual(-1, PlayerPrefs.GetInt("kinds.int", -1));
        }

        [Test]
        public void AtSignsAndUnderscoresNameTheSameEntry()
        {
            PlayerPrefs.SetInt("level@3", 90);
            Assert.AreEqual(90, PlayerPrefs.GetInt("level_3"));
            Assert.IsTrue(PlayerPrefs.HasKey("level@3"));
            Assert.IsTrue(PlayerPrefs.HasKey("level_3"));
            PlayerPrefs.DeleteKey("level_3");
            Assert.IsFalse(PlayerPrefs.HasKey("level@3"));
        }

        [Test]
        public void DeletingRemovesValuesAndAMissingKeyChangesNothing()
        {
            PlayerPrefs.SetInt("delete.a", 1);
            PlayerPrefs.SetString("delete.b", "b");
            PlayerPrefs.DeleteKey("delete.missing");
            Assert.IsFalse(PlayerPrefs.HasKey("delete.missing"));
            Assert.IsTrue(PlayerPrefs.HasKey("delete.a"));
            PlayerPrefs.DeleteKey("delete.a");
            Assert.IsFalse(PlayerPrefs.HasKey("delete.a"));
            Assert.AreEqual(4, PlayerPrefs.GetInt("delete.a", 4));
            Assert.IsTrue(PlayerPrefs.HasKey("delete.b"));
            PlayerPrefs.DeleteKey("delete.b");
            Assert.IsFalse(PlayerPrefs.HasKey("delete.b"));
            Assert.AreEqual("", PlayerPrefs.GetString("delete.b"));
        }

        [Test]
        public void NullKeysAndValuesAreEmptyTexts()
        {
            PlayerPrefs.SetString(null, null);
            Assert.AreEqual("", PlayerPrefs.GetString("", "x"));
        }
    }
}
