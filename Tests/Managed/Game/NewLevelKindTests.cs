using NUnit.Framework;

namespace MirelGameTests
{
    // The new-level dialog hands its kind to the level store as the name of a built-in level
    // resource: each kind must name one of the shipped theme templates, or every new level starts
    // without goals and the level-information dialog refuses it.
    [TestFixture]
    public class NewLevelKindTests
    {
        [Test]
        public void EachNewLevelKindNamesAShippedThemeTemplate()
        {
            string[][] cases =
            {
                new[] { PopupGUI.NewLevelKind0, GameNames.Resources.Theme0Template },
                new[] { PopupGUI.NewLevelKind1, GameNames.Resources.Theme1Template },
                new[] { PopupGUI.NewLevelKind2, GameNames.Resources.Theme2Template },
            };
            foreach (string[] c in cases)
                Assert.AreEqual(c[1], GameNames.Resources.LevelFolder + c[0], c[0]);
            // The editor's reset names the same templates after the level's theme.
            Assert.AreEqual(PopupGUI.NewLevelKind1, LevelEditor.TemplateNameFor(LevelTheme.Theme1));
        }
    }
}
