using System;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The screen's size and flags, the display list the shell gives, and script gradients.
    [TestFixture]
    public class ScreenDisplayBindingTests
    {
        static void RecreateDisplays(IntPtr[] handles)
        {
            typeof(Display).GetMethod("RecreateDisplays", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { handles });
        }

        static object Field(RenderBuffer buffer, string name)
        {
            return typeof(RenderBuffer).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(buffer);
        }

        [Test]
        public void TheScreenAnswersFromTheScreenManager()
        {
            Native.SetScreen(1024, 768, false);
            Assert.AreEqual(1024, Screen.width);
            Assert.AreEqual(768, Screen.height);
            Assert.IsFalse(Screen.fullScreen);
            Screen.fullScreen = false;
            Assert.AreEqual(-1, Native.RequestedFullscreenChange(), "the current value asks for nothing");
            Screen.fullScreen = true;
            Assert.AreEqual(1, Native.RequestedFullscreenChange(), "applied by the next screen update");
            Native.SetScreen(800, 600, true);
            Assert.IsTrue(Screen.fullScreen);
            Screen.showCursor = false;
            Assert.IsTrue(Screen.showCursor, "a touch screen always shows its (absent) cursor");
        }

        [Test]
        public void TheDisplayListFollowsTheShellsScreens()
        {
            Native.InstallFakeDisplays();
            RecreateDisplays(new[] { new IntPtr(1), new IntPtr(2) });
            Assert.AreEqual(2, Display.displays.Length);
            Assert.AreSame(Display.displays[0], Display.main);
            Display second = Display.displays[1];
            Assert.AreEqual(200, second.systemWidth);
            Assert.AreEqual(20, second.systemHeight);
            second.SetRenderingResolution(100, 10);
            Assert.AreEqual(2, Native.RequestedDisplay());
            Assert.AreEqual(100, Native.RequestedDisplayWidth());
            Assert.AreEqual(10, Native.RequestedDisplayHeight());
            Assert.AreEqual(200, second.renderingWidth, "the framebuffer size, not the request");
            Assert.AreEqual(new IntPtr(3), Field(second.colorBuffer, "m_BufferPtr"));
            Assert.AreEqual(new IntPtr(4), Field(second.depthBuffer, "m_BufferPtr"));
            Assert.AreEqual(0, Field(second.colorBuffer, "m_RenderTextureInstanceID"));

            // A list without screens is refused: the displays stay as they were.
            RecreateDisplays(new IntPtr[0]);
            RecreateDisplays(null);
            Assert.AreEqual(2, Display.displays.Length);
            Assert.AreEqual(100, Display.main.systemWidth);
            RecreateDisplays(new[] { new IntPtr(1) });
            Assert.AreEqual(1, Display.displays.Length);
        }

        [Test]
        public void ARenderBufferHoldsAPointerSizedHandle()
        {
            Assert.AreEqual(IntPtr.Size == 8 ? 16 : 8, System.Runtime.InteropServices.Marshal.SizeOf(typeof(RenderBuffer)));
        }

        [Test]
        public void AScriptGradientOwnsANativeRampTheEngineEvaluates()
        {
            var gradient = new Gradient();
            Assert.AreEqual(0xFFFFFFFFu, Native.EvaluateGradient(gradient, 0.3f), "white until keys are set");
            Native.SetGradientRamp(gradient);
            var cases = new[] { new { time = 0.5f, grey = 127u }, new { time = -1.0f, grey = 0u }, new { time = 2.0f, grey = 255u } };
            foreach (var c in cases)
                Assert.AreEqual(c.grey | (c.grey << 8) | (c.grey << 16) | 0xFF000000u, Native.EvaluateGradient(gradient, c.time), "time " + c.time);
        }
    }
}
