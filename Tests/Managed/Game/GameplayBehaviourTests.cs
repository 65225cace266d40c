using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The level's small behaviours: the finish gate and its burst, the cargo zone, the ground
    // timer, the skin selector, the track spawner and the slow-motion passenger.
    [TestFixture]
    public class GameplayBehaviourTests
    {
        LevelScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new LevelScene(8, GameNames.Scenes.Play, true); }

        [TearDown]
        public void TearDown()
        {
            m_Scene.Dispose();
            SkinSelector.Instance = null;
            SlowMotionPassenger.sharedLoop = null;
            PlayerPrefs.DeleteKey(GameNames.Preferences.TruckSkin);
        }

        // An engine message as the physics step sends it.
        static void Send(Component receiver, string message, object argument)
        {
            for (System.Type type = receiver.GetType(); type != null; type = type.BaseType)
            {
                MethodInfo method = type.GetMethod(message, BindingFlags.NonPublic | BindingFlags.Public |
                                                            BindingFlags.Instance | BindingFlags.DeclaredOnly);
                if (method != null)
                {
                    method.Invoke(receiver, new[] { argument });
                    return;
                }
            }
            Assert.Fail(receiver.GetType().Name + " has no " + message);
        }

        Collider Body(string name, int layer, Vector3 at)
        {
            GameObject body = m_Scene.Make(name);
            body.layer = layer;
            body.transform.position = at;
            return (Collider)body.AddComponent(typeof(BoxCollider));
        }

        int Clones(string name)
        {
            int count = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject gameObject = (GameObject)found;
                if (gameObject.name == name + "(Clone)")
                {
                    ++count;
                    m_Scene.Adopt(gameObject);
                }
            }
            return count;
        }

        [Test]
        public void ABurstHoldsTwentyPiecesPerUnitUpToFifteen()
        {
            var cases = new[]
            {
                new { amount = 1f, pieces = 15 }, new { amount = 0.75f, pieces = 15 }, new { amount = 0.5f, pieces = 10 },
                new { amount = 0.05f, pieces = 1 }, new { amount = 0.049f, pieces = 0 }, new { amount = -2f, pieces = 0 },
                new { amount = 3f, pieces = 15 },
            };
            foreach (var c in cases)
                Assert.AreEqual(c.pieces, BurstSpawner.PieceCount(c.amount), "amount " + c.amount);

            GameObject piece = m_Scene.Make("Spark");
            BurstSpawner burst = (BurstSpawner)m_Scene.Make("Burst").AddComponent(typeof(BurstSpawner));
            burst.transform.position = new Vector3(5, 7, 40);
            burst.prefabs = new[] { piece };
            burst.radius = 2f;
            CoroutineProbe probe = (CoroutineProbe)m_Scene.Make("Probe").AddComponent(typeof(CoroutineProbe));
            probe.Begin(burst.Spawn(0.5f));
            Frames.Run(4, 0.05);
            Assert.Less(Clones("Spark"), 10, "one piece each 0.05 s");
            Frames.Run(20, 0.05);
            Assert.IsTrue(probe.done);
            Assert.AreEqual(10, Clones("Spark"));
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject spark = (GameObject)found;
                if (spark.name != "Spark(Clone)")
                    continue;
                Vector3 p = spark.transform.position;
                Assert.AreEqual(-20f, p.x, 2.0001f, "beside the track");
                Assert.AreEqual(7f, p.y, 2.0001f);
                Assert.AreEqual(40f, p.z, 2.0001f);
            }
        }

        FinishGate Gate(out GameObject mover, out BurstSpawner burst)
        {
            GameObject gate = m_Scene.Make("Gate");
            gate.AddComponent(typeof(BoxCollider));
            GameObject gauge = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            gauge.transform.position = new Vector3(0, 4, 100);   // no mesh: its bounds are its position
            mover = m_Scene.Make("Mover");
            mover.transform.position = new Vector3(1, 0, 100);
            GameObject top = m_Scene.Make("Top");
            top.transform.position = new Vector3(0, 9, 100);
            burst = (BurstSpawner)m_Scene.Make("Burst").AddComponent(typeof(BurstSpawner));
            burst.prefabs = new[] { m_Scene.Make("Spark") };
            FinishGate finish = (FinishGate)gate.AddComponent(typeof(FinishGate));
            finish.gaugeRenderer = gauge.renderer;
            finish.mover = mover.transform;
            finish.top = top.transform;
            finish.burst = burst;
            Frames.Run(1, 0.05);
            return finish;
        }

        [Test]
        public void TheFinishGateCompletesTheLevelOnceForTheTruckOnly()
        {
            GameObject mover;
            BurstSpawner burst;
            FinishGate finish = Gate(out mover, out burst);
            finish.gaugeBottom = 0f;
            finish.gaugeTop = 5f;
            Send(finish, "OnTriggerEnter", Body("Passenger", Layers.Passenger, new Vector3(0, 5, 100)));
            Assert.IsTrue(m_Scene.controller.controlsActive, "a passenger does not finish");
            Send(finish, "OnTriggerEnter", Body(GameNames.Objects.Truck, Layers.Truck, new Vector3(0, 5, 100)));
            Assert.IsFalse(m_Scene.controller.controlsActive, "the truck finished");
            Frames.Run(200, 0.05);
            Assert.AreEqual(15, Clones("Spark"), "at the gauge's top: amount 1, 15 pieces");
            // The mover rises to 2 above the truck, but no higher than the top.
            Assert.AreEqual(7f, mover.transform.position.y, 0.05f);
            Assert.AreEqual(1f, mover.transform.position.x, 1e-4f);
            // Later contacts do nothing: the level is no longer playing.
            Send(finish, "OnTriggerEnter", Body("Truck2", Layers.Truck, new Vector3(0, 5, 100)));
            Frames.Run(30, 0.05);
            Assert.AreEqual(15, Clones("Spark"));
        }

        [Test]
        public void TheGaugeReadsTheTruckHeightAndTheMoverStopsAtTheTop()
        {
            GameObject mover;
            BurstSpawner burst;
            FinishGate finish = Gate(out mover, out burst);
            Assert.AreEqual(4f, finish.gaugeTop, 1e-4f, "measured from the renderer's bounds");
            finish.gaugeBottom = 2f;
            finish.gaugeTop = 6f;
            var cases = new[]
            {
                new { y = 6f, amount = 1f }, new { y = 2f, amount = 0f }, new { y = 3f, amount = 0.25f }, new { y = 10f, amount = 2f },
            };
            foreach (var c in cases)
                Assert.AreEqual(c.amount, finish.GaugeAmount(c.y), 1e-6f, "y " + c.y);
            finish.gaugeTop = finish.gaugeBottom;
            Assert.AreEqual(0f, finish.GaugeAmount(3f), "a flat gauge reads 0, not NaN");

            finish.MoveMover(8f);    // 10 would pass the top at 9
            Frames.Run(60, 0.05);
            Assert.AreEqual(9f, mover.transform.position.y, 0.05f);
            finish.OnPlayModeChanged(true);
            Assert.AreEqual(0f, mover.transform.localPosition.y, 1e-5f, "editing puts the mover back");
        }

        [Test]
        public void TheCargoZoneBoardsAndReleasesPassengersWhileThePlayLasts()
        {
            CargoZone zone = (CargoZone)m_Scene.Make(GameNames.Objects.CargoZone).AddComponent(typeof(CargoZone));
            Immigrant a = m_Scene.Passenger("A", new Vector3(0, 1, 0));
            Immigrant b = m_Scene.Passenger("B", new Vector3(2, 1, 0));
            Frames.Run(2, 0.05);
            a.SetAboard(false);
            b.SetAboard(false);
            Send(zone, "OnTriggerEnter", a.collider);
            Send(zone, "OnTriggerEnter", a.collider);
            Send(zone, "OnTriggerEnter", Body("Ground", Layers.Ground, Vector3.zero));
            Assert.AreEqual(1, zone.Count());
            Assert.IsTrue(a.aboard);
            Assert.AreEqual(new Vector3(0, -Immigrant.AboardForce, 0), ForceOf(a), "pressed onto the bed");
            CollectionAssert.AreEqual(new[] { a }, m_Scene.progress.GetOnBoard());
            Send(zone, "OnTriggerEnter", b.collider);
            Assert.AreEqual(2, zone.Count());
            Send(zone, "OnTriggerExit", a.collider);
            Assert.AreEqual(1, zone.Count());
            Assert.IsFalse(a.aboard);
            Assert.AreEqual(Vector3.zero, ForceOf(a));

            m_Scene.controller.SetControlsActive(false);
            Send(zone, "OnTriggerExit", b.collider);
            Send(zone, "OnTriggerEnter", a.collider);
            Assert.AreEqual(1, zone.Count(), "after the end nothing changes");
            Assert.IsTrue(b.aboard);
            Assert.IsFalse(a.aboard);

            // Back in the editor every passenger is on the bed again.
            zone.OnPlayModeChanged(true);
            Assert.AreEqual(2, zone.Count());
            Assert.IsTrue(a.aboard);
            Assert.AreEqual(float.MaxValue, a.leftBedTime);
        }

        static Vector3 ForceOf(Immigrant passenger)
        {
            Vector3 force;
            Frames.ForceOf((ConstantForce)passenger.GetComponent(typeof(ConstantForce)), out force);
            return force;
        }

        [Test]
        public void TheGroundTimerFailsAfterOneLongStayAndCountsAgainFromZero()
        {
            GroundContactTimer timer = (GroundContactTimer)m_Scene.Make("Timer").AddComponent(typeof(GroundContactTimer));
            timer.limit = 0.25f;
            Collider ground = Body("Ground", Layers.Ground, Vector3.zero);
            Collider passenger = Body("Passenger", Layers.Passenger, Vector3.zero);
            Frames.Run(1, 0.125);
            Assert.AreEqual(0.125f, Time.deltaTime);
            for (int round = 0; round < 2; ++round)
            {
                for (int i = 0; i < 2; ++i)
                {
                    Send(timer, "OnTriggerStay", ground);
                    Send(timer, "OnTriggerStay", passenger);
                }
                Assert.IsTrue(m_Scene.controller.controlsActive, "0.25 s is not more than the limit");
                Send(timer, "OnTriggerStay", ground);
                Assert.IsFalse(m_Scene.controller.controlsActive, "round " + round);
                Assert.AreEqual(0f, timer.elapsed);
                m_Scene.controller.SetControlsActive(true);
                Time.timeScale = 1f;
            }
            Send(timer, "OnTriggerStay", ground);
            Send(timer, "OnTriggerStay", ground);
            Send(timer, "OnTriggerExit", ground);
            Assert.AreEqual(0f, timer.elapsed, "leaving the ground starts again");
        }

        [Test]
        public void TheSkinSelectorCyclesItsMaterialsButNeverPastTheFifteenth()
        {
            GameObject truck = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            truck.name = GameNames.Objects.Truck;
            GameObject extra = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            var cases = new[]
            {
                new { count = 20, from = 14, next = 0 },
                new { count = 20, from = 13, next = 14 },
                new { count = 20, from = 8, next = 9 },
                new { count = 3, from = 0, next = 1 },
                new { count = 3, from = 1, next = 2 },
                new { count = 3, from = 2, next = 0 },
            };
            foreach (var c in cases)
            {
                PlayerPrefs.SetInt(GameNames.Preferences.TruckSkin, c.from);
                SkinSelector selector = (SkinSelector)m_Scene.Make("Skins").AddComponent(typeof(SkinSelector));
                selector.materials = m_Scene.Adopt(Frames.MakeRendererObject(c.count, 1, 1, 1, 1)).renderer.materials;
                selector.extraRenderer = extra.renderer;
                Frames.Run(1, 0.05);
                Assert.AreSame(selector, SkinSelector.Instance);
                Assert.AreEqual(c.from, SkinSelector.GetCurrentSkin());
                selector.SelectNext();
                string what = c.count + " from " + c.from;
                Assert.AreEqual(c.next, SkinSelector.GetCurrentSkin(), what);
                Assert.AreEqual(selector.materials[c.next].GetInstanceID(), truck.renderer.sharedMaterial.GetInstanceID(), what);
                Assert.AreEqual(c.next == 9, extra.renderer.enabled, what + ": the extra part belongs to one skin");
                Object.DestroyImmediate(selector.gameObject);
            }
        }

        [Test]
        public void TheSpawnerLaunchesOnePassengerPerPassedPieceInListOrderOnce()
        {
            GameObject truck = m_Scene.Make(GameNames.Objects.Truck);
            Rigidbody tracked = (Rigidbody)truck.AddComponent(typeof(Rigidbody));
            tracked.isKinematic = true;
            truck.transform.position = new Vector3(0, 0, 10);
            GameObject prefab = m_Scene.Make("Launched");
            ((Rigidbody)prefab.AddComponent(typeof(Rigidbody))).isKinematic = true;
            GameObject point = m_Scene.Make("SpawnPoint");
            point.transform.position = new Vector3(0, 5, 3);
            m_Scene.Make(GameNames.Objects.Passengers);

            List<GameObject> specials = LevelController.Builder.specials;
            float[] zs = { 1, 2, 15, 3, 30 };
            foreach (float z in zs)
            {
                GameObject piece = m_Scene.Make("Special" + z);
                piece.transform.position = new Vector3(0, 0, z);
                specials.Add(piece);
            }
            TrackPassengerSpawner spawner = (TrackPassengerSpawner)m_Scene.Make("Spawner").AddComponent(typeof(TrackPassengerSpawner));
            spawner.passengerPrefab = prefab;
            spawner.trackedBody = tracked;
            spawner.spawnPoint = point.transform;
            spawner.upSpeedMin = spawner.upSpeedMax = 4f;
            int raised = 0;
            spawner.spawned += passenger => ++raised;

            Frames.Run(3, 0.05);
            // The walk stops at the first piece still ahead, though a later one lies behind.
            Assert.AreEqual(2, Clones("Launched"));
            Assert.AreEqual(2, spawner.nextPoint);
            Assert.AreEqual(2, raised);
            Assert.AreEqual(5f, spawner.lastSpawned.transform.position.y, 1e-4f);
            truck.transform.position = new Vector3(0, 0, 20);
            Frames.Run(3, 0.05);
            Assert.AreEqual(4, Clones("Launched"), "15 and then 3, in one frame");
            Assert.IsFalse(spawner.done);
            truck.transform.position = new Vector3(0, 0, 50);
            Frames.Run(3, 0.05);
            Assert.AreEqual(5, Clones("Launched"));
            Assert.IsTrue(spawner.done);
            truck.transform.position = new Vector3(0, 0, 80);
            specials.Add(m_Scene.Make("Late"));
            Frames.Run(3, 0.05);
            Assert.AreEqual(5, Clones("Launched"), "never again in this play");
        }

        SlowMotionPassenger SlowPassenger(Vector3 at)
        {
            GameObject body = m_Scene.Make("Slow");
            body.layer = Layers.Passenger;
            body.transform.position = at;
            body.AddComponent(typeof(BoxCollider));
            Rigidbody rigid = (Rigidbody)body.AddComponent(typeof(Rigidbody));
            rigid.isKinematic = true;
            body.AddComponent(typeof(ConfigurableJoint));
            body.AddComponent(typeof(ConstantForce));
            SlowMotionPassenger passenger = (SlowMotionPassenger)body.AddComponent(typeof(SlowMotionPassenger));
            passenger.checkInterval = 1000f;   // held still in the air, it would otherwise count as lost
            return passenger;
        }

        [Test]
        public void SlowMotionNeverGoesBelowFourTenthsAndAlwaysEndsAtOne()
        {
            GameObject truck = m_Scene.Make(GameNames.Objects.Truck);
            truck.transform.position = new Vector3(0, 0, 0);
            SlowMotionPassenger passenger = SlowPassenger(new Vector3(0, 0, 5));
            Frames.Run(1, 0.1);
            m_Scene.Adopt(GlobalNotifier.Instance.gameObject);
            float lowest = 1f;
            bool slowed = false;
            for (int i = 0; i < 200 && !(slowed && Time.timeScale == 1f); ++i)
            {
                Frames.Run(1, 0.1);
                lowest = Mathf.Min(lowest, Time.timeScale);
                slowed |= passenger.slowMotionActive;
                Assert.GreaterOrEqual(Time.timeScale, 0.4f, "frame " + i);
                Assert.AreEqual(Time.timeScale * 0.025f, Time.fixedDeltaTime, 1e-6f, "the step keeps in proportion");
            }
            Assert.IsTrue(slowed);
            Assert.AreEqual(0.4f, lowest, 1e-6f, "it reaches the floor");
            Assert.AreEqual(1f, Time.timeScale, "the watch ended after 4 s of game time");
            Assert.AreEqual(0.025f, Time.fixedDeltaTime, 1e-7f);
            Assert.IsFalse(passenger.slowMotionActive);
            Assert.AreEqual(0.25f, passenger.rigidbody.drag, 1e-6f);
        }

        [Test]
        public void BoardingOrTheLevelsEndStopsSlowMotionAtOnce()
        {
            GameObject truck = m_Scene.Make(GameNames.Objects.Truck);
            SlowMotionPassenger passenger = SlowPassenger(new Vector3(0, 0, 5));
            Frames.Run(1, 0.1);
            m_Scene.Adopt(GlobalNotifier.Instance.gameObject);
            Frames.Run(3, 0.1);
            Assert.IsTrue(passenger.slowMotionActive);
            Assert.Less(Time.timeScale, 1f);
            m_Scene.progress.ReportBoarding(passenger, true);
            Frames.Run(1, 0.1);
            Assert.IsFalse(passenger.slowMotionActive);
            Assert.AreEqual(1f, Time.timeScale);

            SlowMotionPassenger second = SlowPassenger(new Vector3(0, 0, 6));
            Frames.Run(4, 0.1);
            Assert.IsTrue(second.slowMotionActive);
            second.OnLevelEnd();
            Frames.Run(1, 0.1);
            Assert.AreEqual(1f, Time.timeScale);
            Assert.IsFalse(second.slowMotionActive);
            Assert.IsTrue(truck != null);
        }
    }
}
