using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The game's first reads: numbers out of a text asset and a preference mean the same under
    // every culture the suite runs in.
    [TestFixture]
    public class HelloWorldTests
    {
        [Test]
        public void ATextAssetAndAPreferenceReadTheSameUnderTheRunsCulture()
        {
            TextAsset asset = Native.NewTextAsset("Speed=1.5\nTitle=TITLE\nCount=-12\n");
            string[] lines = asset.text.Split('\n');
            Assert.AreEqual("Speed=1.5", lines[0]);
            Assert.AreEqual(1.5f, InvariantText.ParseFloat(lines[0].Substring("Speed=".Length), -1f));
            Assert.AreEqual("title", InvariantText.ToLower(lines[1].Substring("Title=".Length)));
            Assert.AreEqual(-12, InvariantText.ParseInt(lines[2].Substring("Count=".Length), 0));

            PlayerPrefs.SetString("HelloWorld.Speed", InvariantText.Format(2.25f));
            PlayerPrefs.SetInt("HelloWorld.Count", -12);
            PlayerPrefs.Save();
            Assert.AreEqual("2.25", PlayerPrefs.GetString("HelloWorld.Speed"));
            Assert.AreEqual(2.25f, InvariantText.ParseFloat(PlayerPrefs.GetString("HelloWorld.Speed"), -1f));
            Assert.AreEqual(-12, PlayerPrefs.GetInt("HelloWorld.Count"));
        }

        [Test]
        public void TheRunIsInTheCultureItWasStartedFor()
        {
            string expected = Native.RunCulture();
            Assert.IsNotEmpty(expected);
            Assert.AreEqual(expected, System.Globalization.CultureInfo.CurrentCulture.Name);
        }
    }
}
