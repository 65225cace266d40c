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
            Object.DestroyImmediate(texture);
        }
    }
}
