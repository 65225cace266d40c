using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Reads the touch input every frame, as the truck does.
    public class InputProbe : MonoBehaviour
    {
        public float throttle;
        public float tilt;
        public bool endControlsAfterReading;   // as a truck that falls in the frame does

        void Update()
        {
            throttle = TouchTiltInput.GetThrottle();
            tilt = TouchTiltInput.GetTilt();
            if (endControlsAfterReading)
            {
                endControlsAfterReading = false;
                LevelController.Instance.SetControlsActive(false);
            }
        }
    }

    // Fingers and tilt into throttle and tilt target: the zones by device and screen, the tilt,
    // frozen values without controls, the skin tap, the double tap and the shake.
    [TestFixture]
    public class TouchTiltInputTests
    {
        TruckScene m_Scene;
        InputProbe m_Probe;
        PowerUpPickup m_Pickup;

        [TearDown]
        public void TearDown()
        {
            if (m_Scene != null)
                m_Scene.Dispose();
            m_Scene = null;
            m_Uses = 0;
            SkinSelector.Instance = null;
            PlayerPrefs.DeleteKey(GameNames.Preferences.TruckSkin);
        }

        // A play scene on a device of platform `platform` with a screen of width x height.
        void Open(int platform, int width, int height)
        {
            m_Scene = new TruckScene(width, height);
            Frames.SetDevice(platform, "iPad3,4");
            LevelScene.ForgetDevice();
            Object.DestroyImmediate(m_Scene.input.gameObject);
            // Woken again on this screen.
            GameObject holder = m_Scene.level.Make("Input");
            TouchTiltInput input = (TouchTiltInput)holder.AddComponent(typeof(TouchTiltInput));
            input.doubleTapInterval = 0.3f;
            m_Probe = (InputProbe)m_Scene.level.Make("Probe").AddComponent(typeof(InputProbe));
            Frames.Run(1, 0.1);
        }

        static TouchTiltInput Input { get { return TouchTiltInput.Instance; } }

        // Fingers at the given bottom-left pixel points, just put down or held, and one frame.
        float Throttle(int phase, params float[] points)
        {
            float[] xs = new float[points.Length / 2];
            float[] ys = new float[points.Length / 2];
            for (int i = 0; i < xs.Length; ++i)
            {
                xs[i] = points[2 * i];
                ys[i] = points[2 * i + 1];
            }
            TouchFeed.Set(xs, ys, phase);
            Frames.Run(1, 0.1);
            return m_Probe.throttle;
        }

        struct ZoneCase
        {
            public int platform, width, height, type;
            public float x;
            public float throttle;
            public ZoneCase(int platform, int width, int height, int type, float x, float throttle)
            {
                this.platform = platform; this.width = width; this.height = height; this.type = type;
                this.x = x; this.throttle = throttle;
            }
        }

        [Test]
        public void EachDeviceReadsItsOwnZonesAndTheRetinaPadMapsOntoTheReferenceScreen()
        {
            ZoneCase[] cases =
            {
                new ZoneCase(8, 1024, 768, 3, 512, 1),
                new ZoneCase(8, 1024, 768, 3, 511, -1),
                new ZoneCase(8, 1024, 768, 3, 1023, 1),
                new ZoneCase(8, 2048, 1536, 3, 1536, 1),    // the retina pad: (1536, 384) drives forward
                new ZoneCase(8, 2048, 1536, 3, 1024, 1),
                new ZoneCase(8, 2048, 1536, 3, 1023, -1),
                new ZoneCase(8, 2048, 1536, 3, 100, -1),
                new ZoneCase(8, 480, 320, 1, 240, 1),
                new ZoneCase(8, 480, 320, 1, 239, -1),
                new ZoneCase(8, 960, 640, 4, 480, 1),
                new ZoneCase(8, 960, 640, 4, 479, -1),
                new ZoneCase(8, 1136, 640, 7, 568, 1),
                new ZoneCase(8, 1136, 640, 7, 567, -1),
                new ZoneCase(11, 1280, 800, 6, 640, 1),     // screen halves
                new ZoneCase(11, 1280, 800, 6, 639, -1),
                new ZoneCase(3, 1024, 768, 2, 900, 0),      // no drive zones
                new ZoneCase(2, 1280, 720, 5, 900, 0),
            };
            foreach (ZoneCase c in cases)
            {
                TearDown();
                Open(c.platform, c.width, c.height);
                string what = c.platform + " " + c.width + "x" + c.height + " at " + c.x;
                Assert.AreEqual(c.type, DeviceInfo.GetDeviceType(), what);
                Assert.AreEqual(c.throttle, Throttle(0, c.x, c.height / 4f), what);
                Assert.AreEqual(c.throttle, Throttle(2, c.x, c.height * 0.75f), what + ", held");
            }
        }

        [Test]
        public void FingersAddUpAndAFingerOnEachHalfCancels()
        {
            Open(8, 1024, 768);
            var cases = new[]
            {
                new { points = new float[] { 900, 100, 100, 700 }, throttle = 0f },
                new { points = new float[] { 900, 100, 600, 700 }, throttle = 2f },
                new { points = new float[] { 10, 100, 20, 700, 30, 300 }, throttle = -3f },
                new { points = new float[0], throttle = 0f },
            };
            foreach (var c in cases)
                Assert.AreEqual(c.throttle, Throttle(2, c.points), c.points.Length / 2 + " fingers");
        }

        [Test]
        public void TheTiltIsTheSidewaysAccelerationInDegreesOnEveryDevice()
        {
            var devices = new[] { new { platform = 8, w = 1024, h = 768 }, new { platform = 3, w = 1024, h = 768 },
                                  new { platform = 2, w = 1280, h = 720 } };
            float[] xs = { 0.5f, -1f, 0.25f };
            foreach (var d in devices)
            {
                TearDown();
                Open(d.platform, d.w, d.h);
                foreach (float x in xs)
                {
                    TouchFeed.SetAcceleration(x, 0.3f, -0.9f);
                    Throttle(2, 900, 100);
                    Assert.AreEqual(x * 90f, m_Probe.tilt, 1e-4f, "platform " + d.platform + " x " + x);
                }
            }
        }

        [Test]
        public void WithoutControlsTheLastValuesStayUntilTheyReturn()
        {
            Open(8, 1024, 768);
            TouchFeed.SetAcceleration(0.2f, 0, 0);
            m_Probe.endControlsAfterReading = true;
            Assert.AreEqual(1f, Throttle(2, 900, 100));
            Assert.IsFalse(m_Scene.level.controller.controlsActive);
            TouchFeed.SetAcceleration(-0.5f, 0, 0);
            Assert.AreEqual(1f, Throttle(2, 100, 100, 200, 100));
            Assert.AreEqual(18f, m_Probe.tilt, 1e-4f);
            Assert.AreEqual(1f, Throttle(2, 100, 100, 200, 100));
            m_Scene.level.controller.SetControlsActive(true);
            // The frame the controls return in still reads the held values; the next is new.
            Assert.AreEqual(1f, Throttle(2, 100, 100, 200, 100));
            Assert.AreEqual(-2f, Throttle(2, 100, 100, 200, 100));
            Assert.AreEqual(-45f, m_Probe.tilt, 1e-4f);
        }

        [Test]
        public void WithoutAnInputTheTruckGetsNothingAndALine()
        {
            Open(8, 1024, 768);
            Object.DestroyImmediate(Input.gameObject);
            TouchTiltInput.Instance = null;
            Frames.WatchLog();
            Assert.AreEqual(0f, Throttle(2, 900, 100));
            Assert.AreEqual(0f, m_Probe.tilt);
            StringAssert.Contains("TouchTiltInput", Frames.WatchedMessages());
            Assert.AreEqual(0, Frames.WatchedErrors());
        }

        [Test]
        public void TheZoneQueriesOfTheHintsFollowTheDevice()
        {
            var cases = new[]
            {
                new { platform = 8, w = 2048, h = 1536, x = 1536f, right = true, left = false },
                new { platform = 8, w = 1024, h = 768, x = 100f, right = false, left = true },
                new { platform = 8, w = 1136, h = 640, x = 600f, right = true, left = false },
                new { platform = 2, w = 1280, h = 720, x = 900f, right = false, left = false },
            };
            foreach (var c in cases)
            {
                TearDown();
                Open(c.platform, c.w, c.h);
                Throttle(2, c.x, 10);
                Assert.AreEqual(c.right, Input.IsRightZoneTouched(), c.w + " at " + c.x);
                Assert.AreEqual(c.left, Input.IsLeftZoneTouched(), c.w + " at " + c.x);
            }
        }

        // The truck with a ready power-up. Its use is counted by what it leaves: either the
        // pickup is no longer ready, or (while the pickup's use is not built) the exception its
        // call logs.
        // The truck with a ready power-up, and the input's own frame steps stopped: the test runs
        // them itself, so that the use (its body not built yet, it raises) reaches the test.
        void ReadyPickup()
        {
            GameObject truck = m_Scene.level.Make(GameNames.Objects.Truck);
            TruckEffects effects = (TruckEffects)truck.AddComponent(typeof(TruckEffects));
            m_Pickup = (PowerUpPickup)m_Scene.level.Make("Pickup").AddComponent(typeof(PowerUpPickup));
            m_Pickup.ready = true;
            effects.pickup = m_Pickup;
            m_Probe.enabled = false;
            Input.enabled = false;
        }

        int m_Uses;

        // One of the input's steps; a use of the power-up is counted by what it leaves: the call
        // that is not built yet raises, a built one leaves the pickup no longer ready.
        void Run(string step)
        {
            bool wasReady = m_Pickup.ready;
            try
            {
                typeof(TouchTiltInput).GetMethod(step, System.Reflection.BindingFlags.Instance |
                                                       System.Reflection.BindingFlags.Public |
                                                       System.Reflection.BindingFlags.NonPublic)
                    .Invoke(Input, null);
            }
            catch (System.Reflection.TargetInvocationException raised)
            {
                Assert.IsInstanceOf(typeof(System.NotImplementedException), raised.InnerException);
                StringAssert.Contains("UsePending", raised.InnerException.Message);
                ++m_Uses;
                return;
            }
            if (wasReady && !m_Pickup.ready)
                ++m_Uses;
        }

        // One frame with the fingers given: the frame runs, then the input reads it as the
        // truck's first read would, and closes it.
        void Tap(int phase, float x, float y)
        {
            TouchFeed.One(x, y, phase);
            Frames.Run(1, 0.1);
            Run("ProcessFrame");
            Run("LateUpdate");
        }

        [Test]
        public void ADoubleTapEndingInADriveZoneUsesThePowerUpOnce()
        {
            Open(8, 1024, 768);
            ReadyPickup();
            Tap(0, 300, 300);
            TouchFeed.None();
            Frames.Run(1, 0.1);
            Run("ProcessFrame");
            Run("LateUpdate");
            Tap(0, 700, 300);     // 0.2 s after the first
            Assert.AreEqual(1, m_Uses);
            Tap(2, 700, 300);     // held: no new tap
            Tap(2, 700, 300);
            Assert.AreEqual(1, m_Uses);
            // A used power-up is spent; a new pickup makes it ready again.
            m_Pickup.ready = true;
            TouchFeed.None();
            Frames.Run(4, 0.1);
            Tap(0, 700, 300);     // 0.7 s after the last tap
            Assert.AreEqual(1, m_Uses, "too late for a double tap");
            Tap(0, 700, 300);
            Assert.AreEqual(2, m_Uses, "a quick second tap");
            // Without the controls nothing is used.
            m_Pickup.ready = true;
            m_Scene.level.controller.SetControlsActive(false);
            Tap(0, 700, 300);
            Tap(0, 700, 300);
            Assert.AreEqual(2, m_Uses);
        }

        [Test]
        public void ASharpShakeUsesThePowerUp()
        {
            var cases = new[] { new { z = 1.11f, uses = 0 }, new { z = 1.12f, uses = 1 }, new { z = -1.2f, uses = 1 } };
            foreach (var c in cases)
            {
                TearDown();
                Open(8, 1024, 768);
                ReadyPickup();
                m_Uses = 0;
                TouchFeed.SetAcceleration(0, 0, 0);
                Frames.Run(1, 0.1);
                for (int i = 0; i < 3; ++i)
                    Run("Update");
                // The filter moves a sixtieth of the way, so a jump of z leaves 59/60 of it.
                TouchFeed.SetAcceleration(0, 0, c.z);
                Frames.Run(1, 0.1);
                Run("Update");
                Assert.AreEqual(c.z * 59f / 60f, Input.accelerationDelta.z, 1e-4f);
                Assert.AreEqual(c.uses, m_Uses, "z " + c.z);
            }
        }

        [Test]
        public void AFingerPutDownOnTheTruckStepsTheSkinOnceWithOneTick()
        {
            Open(8, 1024, 768);
            GameObject truck = m_Scene.level.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            truck.name = GameNames.Objects.Truck;
            SkinSelector selector = (SkinSelector)m_Scene.level.Make("Skins").AddComponent(typeof(SkinSelector));
            Material[] skins = m_Scene.level.Adopt(Frames.MakeRendererObject(3, 1, 1, 1, 1)).renderer.materials;
            selector.materials = skins;
            selector.tickClip = AudioClip.Create("tick", 44100, 1, 44100, false, false);
            m_Scene.level.Adopt(SoundManager.Instance.gameObject);
            Frames.Run(1, 0.1);
            Assert.AreEqual(0, SkinSelector.GetCurrentSkin());
            Input.skinZone = new Rect(400, 200, 200, 100);   // top-left origin: y 200 to 300

            Throttle(0, 500, 768 - 250);
            Assert.AreEqual(1, SkinSelector.GetCurrentSkin());
            Throttle(2, 500, 768 - 250);
            Throttle(2, 500, 768 - 250);
            Assert.AreEqual(1, SkinSelector.GetCurrentSkin(), "held: no second step");
            Throttle(0, 500, 768 - 350);     // outside the zone
            Assert.AreEqual(1, SkinSelector.GetCurrentSkin());
            Assert.AreEqual(skins[1].GetInstanceID(), truck.renderer.sharedMaterial.GetInstanceID());
            int ticks = 0;
            foreach (AudioSource source in SoundManager.instance.pool)
                if (source.clip == selector.tickClip && source.isPlaying)
                    ++ticks;
            Assert.AreEqual(1, ticks);
        }
    }
}
