using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The screen-fade object: one at a time, transparent mid grey until a fade raises its alpha.
    [TestFixture]
    public class ScreenFadeTests
    {
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        static Texture2D Small()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            texture.Apply();
            return texture;
        }

        [Test]
        public void ASecondAddKeepsTheFirstObjectItsTextureAndDepth()
        {
            TweenEngine.ScreenFadeAdd(Small(), 5);
            GameObject fade = TweenEngine.screenFadeObject;
            Assert.IsTrue(fade);
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 5f), fade.transform.position);
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0f), fade.guiTexture.color);
            TweenEngine.ScreenFadeAdd(Small(), 7);
            Assert.AreSame(fade, TweenEngine.screenFadeObject);
            Assert.AreEqual(5f, fade.transform.position.z);
            TweenEngine.SetScreenFadeDepth(9);
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 9f), fade.transform.position);
        }

        [Test]
        public void TheDefaultFadeIsAScreenSizedTextureAtTheDefaultDepth()
        {
            TweenEngine.ScreenFadeAdd();
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 999999f), TweenEngine.screenFadeObject.transform.position);
            Texture2D texture = Frames.TextureOf(TweenEngine.screenFadeObject.guiTexture);
            Assert.IsNotNull(texture, "the fade draws a texture of its own");
            Assert.AreEqual(64, texture.width);
            Assert.AreEqual(48, texture.height);
            ExpectEveryCornerAndTheMiddle(texture, new Color(0, 0, 0, 1), "the default fade is opaque black");
        }

        // The four corners and the middle carry the colour exactly (a byte each way at most).
        static void ExpectEveryCornerAndTheMiddle(Texture2D texture, Color expected, string what)
        {
            int w = texture.width, h = texture.height;
            int[,] points = { { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 }, { w / 2, h / 2 } };
            for (int i = 0; i < points.GetLength(0); ++i)
            {
                Color pixel;
                string where = what + " at (" + points[i, 0] + ", " + points[i, 1] + ")";
                Assert.IsTrue(Frames.TexturePixel(texture, points[i, 0], points[i, 1], out pixel), where + ": no pixels kept");
                Assert.AreEqual(expected.r, pixel.r, 0.5f / 255f, where + " r");
                Assert.AreEqual(expected.g, pixel.g, 0.5f / 255f, where + " g");
                Assert.AreEqual(expected.b, pixel.b, 0.5f / 255f, where + " b");
                Assert.AreEqual(expected.a, pixel.a, 0.5f / 255f, where + " a");
            }
        }

        [Test]
        public void AfterDestroyTheOperationsDoNothingAndTheFadesLogOnce()
        {
            TweenEngine.ScreenFadeAdd(Small(), 5);
            GameObject fade = TweenEngine.screenFadeObject;
            TweenEngine.ScreenFadeDestroy();
            Frames.Run(1, 0.1);
            Assert.IsFalse(fade);
            TweenEngine.ScreenFadeSwap(Small());
            TweenEngine.SetScreenFadeDepth(3);
            string[] fades = { "to", "from", "to table", "from table" };
            foreach (string which in fades)
            {
                Frames.WatchLog();
                switch (which)
                {
                    case "to": TweenEngine.StartScreenFadeToTweenWith(1, 1); break;
                    case "from": TweenEngine.StartScreenFadeFromTweenWith(1, 1); break;
                    case "to table": TweenEngine.StartScreenFadeToTween(TweenEngine.MakeArgs("amount", 1f)); break;
                    case "from table": TweenEngine.StartScreenFadeFromTween(TweenEngine.MakeArgs("amount", 1f)); break;
                }
                Assert.AreEqual(1, Frames.WatchedErrors(), which + ": " + Frames.WatchedMessages());
                Frames.UnwatchLog();
            }
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere());

            // A new one can be added after the old one went.
            TweenEngine.ScreenFadeAdd(Small(), 5);
            Assert.IsTrue(TweenEngine.screenFadeObject);
            Assert.AreNotSame(fade, TweenEngine.screenFadeObject);
        }

        [Test]
        public void AFadeToOneRaisesOnlyTheAlphaOfTheGreyTint()
        {
            TweenEngine.ScreenFadeAdd(Small(), 5);
            GUITexture fade = TweenEngine.screenFadeObject.guiTexture;
            TweenEngine.StartScreenFadeToTweenWith(1f, 1f);
            Frames.Run(6, 0.1);
            Color midway = fade.color;
            Assert.AreEqual(0.5f, midway.r, 1e-6);
            Assert.Greater(midway.a, 0.3f);
            Assert.Less(midway.a, 0.7f);
            Frames.Run(10, 0.1);
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 1f), fade.color);

            TweenEngine.StartScreenFadeFromTweenWith(0f, 1f);
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0f), fade.color, "a fade from shows its start at once");
            Frames.Run(14, 0.1);
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 1f), fade.color, "and runs back to the colour it found");
        }

        [Test]
        public void TheFadeTextureHasTheScreensSizeAndIsMadeAnew()
        {
            Assert.AreEqual(64, Screen.width, "the test bed's screen");
            Texture2D texture = TweenEngine.MakeScreenFadeTexture(Color.white);
            Assert.AreEqual(64, texture.width);
            Assert.AreEqual(48, texture.height);
            Assert.AreNotSame(texture, TweenEngine.MakeScreenFadeTexture(Color.white), "made anew each time");
            Assert.AreEqual("format 5 levels 1 readable 1", Frames.TextureLayout(texture), "ARGB32 without mipmaps");
            ExpectEveryCornerAndTheMiddle(texture, Color.white, "white");
            Object.DestroyImmediate(texture);

            // Every channel apart, on byte steps, so that a swapped or dropped channel shows.
            Color tint = new Color(51f / 255f, 102f / 255f, 153f / 255f, 204f / 255f);
            Texture2D tinted = TweenEngine.MakeScreenFadeTexture(tint);
            ExpectEveryCornerAndTheMiddle(tinted, tint, "the tint");
            Object.DestroyImmediate(tinted);

            // The size follows the screen of the moment.
            Frames.SetScreen(20, 10);
            Texture2D small = TweenEngine.MakeScreenFadeTexture(Color.black);
            Frames.SetScreen(64, 48);
            Assert.AreEqual(20, small.width);
            Assert.AreEqual(10, small.height);
            ExpectEveryCornerAndTheMiddle(small, Color.black, "black");
            Object.DestroyImmediate(small);
        }
    }
}
