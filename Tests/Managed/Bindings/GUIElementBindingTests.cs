using System;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // The screen-space GUI elements through their bindings: a GUITexture's colour and pixel inset,
    // the GUI shortcuts of components and game objects, Graphics.DrawTexture's null texture, and the
    // null-reference error of every element call on a destroyed element.
    [TestFixture]
    public class GUIElementBindingTests
    {
        [Test]
        public void APixelInsetAndAColourRoundTripUnchanged()
        {
            var holder = new GameObject("inset", typeof(GUITexture));
            GUITexture element = holder.guiTexture;
            Assert.IsNotNull(element);
            var cases = new[] { new Rect(-32.5f, -32, 64, 64), new Rect(0.25f, 1e6f, -3, 0), new Rect(0, 0, 0, 0) };
            foreach (Rect inset in cases)
            {
                element.pixelInset = inset;
                Rect back = element.pixelInset;
                Assert.AreEqual(inset.x, back.x, inset.ToString());
                Assert.AreEqual(inset.y, back.y, inset.ToString());
                Assert.AreEqual(inset.width, back.width, inset.ToString());
                Assert.AreEqual(inset.height, back.height, inset.ToString());
            }
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.5f), element.color, "a new element's tint");
            element.color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            Assert.AreEqual(new Color(0.1f, 0.2f, 0.3f, 0.4f), element.color);
            element.texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            element.texture = null;
            Object.DestroyImmediate(holder);
        }

        [Test]
        public void TheGUIShortcutsFindTheElementsOfTheirKind()
        {
            var textHolder = new GameObject("text", typeof(GUIText));
            var textureHolder = new GameObject("texture", typeof(GUITexture));
            Assert.IsNotNull(textHolder.guiText);
            Assert.IsNull(textHolder.guiTexture);
            Assert.AreEqual(textHolder.guiText, textHolder.guiElement);
            Assert.AreEqual(textHolder.guiText, textHolder.transform.guiText);
            Assert.IsNull(textHolder.transform.guiTexture);
            Assert.AreEqual(textureHolder.guiTexture, textureHolder.guiElement);
            Assert.AreEqual(textureHolder.guiTexture, textureHolder.transform.guiTexture);
            Assert.IsNull(textureHolder.guiText);
            Object.DestroyImmediate(textHolder);
            Object.DestroyImmediate(textureHolder);
        }

        [Test]
        public void DrawTextureWithANullTextureLogsTheGUIError()
        {
            Type argumentsType = typeof(Graphics).Assembly.GetType("MirelEngine.InternalDrawTextureArguments");
            object arguments = Activator.CreateInstance(argumentsType);
            argumentsType.GetField("screenRect").SetValue(arguments, new Rect(0, 0, 10, 10));
            argumentsType.GetField("sourceRect").SetValue(arguments, new Rect(0, 0, 1, 1));
            MethodInfo draw = typeof(Graphics).GetMethod("DrawTexture", BindingFlags.NonPublic | BindingFlags.Static);
            Native.WatchLog();
            draw.Invoke(null, new object[] { arguments });
            Native.UnwatchLog();
            Assert.AreEqual(1, Native.WatchedLogCount());
            Assert.AreEqual(1, Native.WatchedLogMode(), "an error");
            StringAssert.Contains("DrawGUITexture: texture is null", Native.WatchedLogMessage());
        }

        [Test]
        public void ElementCallsOnDestroyedElementsRaiseTheNullReferenceError()
        {
            var textureHolder = new GameObject("texture", typeof(GUITexture));
            var textHolder = new GameObject("text", typeof(GUIText));
            var layerHolder = new GameObject("layer", typeof(Camera), typeof(GUILayer));
            GUITexture texture = textureHolder.guiTexture;
            GUIText text = textHolder.guiText;
            GUILayer layer = (GUILayer)layerHolder.GetComponent(typeof(GUILayer));
            Object.DestroyImmediate(textureHolder);
            Object.DestroyImmediate(textHolder);
            Object.DestroyImmediate(layerHolder);
            var cases = new[]
            {
                (Action)(() => texture.pixelInset = new Rect(0, 0, 1, 1)),
                (Action)(() => { var r = texture.pixelInset; }),
                (Action)(() => texture.color = Color.red),
                (Action)(() => { var c = texture.color; }),
                (Action)(() => texture.texture = null),
                (Action)(() => { var m = text.material; }),
                (Action)(() => layer.HitTest(Vector3.zero)),
            };
            for (int i = 0; i < cases.Length; ++i)
                Assert.Throws<NullReferenceException>(() => cases[i](), "case " + i);
        }
    }
}
