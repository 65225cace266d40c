using System.Globalization;
using NUnit.Framework;

namespace MirelGameTests
{
    // The names table as the game's code sees it: one text behind every name that shares it, and
    // resource paths that must be lower-cased as the data builder stores them (ASCII), not as the
    // player's culture would.
    [TestFixture]
    public class GameNamesTests
    {
        [Test]
        public void NamesThatShareATextAreOneConstant()
        {
            Assert.AreEqual("Truck", GameNames.Layers.Truck);
            Assert.AreSame(GameNames.Layers.Truck, GameNames.Tags.Truck);
            Assert.AreSame(GameNames.Layers.Truck, GameNames.Objects.Truck);
            Assert.AreEqual("Ignore Raycast", GameNames.Layers.IgnoreRaycast);
        }

        [Test]
        public void AResourcePathLowerCasesAsTheBuilderStoresItOnlyInTheInvariantCulture()
        {
            // The builder stores "popupgui"; tr-TR lower-cases the "I" of "GUI" to a dotless one.
            string stored = "popupgui";
            Assert.AreEqual(stored, InvariantText.ToLower(GameNames.Resources.PopupGUI));
            if (CultureInfo.CurrentCulture.Name == "tr-TR")
                Assert.AreNotEqual(stored, GameNames.Resources.PopupGUI.ToLower());
        }
    }
}
