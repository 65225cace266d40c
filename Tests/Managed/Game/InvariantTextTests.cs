using System.Globalization;
using NUnit.Framework;

namespace MirelGameTests
{
    // Why the game's texts go through InvariantText: under the run's culture the culture-bound
    // call gives another answer (de-DE reads "1.5" as 15, tr-TR lower-cases "TITLE" to "tıtle"),
    // while the invariant one gives the same under both.
    [TestFixture]
    public class InvariantTextTests
    {
        [Test]
        public void TheCultureBoundCallsDifferUnderTheRunsCultureWhereTheInvariantOnesDoNot()
        {
            string culture = CultureInfo.CurrentCulture.Name;
            if (culture == "de-DE")
            {
                Assert.AreEqual(15f, float.Parse("1.5"));
                Assert.AreEqual("1,5", 1.5f.ToString());
            }
            else if (culture == "tr-TR")
            {
                Assert.AreEqual("t\u0131tle", "TITLE".ToLower());
                Assert.AreEqual("W\u0130F\u0130", "wifi".ToUpper());
                Assert.IsFalse(string.Equals("wifi".ToUpper(), "WIFI"));
            }
            else
                Assert.Fail("the suite runs under de-DE and tr-TR, not '" + culture + "'");

            Assert.AreEqual(1.5f, InvariantText.ParseFloat("1.5", -1f));
            Assert.AreEqual("1.5", InvariantText.Format(1.5f));
            Assert.AreEqual("title", InvariantText.ToLower("TITLE"));
            Assert.AreEqual("WIFI", InvariantText.ToUpper("wifi"));
            Assert.IsTrue(InvariantText.SameIgnoringCase("wifi", "WIFI"));
        }

        [Test]
        public void ParsesRefuseWhatIsNoInvariantNumberAndFormatsReadBack()
        {
            string[] texts = { "1,5", "", "1.5.2", "abc" };
            foreach (string text in texts)
                Assert.AreEqual(-1f, InvariantText.ParseFloat(text, -1f), text);
            Assert.AreEqual(7, InvariantText.ParseInt("1.0", 7));
            Assert.AreEqual(7, InvariantText.ParseInt("2147483648", 7));
            float[] values = { 0.1f, -9.81f, 1e-7f, 3.4028235e38f };
            foreach (float value in values)
                Assert.AreEqual(value, InvariantText.ParseFloat(InvariantText.Format(value), 0f), value.ToString("R", CultureInfo.InvariantCulture));
        }
    }
}
