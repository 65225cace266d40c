using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Power-ups: the shared clock freeze, the upgrade counter and the truck's timed effects.
    [TestFixture]
    public class PowerUpTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        PowerUpPickup Pickup(string name, int kind)
        {
            PowerUpPickup pickup = m_Scene.Add<PowerUpPickup>(name);
            pickup.kind = kind;
            pickup.currentKind = kind;
            return pickup;
        }

        // Runs frames of `step` seconds until the game time passed `until` (absolute).
        static void RunUntil(float until, double step)
        {
            int guard = 0;
            while (Time.time < until && ++guard < 10000)
                Frames.Run(1, step);
        }

        [Test]
        public void TwoFreezesOneSecondApartHoldTheClockSixSecondsAndMoveItsStartBySix()
        {
            LevelTimer timer = m_Scene.Add<LevelTimer>("Clock");
            PowerUpPickup first = Pickup("First", PowerUpPickup.ClockFreeze);
            PowerUpPickup second = Pickup("Second", PowerUpPickup.ClockFreeze);
            Frames.Run(1, 0.05);
            Assert.AreSame(timer, LevelTimer.Instance);
            timer.StartTimer(true);
            Frames.Run(20, 0.05);
            float start = timer.startTime;

            float t0 = Time.time;
            first.UsePending();
            float held = timer.Elapsed();
            Assert.IsFalse(timer.running);
            Assert.IsTrue(PowerUpPickup.freezeActive);
            RunUntil(t0 + 1.0f, 0.05);
            second.UsePending();

            // Standing still until 6 s after the first, whatever frames pass.
            RunUntil(t0 + 5.8f, 0.05);
            Assert.IsFalse(timer.running, "at " + (Time.time - t0));
            Assert.AreEqual(held, timer.Elapsed(), 1e-6);
            Assert.IsTrue(PowerUpPickup.freezeActive);

            RunUntil(t0 + 6.2f, 0.05);
            Assert.IsTrue(timer.running, "at " + (Time.time - t0));
            Assert.IsFalse(PowerUpPickup.freezeActive);
            Assert.AreEqual(6.0, timer.startTime - start, 1e-4);
            // It runs on from the held time, not from where it would have been.
            RunUntil(t0 + 7.0f, 0.05);
            Assert.AreEqual(held + (Time.time - t0 - 6.0), timer.Elapsed(), 0.06);
            Assert.IsFalse(first.ready);
            Assert.IsFalse(second.ready);
        }

        // The freeze is shared by every pickup and outlives none: when the pickup that holds the
        // clock goes (the level ends mid-freeze), the next freeze holds the clock again.
        [Test]
        public void APickupThatGoesMidFreezeLeavesNoFreezeBehind()
        {
            LevelTimer timer = m_Scene.Add<LevelTimer>("Clock");
            PowerUpPickup first = Pickup("First", PowerUpPickup.ClockFreeze);
            Frames.Run(1, 0.05);
            timer.StartTimer(true);
            first.UsePending();
            Frames.Run(10, 0.05);
            Assert.IsTrue(PowerUpPickup.freezeActive);
            Object.DestroyImmediate(first.gameObject);
            Assert.IsFalse(PowerUpPickup.freezeActive);
            Assert.AreEqual(float.MaxValue, PowerUpPickup.freezeStart);

            timer.StartTimer(true);
            PowerUpPickup next = Pickup("Next", PowerUpPickup.ClockFreeze);
            Frames.Run(1, 0.05);
            next.UsePending();
            Assert.IsFalse(timer.running, "a new freeze holds the clock");
            Assert.IsTrue(PowerUpPickup.freezeActive);
        }

        [Test]
        public void EachUseSpendsOneUpgradeAndTheCounterStopsAtZero()
        {
            int[,] cases = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { -5, 0 }, { int.MinValue, 0 } };
            for (int c = 0; c < cases.GetLength(0); ++c)
            {
                PowerUpPickup pickup = Pickup("Pickup" + c, PowerUpPickup.ClockFreeze);
                PlayerPrefs.SetInt(GameNames.Preferences.UpgradeCounter, cases[c, 0]);
                pickup.upgraded = true;
                pickup.UseKind(PowerUpPickup.Boost);
                string what = "counter " + cases[c, 0];
                Assert.AreEqual(cases[c, 1], PlayerPrefs.GetInt(GameNames.Preferences.UpgradeCounter), what);
                Assert.AreEqual(cases[c, 1] > 0, pickup.upgraded, what);
            }
        }

        [Test]
        public void AnUpgradedFreezeLastsItsLongerTime()
        {
            LevelTimer timer = m_Scene.Add<LevelTimer>("Clock");
            PowerUpPickup pickup = Pickup("Pickup", PowerUpPickup.ClockFreeze);
            PlayerPrefs.SetInt(GameNames.Preferences.UpgradeCounter, 3);
            Frames.Run(1, 0.05);
            Assert.IsTrue(pickup.upgraded);
            timer.StartTimer(true);
            float start = timer.startTime;
            float t0 = Time.time;
            pickup.UsePending();
            RunUntil(t0 + 4.3f, 0.05);
            Assert.IsFalse(timer.running);
            RunUntil(t0 + 4.7f, 0.05);
            Assert.IsTrue(timer.running);
            Assert.AreEqual(4.5, timer.startTime - start, 1e-4);
        }

        [Test]
        public void TheTruckCollectsAPickupOnceAndHoldsItUntilUsed()
        {
            GameObject icon = m_Scene.Shown(GameNames.Objects.PowerIcon, Color.white);
            GameObject truck = m_Scene.Make(GameNames.Objects.Truck);
            TruckEffects effects = truck.AddComponent<TruckEffects>();
            GameObject other = m_Scene.Make("Other");
            BoxCollider otherCollider = other.AddComponent<BoxCollider>();
            GameObject truckBody = m_Scene.Make("TruckBody");
            truckBody.tag = GameNames.Tags.Truck;
            BoxCollider truckCollider = truckBody.AddComponent<BoxCollider>();

            GameObject shown = m_Scene.Shown("Pickup", Color.white);
            PowerUpPickup pickup = shown.AddComponent<PowerUpPickup>();
            pickup.kind = PowerUpPickup.Stance;
            pickup.materialKind1 = m_Scene.Shown("Look", Color.red).renderer.material;
            Assert.AreSame(icon, pickup.icon);
            Assert.AreSame(effects, pickup.truckEffects);
            icon.renderer.enabled = false;

            shown.SendMessage("OnTriggerEnter", otherCollider);
            Assert.IsFalse(pickup.collected);
            Assert.IsTrue(shown.renderer.enabled);

            shown.SendMessage("OnTriggerEnter", truckCollider);
            Assert.IsTrue(pickup.collected);
            Assert.IsTrue(pickup.ready);
            Assert.IsFalse(shown.renderer.enabled);
            Assert.IsTrue(icon.renderer.enabled);
            Assert.AreSame(pickup, effects.pickup);
            Assert.AreEqual(Color.red, icon.renderer.material.color);

            // A second touch collects nothing more: the kind held stays the first one.
            pickup.kind = PowerUpPickup.Boost;
            shown.SendMessage("OnTriggerEnter", truckCollider);
            Assert.AreEqual(PowerUpPickup.Stance, pickup.currentKind);

            // The editor's reset, either way, shows it again to be collected anew.
            pickup.OnPlayModeChanged(true);
            Assert.IsFalse(pickup.collected);
            Assert.IsTrue(shown.renderer.enabled);
        }

        // A plain kinematic body under the truck's name carrying the effects, and a stance pickup
        // it collected: the truck's own controller is not needed for the stance.
        PowerUpPickup HeldStance(out Rigidbody body, out TruckEffects effects)
        {
            GameObject truck = m_Scene.Make(GameNames.Objects.Truck);
            body = truck.AddComponent<Rigidbody>();
            truck.AddComponent<BoxCollider>();
            body.isKinematic = true;
            effects = truck.AddComponent<TruckEffects>();
            PowerUpPickup pickup = Pickup("Pickup", PowerUpPickup.Stance);
            Frames.Run(1, 0.05);
            pickup.Activate(PowerUpPickup.Stance);
            return pickup;
        }

        // The stance on a plain body (the truck's own controller is not needed for it): a lower
        // centre of mass for 5 s, the visual blinking from 3 s, then everything as before.
        [Test]
        public void TheStanceHoldsALowCentreOfMassForFiveSecondsAndBlinksAfterThree()
        {
            GameObject icon = m_Scene.Shown(GameNames.Objects.PowerIcon, Color.white);
            GameObject visual = m_Scene.Shown(GameNames.Objects.EffectVisualA, new Color(1, 1, 1, 0.5f));
            Rigidbody body;
            TruckEffects effects;
            PowerUpPickup pickup = HeldStance(out body, out effects);
            Assert.AreSame(pickup, effects.pickup);

            float t0 = Time.time;
            pickup.UsePending();
            Assert.IsFalse(pickup.ready);
            Assert.IsFalse(icon.renderer.enabled);
            Assert.IsTrue(visual.renderer.enabled);
            Assert.AreEqual(1.0f, visual.renderer.material.color.a, 1e-6);

            List<float> alphas = new List<float>();
            while (Time.time - t0 < 4.9f)
            {
                Frames.Run(1, 0.05);
                Assert.AreEqual(new Vector3(0f, -2f, 0.3f), body.centerOfMass, "at " + (Time.time - t0));
                alphas.Add(visual.renderer.material.color.a);
                if (Time.time - t0 < 2.9f)
                    Assert.AreEqual(1.0f, alphas[alphas.Count - 1], 1e-6, "no blink yet at " + (Time.time - t0));
            }
            CollectionAssert.Contains(alphas, 0.3f);
            RunUntilPast(t0 + 5.2f);
            Assert.AreEqual(new Vector3(0f, -1.2f, 0.3f), body.centerOfMass);
            Assert.IsFalse(visual.renderer.enabled);
            Assert.IsFalse(icon.renderer.enabled);
        }

        static void RunUntilPast(float until)
        {
            int guard = 0;
            while (Time.time < until && ++guard < 10000)
                Frames.Run(1, 0.05);
        }

        // The boost on a plain body: its exhaust thrusts hard for 0.3 s, then steadily, while the
        // centre of mass is low, for 5 s (7.5 s upgraded).
        [Test]
        public void TheBoostThrustsHardFirstThenSteadilyUntilItsTimeIsUp()
        {
            foreach (bool upgraded in new[] { false, true })
            {
                Rigidbody body;
                TruckEffects effects;
                PowerUpPickup pickup = HeldStance(out body, out effects);
                GameObject exhaust = m_Scene.Make("Exhaust");
                ParticleEmitter emitter = (ParticleEmitter)exhaust.AddComponent("EllipsoidParticleEmitter");
                Assert.IsNotNull(emitter);
                effects.emitters = new[] { emitter };
                pickup.currentKind = PowerUpPickup.Boost;
                PlayerPrefs.SetInt(GameNames.Preferences.UpgradeCounter, upgraded ? 2 : 0);
                float t0 = Time.time;
                pickup.UsePending();
                Assert.AreEqual(upgraded, pickup.upgraded);
                float duration = upgraded ? 7.5f : 5f;
                string what = upgraded ? "upgraded" : "plain";
                while (Time.time - t0 < duration - 0.1f)
                {
                    float since = Time.time - t0;
                    Frames.Run(1, 0.05);
                    Assert.AreEqual(new Vector3(0f, -2f, 0.3f), body.centerOfMass, what + " at " + since);
                    if (since < 0.25f)
                        Assert.AreEqual(-9f, emitter.worldVelocity.y, what + " at " + since);
                    else if (since > 0.35f)
                        Assert.AreEqual(-3f, emitter.worldVelocity.y, what + " at " + since);
                }
                while (Time.time - t0 < duration + 0.2f)
                    Frames.Run(1, 0.05);
                Assert.AreEqual(new Vector3(0f, -1.2f, 0.3f), body.centerOfMass, what + ": over");
                Object.DestroyImmediate(effects.gameObject);
                Object.DestroyImmediate(pickup.gameObject);
            }
        }

        [Test]
        public void ReturningToEditingEndsARunningEffectAtOnce()
        {
            Rigidbody body;
            TruckEffects effects;
            PowerUpPickup pickup = HeldStance(out body, out effects);
            pickup.UsePending();
            Frames.Run(10, 0.05);
            Assert.AreEqual(new Vector3(0f, -2f, 0.3f), body.centerOfMass);
            effects.OnPlayModeChanged(true);
            Assert.AreEqual(new Vector3(0f, -1.2f, 0.3f), body.centerOfMass);
            Frames.Run(2, 0.05);
            Assert.AreEqual(new Vector3(0f, -1.2f, 0.3f), body.centerOfMass, "the hold ended and writes no more");
        }
    }

    // The platform that sinks under the truck.
    [TestFixture]
    public class SinkingPlatformTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        SinkingPlatform Platform(float sinkRate, out Rigidbody truck)
        {
            GameObject body = m_Scene.Make(GameNames.Objects.Truck);
            body.layer = Layers.Truck;
            body.AddComponent<BoxCollider>();
            // A free body (it falls, nothing is under it) keeps the speed along z it is given.
            truck = body.AddComponent<Rigidbody>();
            truck.drag = 0.1f;
            GameObject holder = m_Scene.Make("Platform");
            holder.transform.localPosition = new Vector3(0, 5, 0);
            SinkingPlatform platform = holder.AddComponent<SinkingPlatform>();
            platform.sinkRate = sinkRate;
            Frames.Run(4, 0.04);   // start-up, and the truck's drag read after 0.11 s
            Assert.AreSame(truck, platform.truckBody);
            Assert.AreEqual(5f, platform.restY);
            Assert.AreEqual(0.1f, platform.baseDrag, 1e-6);
            return platform;
        }

        // One update per frame of the update interval; the sink of each from its own frame time.
        static float SinkOfOneUpdate(SinkingPlatform platform)
        {
            float before = platform.platform.localPosition.y;
            Frames.Run(1, 0.04);
            return before - platform.platform.localPosition.y;
        }

        [Test]
        public void ASlowerTruckSinksItFasterUpToTheCapPerUpdate()
        {
            // speed along z -> sink of one update of 0.04 s, for a sink rate of 0.0001 (the drag
            // slows the body a little within the frame, hence the tolerance)
            float[,] cases = { { 0f, 0.0004f }, { 0.005f, 0.0004f }, { 0.02f, 0.0002f }, { -0.02f, 0.0002f }, { 1f, 0.000004f } };
            Rigidbody truck;
            SinkingPlatform platform = Platform(0.0001f, out truck);
            platform.truckOnPlatform = true;
            for (int c = 0; c < cases.GetLength(0); ++c)
            {
                truck.velocity = new Vector3(0, 0, cases[c, 0]);
                Assert.AreEqual(cases[c, 1], SinkOfOneUpdate(platform), cases[c, 1] * 0.05 + 5e-7, "speed " + cases[c, 0]);
            }

            // A fast sink rate under a still truck is held to 0.02 an update, and to the floor.
            platform.sinkRate = 10f;
            truck.velocity = Vector3.zero;
            for (int i = 0; i < 100; ++i)
            {
                float sink = SinkOfOneUpdate(platform);
                Assert.LessOrEqual(sink, 0.02f + 1e-6f);
                Assert.GreaterOrEqual(platform.platform.localPosition.y, 3.6f);
            }
            Assert.AreEqual(3.6f, platform.platform.localPosition.y, 1e-5);
            // The deeper it is, the harder it brakes, never past 1.
            Assert.AreEqual(1f, truck.drag, 1e-6);
        }

        [Test]
        public void LeavingRestoresTheDragAndItRisesBackToRestAndNoHigher()
        {
            Rigidbody truck;
            SinkingPlatform platform = Platform(10f, out truck);
            platform.truckOnPlatform = true;
            for (int i = 0; i < 10; ++i)
                SinkOfOneUpdate(platform);
            Assert.AreEqual(4.8f, platform.platform.localPosition.y, 1e-4);
            Assert.Greater(truck.drag, 0.1f);

            platform.gameObject.SendMessage("OnTriggerExit", truck.collider);
            Assert.IsFalse(platform.truckOnPlatform);
            Assert.AreEqual(0.1f, truck.drag, 1e-6);
            // 0.8 per second: 0.032 an update, until back at 5.
            float rise = -SinkOfOneUpdate(platform);
            Assert.AreEqual(0.032f, rise, 1e-4);
            for (int i = 0; i < 20; ++i)
                SinkOfOneUpdate(platform);
            Assert.AreEqual(5f, platform.platform.localPosition.y, 1e-6);
            Assert.AreEqual(0f, platform.depth, 1e-6);

            platform.gameObject.SendMessage("OnTriggerEnter", truck.collider);
            Assert.IsTrue(platform.truckOnPlatform);
        }
    }

    // The pitch of every sound, bent on real time for a slow motion.
    [TestFixture]
    public class PitchBenderTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void BendingToAHalfTakesOneAndTwoThirdsRealSecondsWhateverTheTimeScale()
        {
            foreach (float scale in new[] { 1f, 0.25f, 0.05f })
            {
                AudioSource a = m_Scene.Add<AudioSource>("A" + scale);
                AudioSource b = m_Scene.Add<AudioSource>("B" + scale);
                PitchBender bender = m_Scene.Add<PitchBender>("Bender" + scale);
                Frames.Run(1, 0.05);
                Time.timeScale = scale;
                bender.StartCoroutine(bender.BendPitch(0.5f));
                Frames.Run(10, 0.1);   // 1 real second
                Assert.AreEqual(0.7f, a.pitch, 0.011, "scale " + scale);
                Assert.AreEqual(a.pitch, b.pitch, 1e-6);
                Frames.Run(6, 0.1);
                Assert.Greater(a.pitch, 0.5f, "scale " + scale + ": not there before 5/3 s");
                Frames.Run(2, 0.1);
                Assert.AreEqual(0.5f, a.pitch, 1e-6, "scale " + scale);
                Frames.Run(10, 0.1);
                Assert.AreEqual(0.5f, a.pitch, 1e-6, "it stays at the target");

                // A source gone mid-bend is skipped; a reset puts the rest back and stops the bend.
                Object.DestroyImmediate(b.gameObject);
                Frames.Run(1, 0.1);
                bender.OnPlayModeChanged(true);
                Frames.Run(3, 0.1);
                Assert.AreEqual(1f, a.pitch, 1e-6);
                Time.timeScale = 1;
                Object.DestroyImmediate(bender.gameObject);
                Object.DestroyImmediate(a.gameObject);
            }
        }

        [Test]
        public void AResetStopsTheTruckEffectsOnASoundingObject()
        {
            GameObject truck = m_Scene.Make(GameNames.Objects.Truck);
            AudioSource engine = truck.AddComponent<AudioSource>();
            TruckEffects effects = truck.AddComponent<TruckEffects>();
            engine.pitch = 0.6f;
            PitchBender bender = m_Scene.Add<PitchBender>("Bender");
            bender.truckEffects = effects;
            bender.ResetPitch();
            Assert.AreEqual(1f, engine.pitch, 1e-6);
            Assert.IsTrue(effects.stop);
            // Bending starts by letting the effects run again.
            bender.StartCoroutine(bender.BendPitch(0.9f));
            Assert.IsFalse(effects.stop);
        }
    }
}
