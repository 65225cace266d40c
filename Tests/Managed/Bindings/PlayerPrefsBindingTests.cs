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
        public void NullKeysAndValuesAreEmptyTexts()
        {
            PlayerPrefs.SetString(null, null);
            Assert.AreEqual("", PlayerPrefs.GetString("", "x"));
        }
    }
}
