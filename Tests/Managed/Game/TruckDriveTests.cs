using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The touch table the Input bindings read: the fingers of the frame just closed and the tilt.
    internal static class TouchFeed
    {
        // One finger per entry, at (xs[i], ys[i]) in pixels with the origin bottom left, all in
        // `phase` (0 began, 2 stationary); they stay until the next call.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Set(float[] xs, float[] ys, int phase);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetAcceleration(float x, float y, float z);

        public static void None() { Set(new float[0], new float[0], 0); }
        public static void One(float x, float y, int phase) { Set(new[] { x }, new[] { y }, phase); }
    }

    // What scripts can only write of a wheel collider, read back from the engine.
    internal static class WheelProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StateOf(WheelCollider wheel, out float motor, out float brake, out float travel, out float mass);

        // Freeze flags: 2 position x, 32 rotation y, 64 rotation z.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Constrain(Rigidbody body, int constraints);
        public const int InTheTrackPlane = 2 | 32 | 64;

        public static float Motor(WheelCollider wheel) { float m, b, t, k; StateOf(wheel, out m, out b, out t, out k); return m; }
        public static float Brake(WheelCollider wheel) { float m, b, t, k; StateOf(wheel, out m, out b, out t, out k); return b; }
        public static float Travel(WheelCollider wheel) { float m, b, t, k; StateOf(wheel, out m, out b, out t, out k); return t; }
        public static float Mass(WheelCollider wheel) { float m, b, t, k; StateOf(wheel, out m, out b, out t, out k); return k; }
    }

    // A play scene with a flat ground on the ground layer, a touch input and the game's truck on
    // two wheel colliders with the game's wheel values, built as its prefab is.
    internal sealed class TruckScene : System.IDisposable
    {
        public const float BodyMass = 100f;
        public static readonly Vector3 CentreOfMassOffset = new Vector3(0, -0.5f, 0);
        public const float FrameSeconds = 0.025f;   // one fixed step a frame
        public readonly LevelScene level;
        public readonly TouchTiltInput input;
        public GameObject ground;

        public TruckScene(int width, int height)
        {
            Frames.SetScreen(width, height);
            level = new LevelScene(8, GameNames.Scenes.Play, true);
            Frames.SetScreen(width, height);
            LevelScene.ForgetDevice();
            TouchFeed.None();
            TouchFeed.SetAcceleration(0, 0, 0);
            input = (TouchTiltInput)level.Make("Input").AddComponent(typeof(TouchTiltInput));
            input.doubleTapInterval = 0.3f;
            ground = level.Make("Ground");
            ground.layer = Layers.Ground;
            ground.transform.position = new Vector3(0, -0.5f, 0);
            BoxCollider box = (BoxCollider)ground.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(40, 1, 2000);
        }

        // A truck whose body centre stands at `at`; `player` gives the game's truck, otherwise
        // the vehicle base alone, which drives only when a test calls it.
        public T Truck<T>(Vector3 at) where T : TruckController { return Truck<T>(at, false); }

        // `engineSound`: the truck carries its engine's AudioSource, with a looping clip.
        public T Truck<T>(Vector3 at, bool engineSound) where T : TruckController
        {
            GameObject truck = level.Make(GameNames.Objects.Truck);
            truck.SetActive(false);
            if (engineSound)
            {
                AudioSource source = (AudioSource)truck.AddComponent(typeof(AudioSource));
                source.clip = AudioClip.Create("engine", 44100, 1, 44100, false, false);
                source.loop = true;
                source.playOnAwake = false;
            }
            truck.layer = Layers.Truck;
            truck.transform.position = at;
            BoxCollider box = (BoxCollider)truck.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(1.2f, 0.4f, 2.4f);
            Rigidbody body = (Rigidbody)truck.AddComponent(typeof(Rigidbody));
            body.mass = BodyMass;
                        // On its two wheels in line the truck keeps to the track's plane, as its prefab does.
            WheelProbe.Constrain(body, WheelProbe.InTheTrackPlane);
            Transform front = Wheel(truck, GameNames.Objects.FrontWheel, 0.9f);
            Transform rear = Wheel(truck, GameNames.Objects.RearWheel, -0.9f);
            T controller = (T)truck.AddComponent(typeof(T));
            controller.frontWheelGraphic = front;
            controller.rearWheelGraphic = rear;
            // Weighted low, below the axles, as the prefab's truck is: hard braking does not tip it
            // onto its nose.
            controller.centerOfMassOffset = CentreOfMassOffset;
            PlayerTruck player = controller as PlayerTruck;
            if (player != null)
            {
                player.minThrottle = -1f;
                player.maxThrottle = 1f;
            }
            truck.SetActive(true);
            return controller;
        }

        static Transform Wheel(GameObject truck, string name, float z)
        {
            GameObject wheel = new GameObject(name);
            wheel.transform.parent = truck.transform;
            wheel.transform.localPosition = new Vector3(0, -0.3f, z);
            return wheel.transform;
        }

        public static void Step(int frames) { Frames.Run(frames, FrameSeconds); }

        public void Dispose()
        {
            TouchFeed.None();
            TouchFeed.SetAcceleration(0, 0, 0);
            TouchTiltInput.Instance = null;
            level.Dispose();
        }
    }

    // The vehicle base's numbers: the torque curve by gear, the engine speed's limits, the share
    // an airborne wheel gets, and the wheels it makes.
    [TestFixture]
    public class TruckControllerTests
    {
        TruckScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TruckScene(1024, 768); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        // The default curve falls straight from 5000 at 0 rpm to 0 at 8000 rpm; 5000 is the
        // figure that gives maxTorque.
        static float CurveTorque(float maxTorque, float rpm)
        {
            return rpm >= 8000f ? 0f : (float)(maxTorque * (1.0 - rpm / 8000.0));
        }

        [Test]
        public void TheCurveOfTheGearGivesTheTorqueAndReverseNegatesIt()
        {
            TruckController truck = m_Scene.Truck<TruckController>(new Vector3(0, 0.5f, 0));
            Assert.AreEqual(150f, truck.maxTorque);
            var cases = new[]
            {
                new { gear = 2, rpm = 4000f, torque = 75f },
                new { gear = 0, rpm = 4000f, torque = -75f },
                new { gear = 1, rpm = 0f, torque = 150f },
                new { gear = 5, rpm = 8000f, torque = 0f },
                new { gear = 3, rpm = 2000f, torque = CurveTorque(150f, 2000f) },
                new { gear = 4, rpm = 6500f, torque = CurveTorque(150f, 6500f) },
            };
            foreach (var c in cases)
                Assert.AreEqual(c.torque, truck.GetTorque(c.gear, c.rpm), 1e-3f, "gear " + c.gear + " at " + c.rpm);

            // Each gear reads its own curve; 0 and 1 share the first, anything past 5 the fifth.
            truck.torqueCurveGear1 = AnimationCurve.Linear(0, 1000, 8000, 1000);
            truck.torqueCurveGear3 = AnimationCurve.Linear(0, 10000, 8000, 10000);
            truck.torqueCurveGear5 = AnimationCurve.Linear(0, 2500, 8000, 2500);
            truck.maxTorque = 100f;
            Assert.AreEqual(20f, truck.GetTorque(1, 3000), 1e-3f);
            Assert.AreEqual(-20f, truck.GetTorque(0, 3000), 1e-3f);
            Assert.AreEqual(200f, truck.GetTorque(3, 3000), 1e-3f);
            Assert.AreEqual(50f, truck.GetTorque(9, 3000), 1e-3f);
            Assert.AreEqual(CurveTorque(100f, 3000f), truck.GetTorque(2, 3000), 1e-3f);
        }

        [Test]
        public void TheWheelsCarryTheGameValuesAndTheSpeedFactorIsOneTurnOfTheRim()
        {
            TruckController truck = m_Scene.Truck<TruckController>(new Vector3(0, 0.5f, 0));
            // 0.25 m x 2 pi / 60, worked in double and stored as a float.
            Assert.AreEqual((float)(0.25 * 6.2831855 / 60.0), truck.rpmToSpeed);
            Assert.AreEqual(System.Math.PI * 0.5 / 60.0, truck.rpmToSpeed, 1e-7);
            Assert.AreEqual(2, truck.wheels.Length);
            int[] kinds = { 1, 2 };
            for (int i = 0; i < 2; ++i)
            {
                TruckWheel wheel = truck.wheels[i];
                Assert.AreEqual(kinds[i], wheel.kind);
                Assert.AreEqual(Layers.Wheel, wheel.colliderObject.layer);
                Assert.AreSame(truck.transform, wheel.colliderObject.transform.parent);
                Assert.AreEqual(0.25f, wheel.collider.radius, 1e-6f);
                Assert.AreEqual(0.2f, WheelProbe.Travel(wheel.collider), 1e-6f);
                Assert.AreEqual(2f, wheel.collider.suspensionSpring.spring, 1e-6f);
                Assert.AreEqual(0.01f, wheel.collider.suspensionSpring.damper, 1e-6f);
                Assert.AreEqual(3f, WheelProbe.Mass(wheel.collider), 1e-6f);
                Assert.AreEqual((wheel.graphic.position - wheel.colliderObject.transform.position).magnitude, 0f, 1e-5f);
            }
            Assert.AreSame(truck.frontWheelGraphic, truck.wheels[0].graphic);
            Assert.IsFalse(truck.rigidbody.isKinematic);
        }

        [Test]
        public void AMissingGraphicLeavesNoWheelsAndEveryStepSaysSo()
        {
            GameObject lone = m_Scene.level.Make("Lone");
            lone.SetActive(false);
            lone.AddComponent(typeof(Rigidbody));
            TruckController truck = (TruckController)lone.AddComponent(typeof(TruckController));
            Frames.WatchLog();
            lone.SetActive(true);
            Assert.IsNull(truck.wheels);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("graphic", Frames.WatchedMessages());
            truck.Drive(1f, false);
            truck.Drive(1f, false);
            StringAssert.Contains("no wheels", Frames.WatchedMessages());
            Assert.AreEqual(0f, truck.engineRpm, "nothing runs without wheels");
            Frames.UnwatchLog();
        }

        [Test]
        public void TheEngineSpeedFollowsTheWheelsWithinItsRatesIdleAndCap()
        {
            // High above the ground and held, so the wheels spin only under their own motor.
            TruckController truck = m_Scene.Truck<TruckController>(new Vector3(0, 20f, 0));
            truck.rigidbody.isKinematic = true;
            TruckScene.Step(2);
            float dt = Time.fixedDeltaTime;
            Assert.AreEqual(0.025f, dt);
            // Standing wheels: the engine falls at most rpmFallRate a second and never below idle.
            var cases = new[]
            {
                new { before = 0f, after = 500f },
                new { before = 510f, after = 500f },
                new { before = 600f, after = 600f - 1000f * dt },
                new { before = 4000f, after = 4000f - 1000f * dt },
            };
            foreach (var c in cases)
            {
                truck.engineRpm = c.before;
                truck.Drive(0f, false);
                Assert.AreEqual(c.after, truck.engineRpm, 1e-2f, "from " + c.before);
            }

            // Spun wheels in a very high gear: it rises at most rpmRiseRate a second and stops at 6500.
            truck.wheels[0].collider.motorTorque = 50f;
            TruckScene.Step(20);
            Assert.Greater(truck.wheels[0].collider.rpm, 10f, "the free wheel spins up under its motor");
            truck.gearRatios[1] = 10000f;
            truck.engineRpm = 3000f;
            truck.Drive(0f, false);
            Assert.AreEqual(3000f + 500f * dt, truck.engineRpm, 1e-2f);
            truck.engineRpm = 6495f;
            truck.Drive(0f, false);
            Assert.AreEqual(6500f, truck.engineRpm);
            truck.rpmRiseRate = 1e7f;
            truck.Drive(0f, false);
            Assert.AreEqual(6500f, truck.engineRpm);
        }

        [Test]
        public void AnAirborneDrivenWheelGetsATenthAndBrakesReachBothWheels()
        {
            TruckController air = m_Scene.Truck<TruckController>(new Vector3(0, 20f, 0));
            air.rigidbody.isKinematic = true;
            TruckController rest = m_Scene.Truck<TruckController>(new Vector3(10, 0.5f, 0));
            TruckScene.Step(60);
            WheelHit hit;
            Assert.IsTrue(rest.wheels[0].collider.GetGroundHit(out hit), "the second truck stands on the ground");

            foreach (TruckController truck in new[] { air, rest })
            {
                truck.engineRpm = 4000f;
                truck.Drive(0.5f, true);
            }
            // Both wheels nearly stand, so the engine falls by one step's rate, 25 rpm.
            float grounded = (float)(CurveTorque(150f, 3975f) * 0.5 * 0.5);
            Assert.AreEqual(grounded, WheelProbe.Motor(rest.wheels[0].collider), 0.05f);
            Assert.AreEqual(grounded * 0.1f, WheelProbe.Motor(air.wheels[0].collider), 0.005f);
            Assert.IsTrue(rest.wheels[0].grounded);
            Assert.IsFalse(air.wheels[0].grounded);
            foreach (TruckController truck in new[] { air, rest })
            {
                Assert.AreEqual(0f, WheelProbe.Motor(truck.wheels[1].collider), "the rear wheel is not driven");
                Assert.AreEqual(2000f, WheelProbe.Brake(truck.wheels[0].collider));
                Assert.AreEqual(2000f, WheelProbe.Brake(truck.wheels[1].collider));
            }

            // No driven wheel: no torque at all, and the engine falls towards idle.
            rest.wheels[0].collider.motorTorque = 0f;   // as it was made
            rest.drivenMask = 4;
            rest.engineRpm = 520f;
            rest.Drive(1f, false);
            Assert.AreEqual(0f, WheelProbe.Motor(rest.wheels[0].collider));
            Assert.AreEqual(0f, WheelProbe.Brake(rest.wheels[0].collider));
            Assert.AreEqual(500f, rest.engineRpm);
        }

        [Test]
        public void TheEngineSoundIsTunedEverySixthStepFromTheForwardSpeedWithinItsRange()
        {
            TruckController truck = m_Scene.Truck<TruckController>(new Vector3(0, 20f, 0), true);
            truck.rigidbody.isKinematic = true;
            TruckScene.Step(1);
            AudioSource sound = truck.engineSound;
            Assert.IsNotNull(sound, "taken from the truck's own object");
            Assert.IsFalse(sound.isPlaying);
            truck.rigidbody.isKinematic = false;
            truck.rigidbody.velocity = new Vector3(0, 0, 0.1f);
            truck.minPitch = 0.05f;
            truck.basePitch = 2.5f;
            // Step i sets the factor i + 1, so the pitch tells which step last tuned it:
            // 0.1 m/s x the factor, from the first step on every sixth.
            int[] tunedBy = { 1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 7, 13 };
            for (int i = 0; i < tunedBy.Length; ++i)
            {
                truck.pitchFactor = i + 1;
                truck.Drive(i == 0 ? 1f : 0f, false);
                Assert.AreEqual(0.1f * tunedBy[i], sound.pitch, 1e-3f, "step " + (i + 1));
                Assert.IsTrue(sound.isPlaying, "started by the first tuned step's throttle");
            }
            // The range holds the pitch: below the lowest, and above the highest.
            truck.soundTimer = 0;
            truck.pitchFactor = 0.1f;
            truck.Drive(0f, false);
            Assert.AreEqual(0.05f, sound.pitch, 1e-4f);
            truck.soundTimer = 0;
            truck.pitchFactor = 1000f;
            truck.Drive(0f, false);
            Assert.AreEqual(2.5f, sound.pitch, 1e-4f);
            // Switched off, no step tunes it.
            truck.engineSoundEnabled = false;
            truck.soundTimer = 0;
            truck.pitchFactor = 1f;
            truck.Drive(0f, false);
            Assert.AreEqual(2.5f, sound.pitch, 1e-4f);
        }

        [Test]
        public void GearsStopAtReverseAndAtTheLastRatio()
        {
            TruckController truck = m_Scene.Truck<TruckController>(new Vector3(0, 0.5f, 0));
            Assert.AreEqual(6, truck.gearRatios.Length);
            Assert.AreEqual(1, truck.gear);
            int[] expected = { 2, 3, 4, 5, 5 };
            foreach (int gear in expected)
            {
                truck.GearUp();
                Assert.AreEqual(gear, truck.GetGear());
            }
            for (int i = 0; i < 7; ++i)
                truck.GearDown();
            Assert.AreEqual(0, truck.gear);
        }
    }

    // The game's truck on a flat ground, driven by a finger on the screen as a player would.
    [TestFixture]
    public class PlayerTruckDriveTests
    {
        TruckScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TruckScene(1024, 768); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        struct StepRecord
        {
            public int gear;
            public float rpm, motorFront, motorRear, brakeFront, brakeRear, speed, z;
            public bool braking, grounded;
        }

        static StepRecord Read(PlayerTruck truck)
        {
            StepRecord r;
            r.gear = truck.gear;
            r.rpm = truck.engineRpm;
            r.motorFront = WheelProbe.Motor(truck.wheels[0].collider);
            r.motorRear = WheelProbe.Motor(truck.wheels[1].collider);
            r.brakeFront = WheelProbe.Brake(truck.wheels[0].collider);
            r.brakeRear = WheelProbe.Brake(truck.wheels[1].collider);
            r.speed = truck.rigidbody.velocity.z;
            r.z = truck.transform.position.z;
            r.braking = truck.braking;
            r.grounded = truck.wheels[0].grounded;
            return r;
        }

        PlayerTruck Settled()
        {
            PlayerTruck truck = m_Scene.Truck<PlayerTruck>(new Vector3(0, 0.5f, 0));
            TruckScene.Step(40);
            Assert.IsTrue(truck.wheels[0].grounded && truck.wheels[1].grounded, "settled on both wheels");
            Assert.AreEqual(0f, truck.rigidbody.velocity.z, 0.05f);
            return truck;
        }

        static List<StepRecord> Drive(PlayerTruck truck, int frames)
        {
            List<StepRecord> records = new List<StepRecord>();
            for (int i = 0; i < frames; ++i)
            {
                TruckScene.Step(1);
                records.Add(Read(truck));
            }
            return records;
        }

        [Test]
        public void FullThrottleTurnsTheCurveIntoTorqueShiftsUpAndAcceleratesAsTheTorqueSays()
        {
            PlayerTruck truck = Settled();
            StepRecord start = Read(truck);
            TouchFeed.One(900, 300, 2);   // a finger held on the right half
            List<StepRecord> steps = Drive(truck, 320);   // 8 s

            float dt = TruckScene.FrameSeconds;
            float impulse = 0f;   // N s the motor gave the truck through the front tire
            StepRecord previous = start;
            int shifts = 0;
            for (int i = 0; i < steps.Count; ++i)
            {
                StepRecord s = steps[i];
                string at = "step " + i;
                Assert.AreEqual(1f, truck.throttle, at);
                Assert.IsFalse(s.braking, at);
                Assert.AreEqual(0f, s.brakeFront, at);
                Assert.AreEqual(0f, s.motorRear, at, "only the front wheel is driven");
                // The engine moves towards the wheels by at most 500 rpm/s up, 1000 rpm/s down.
                Assert.LessOrEqual(s.rpm - previous.rpm, 500f * dt + 1e-2f, at);
                Assert.GreaterOrEqual(s.rpm - previous.rpm, -1000f * dt - 1e-2f, at);
                // Shifting: up after a step above 2700 rpm with throttle, to the fifth at most.
                int gear = previous.gear;
                if (previous.rpm > truck.shiftUpRpm && gear < 5)
                    ++gear;
                else if (previous.rpm < truck.shiftDownRpm && gear > 1)
                    --gear;
                Assert.AreEqual(gear, s.gear, at);
                if (s.gear != previous.gear)
                    ++shifts;
                // Above idle the step's torque is the curve's at the engine speed, throttle squared.
                if (s.rpm > truck.idleRpm + 1f && s.grounded)
                    Assert.AreEqual(CurveTorqueAt(s.rpm), s.motorFront, 1e-2f, at);
                impulse += (float)(s.motorFront / 0.25 * dt);
                previous = s;
            }
            Assert.GreaterOrEqual(shifts, 1, "the truck shifted up");
            Assert.Greater(steps[steps.Count - 1].gear, 1);

            // The speed the torques give a 100 kg body whose two wheels (3 kg discs of 0.25 m)
            // also turn; slip and the tire curve take a little of it.
            double effectiveMass = TruckScene.BodyMass + 2 * (0.5 * 3.0 * 0.25 * 0.25) / (0.25 * 0.25);
            StepRecord last = steps[steps.Count - 1];
            Assert.AreEqual(impulse / effectiveMass, last.speed, impulse / effectiveMass * 0.12);
            // The wheels' distance matches the ground covered.
            Assert.AreEqual(last.z - start.z, truck.distance, (last.z - start.z) * 0.1f);
            Assert.Greater(last.speed, steps[79].speed + 2f, "still faster after 2 s");
        }

        static float CurveTorqueAt(float rpm) { return (float)(150.0 * (1.0 - rpm / 8000.0)); }

        [Test]
        public void ReverseWhileRollingForwardBrakesWithoutPushingOnAndShiftsOnlyWhenNearlyStopped()
        {
            PlayerTruck truck = Settled();
            TouchFeed.One(900, 300, 2);
            Drive(truck, 80);
            Assert.Greater(truck.rigidbody.velocity.z, 3f);
            TouchFeed.One(100, 300, 2);   // now on the left half
            List<StepRecord> steps = Drive(truck, 200);

            float lastSpeedBeforeStep = Read(truck).speed;
            bool reversed = false;
            float previousSpeed = steps[0].speed;
            for (int i = 1; i < steps.Count; ++i)
            {
                StepRecord s = steps[i];
                string at = "step " + i + " speed " + previousSpeed;
                if (s.gear == 0 && !reversed)
                {
                    reversed = true;
                    // The shift came in a step that began at 0.1 m/s or less.
                    Assert.LessOrEqual(previousSpeed, 0.1f, at);
                }
                if (!reversed)
                {
                    Assert.GreaterOrEqual(s.gear, 1, at);
                    if (previousSpeed > 0.1f)
                    {
                        Assert.IsTrue(s.braking, at);
                        Assert.AreEqual(2000f, s.brakeFront, at);
                        Assert.AreEqual(2000f, s.brakeRear, at);
                        // Braking never drives the truck on.
                        Assert.LessOrEqual(s.motorFront, 0f, at);
                    }
                }
                previousSpeed = s.speed;
            }
            lastSpeedBeforeStep = steps[steps.Count - 1].speed;
            Assert.IsTrue(reversed, "the truck went into reverse once stopped");
            Assert.Less(lastSpeedBeforeStep, -0.5f, "and then backs up");
            Assert.Less(steps[steps.Count - 1].motorFront, 0f);
            Assert.AreEqual(0f, steps[steps.Count - 1].brakeFront, "backing up is no braking");
        }

        [Test]
        public void ScalingTheThrottleForAnEffectPutsItInTopGear()
        {
            PlayerTruck truck = Settled();
            truck.enabled = false;
            truck.throttle = 0.5f;
            truck.ScaleThrottle(2f, true);
            Assert.AreEqual(1f, truck.throttle);
            Assert.AreEqual(5, truck.gear);
            truck.ScaleThrottle(4f, false);
            Assert.AreEqual(0.25f, truck.throttle);
            Assert.AreEqual(5, truck.gear);
        }

        [Test]
        public void FallingBelowTheLimitFailsTheLevelWhileTheControlsAreActive()
        {
            PlayerTruck truck = m_Scene.Truck<PlayerTruck>(new Vector3(0, 5f, 30f));
            m_Scene.ground.transform.position = new Vector3(0, -100f, -2000f);   // nothing below
            LevelController controller = m_Scene.level.controller;
            Assert.AreEqual(-10f, controller.fallLimitY);
            for (int i = 0; i < 200 && controller.controlsActive; ++i)
                TruckScene.Step(1);
            Assert.IsFalse(controller.controlsActive, "the fall failed the level");
            Assert.Less(truck.transform.position.y, -10f);
            Assert.Greater(truck.transform.position.y, -12f, "as soon as it passed the limit");
        }
    }

    // The truck's statistics and sounds from its wheels' contacts: jumps, flips, wheelies and
    // impacts, worked one frame at a time on a truck whose own updates are stopped.
    [TestFixture]
    public class PlayerTruckEventTests
    {
        TruckScene m_Scene;
        PlayerTruck m_Truck;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new TruckScene(1024, 768);
            m_Truck = m_Scene.Truck<PlayerTruck>(new Vector3(0, 3f, 0));
            m_Truck.rigidbody.isKinematic = true;
            TruckScene.Step(2);
            m_Truck.enabled = false;
        }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        void Ground(bool front, bool rear)
        {
            m_Truck.wheels[0].grounded = front;
            m_Truck.wheels[1].grounded = rear;
        }

        void At(float y, float z)
        {
            m_Truck.transform.position = new Vector3(0, y, z);
        }

        [Test]
        public void AJumpNeedsMoreThanTheAirTimeAndMoreThanTheClearance()
        {
            var cases = new[]
            {
                new { frames = 2, height = 3f, jumping = false },   // 0.2 s is not more than 0.2 s
                new { frames = 3, height = 3f, jumping = true },
                new { frames = 5, height = 0.5f, jumping = false },  // 0.5 of clearance is not more
                new { frames = 5, height = 0.6f, jumping = true },
            };
            SmoothFollower rig = (SmoothFollower)m_Scene.level.Make("Rig").AddComponent(typeof(SmoothFollower));
            rig.enabled = false;
            m_Truck.cameraRig = rig;
            foreach (var c in cases)
            {
                string what = c.frames + " frames at " + c.height;
                At(c.height, 0);
                Ground(true, true);
                m_Truck.UpdateJump(0.1f);
                m_Truck.jumping = false;
                Assert.AreEqual(0f, m_Truck.airTime, what);
                Ground(false, false);
                for (int i = 0; i < c.frames; ++i)
                    m_Truck.UpdateJump(0.1f);
                Assert.AreEqual(c.jumping, m_Truck.jumping, what);
                if (!c.jumping)
                    continue;
                // In the jump the camera leads by the clearance, and after it by nothing.
                m_Truck.UpdateJump(0.1f);
                Assert.AreEqual(c.height * 1.2f, rig.leadScaleTarget, 1e-3f, what);
                Ground(false, true);
                m_Truck.UpdateJump(0.1f);
                Assert.IsFalse(m_Truck.jumping, what);
                Assert.AreEqual(0f, rig.leadScaleTarget, what);
            }
        }

        // One jump turning by `turn` degrees a frame for `frames` frames, landing at the end.
        void Jump(float turn, int frames, ref float pitch)
        {
            m_Truck.jumping = true;
            for (int i = 0; i < frames; ++i)
            {
                pitch += turn;
                m_Truck.rigidbody.rotation = Quaternion.Euler(pitch, 0, 0);
                m_Truck.UpdateFlip();
            }
            m_Truck.jumping = false;
            m_Truck.UpdateFlip();
        }

        [Test]
        public void AFlipNeedsThreeHundredAndTwentyDegreesWithinOneJump()
        {
            var cases = new[]
            {
                new { turn = 41f, frames = 7, flips = 0 },    // 287
                new { turn = 41f, frames = 8, flips = 1 },    // 328
                new { turn = -41f, frames = 8, flips = 1 },   // backwards too
                new { turn = 20f, frames = 9, flips = 0 },    // 180
            };
            foreach (var c in cases)
            {
                LevelScene.ClearPrefs();
                float pitch = 0f;
                m_Truck.rigidbody.rotation = Quaternion.identity;
                m_Truck.UpdateFlip();
                Jump(c.turn, c.frames, ref pitch);
                Assert.AreEqual(c.flips, LevelScene.Stored(AchievementTypes.FullFlip), c.turn + " x " + c.frames);
                Assert.AreEqual(0f, m_Truck.flipAngle);
            }
        }

        [Test]
        public void AJumpCountsOnlyItsOwnTurnNotTheTurnOnTheGroundBeforeIt()
        {
            float pitch = 0f;
            m_Truck.rigidbody.rotation = Quaternion.identity;
            m_Truck.UpdateFlip();
            Jump(25f, 8, ref pitch);                 // 200 degrees, no flip
            // Back on its wheels on the ground, then a jump of 170 degrees.
            pitch = 0f;
            m_Truck.rigidbody.rotation = Quaternion.identity;
            m_Truck.UpdateFlip();
            Jump(17f, 10, ref pitch);
            Assert.AreEqual(0, LevelScene.Stored(AchievementTypes.FullFlip));
        }

        [Test]
        public void AWheelieRecordsItsWholeMetresOnlyPastOneHundred()
        {
            var cases = new[]
            {
                new { length = 100f, stored = 0 },
                new { length = 100.5f, stored = 100 },
                new { length = 250.75f, stored = 250 },
            };
            foreach (var c in cases)
            {
                LevelScene.ClearPrefs();
                At(3, 10);
                Ground(true, true);
                m_Truck.UpdateWheelie();
                Assert.AreEqual(10f, m_Truck.wheelieStartZ);
                Ground(false, true);
                At(3, 10 + c.length / 2);
                m_Truck.UpdateWheelie();
                Ground(false, false);    // a hop on the way does not end it
                At(3, 10 + c.length * 0.75f);
                m_Truck.UpdateWheelie();
                Ground(false, true);
                At(3, 10 + c.length);
                m_Truck.UpdateWheelie();
                Assert.AreEqual(c.length, m_Truck.wheelieDistance, 1e-3f);
                Assert.AreEqual(0, LevelScene.Stored(AchievementTypes.LongestWheelie), "not before the front lands");
                Ground(true, true);
                m_Truck.UpdateWheelie();
                Assert.AreEqual(c.stored, LevelScene.Stored(AchievementTypes.LongestWheelie), "length " + c.length);
                Assert.AreEqual(0f, m_Truck.wheelieDistance);
            }
        }

        static int Playing(AudioClip clip)
        {
            int count = 0;
            if (SoundManager.instance != null && SoundManager.instance.pool != null)
                foreach (AudioSource source in SoundManager.instance.pool)
                    if (source != null && source.clip == clip && source.isPlaying)
                        ++count;
            return count;
        }

        static string PoolText()
        {
            string text = SoundManager.instance == null ? "no manager" : "pool";
            if (SoundManager.instance != null && SoundManager.instance.pool != null)
                foreach (AudioSource source in SoundManager.instance.pool)
                    text += " " + (source.clip != null ? source.clip.name : "-") + ":" + source.isPlaying;
            return text;
        }

        static float VolumeOf(AudioClip clip)
        {
            foreach (AudioSource source in SoundManager.instance.pool)
                if (source != null && source.clip == clip && source.isPlaying)
                    return source.volume;
            return -1f;
        }

        [Test]
        public void AnImpactSoundsOnceForEachRiseAndAnEmptyHistoryOnlyRearms()
        {
            AudioClip light = AudioClip.Create("light", 44100, 1, 44100, false, false);
            AudioClip heavy = AudioClip.Create("heavy", 44100, 1, 44100, false, false);
            m_Truck.lightImpactSounds = new[] { light };
            m_Truck.heavyImpactSounds = new[] { heavy };
            m_Scene.level.Adopt(SoundManager.Instance.gameObject);
            m_Truck.forceHistory.Clear();   // as the truck starts: its own frames ran in the set-up
            // Per frame: the largest wheel force; the means of the last four before and after it
            // are in the comments. A rise above 2000 sounds, above 4000 heavily too, unless the
            // frame before sounded.
            var frames = new[]
            {
                new { force = 0f, armed = true, sounded = 0 },        // empty history: 0/0
                new { force = 10000f, armed = false, sounded = 1 },   // 0 -> 5000
                new { force = 20000f, armed = true, sounded = 1 },    // 5000 -> 10000, just sounded
                new { force = 30000f, armed = false, sounded = 2 },   // 10000 -> 15000
                new { force = 30000f, armed = true, sounded = 2 },    // 15000 -> 22500, just sounded
                new { force = 38000f, armed = false, sounded = 3 },   // 22500 -> 29500
                new { force = 38000f, armed = true, sounded = 3 },    // 29500 -> 34000, just sounded
                new { force = 38000f, armed = true, sounded = 3 },    // 34000 -> 36000, too small
            };
            foreach (var f in frames)
            {
                m_Truck.maxWheelForce = f.force;
                m_Truck.UpdateImpacts();
                Assert.AreEqual(f.armed, m_Truck.impactArmed, "force " + f.force);
                Assert.AreEqual(f.sounded, Playing(light), "force " + f.force + " " + PoolText());
                Assert.AreEqual(f.sounded, Playing(heavy), "force " + f.force + " " + PoolText());
            }
            Assert.AreEqual(4, m_Truck.forceHistory.Count);
            CollectionAssert.AreEqual(new[] { 38000f, 38000f, 38000f, 30000f }, m_Truck.forceHistory);
            foreach (AudioSource source in SoundManager.instance.pool)
                source.Stop();

            // A rise of 3000 sounds lightly only, at 0.2 + 3000 x 0.00006 = 0.38.
            m_Truck.forceHistory.Clear();
            m_Truck.forceHistory.AddRange(new[] { 0f, 0f, 0f });
            m_Truck.impactArmed = true;
            m_Truck.maxWheelForce = 12000f;
            m_Truck.UpdateImpacts();
            Assert.AreEqual(0.38f, VolumeOf(light), 1e-4f);
            Assert.AreEqual(0, Playing(heavy));
            Assert.IsFalse(float.IsNaN(m_Truck.Average(m_Truck.forceHistory)));
            Assert.IsTrue(float.IsNaN(m_Truck.Average(new List<float>())));
        }
    }
}
