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

        [Test]
        public void EachKindReadsBackOnlyAsItsOwnKind()
        {
            PlayerPrefs.SetInt("kinds.int", 12);
            PlayerPrefs.SetFloat("kinds.float", -2.5f);
            PlayerPrefs.SetString("kinds.text", "12");
            string[] keys = { "kinds.int", "kinds.float", "kinds.text" };
            int[] asInt = { 12, -1, -1 };
            float[] asFloat = { -1.0f, -2.5f, -1.0f };
            string[] asText = { "none", "none", "12" };
            for (int i = 0; i < keys.Length; ++i)
            {
                Assert.AreEqual(asInt[i], PlayerPrefs.GetInt(keys[i], -1), keys[i]);
                Assert.AreEqual(asFloat[i], PlayerPrefs.GetFloat(keys[i], -1.0f), keys[i]);
                Assert.AreEqual(asText[i], PlayerPrefs.GetString(keys[i], "none"), keys[i]);
                Assert.IsTrue(PlayerPrefs.HasKey(keys[i]), keys[i]);
            }
            // A new value of another kind replaces the old one.
            PlayerPrefs.SetString("kinds.int", "now text");
            Assert.AreEqual(-1, PlayerPrefs.GetInt("kinds.int", -1));
            Assert.AreEqual(0.0f, PlayerPrefs.GetFloat("kinds.missing"));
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
            PlayerPrefs.DeleteAll();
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
