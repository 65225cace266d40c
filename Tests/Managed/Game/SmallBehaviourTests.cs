using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Fingers on the screen, as the shell's touch events give them to the next frames.
    internal static class Fingers
    {
        // `count` fingers down at once at (x, y) in their began phase; 0 lifts every finger.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void Set(int count, float x, float y);
    }

    // Engine messages a test sends itself, as the physics step would: found on the component's
    // class or the class it derives from.
    internal static class Messages
    {
        public static void Send(Component receiver, string message, object argument)
        {
            for (Type type = receiver.GetType(); type != null; type = type.BaseType)
            {
                MethodInfo method = type.GetMethod(message, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance |
                                                            BindingFlags.DeclaredOnly);
                if (method != null)
                {
                    method.Invoke(receiver, argument == null ? null : new object[] { argument });
                    return;
                }
            }
            Assert.Fail(receiver.GetType().Name + " has no " + message);
        }

        // A collider on a layer, to enter triggers with.
        public static Collider Visitor(LevelScene scene, string name, int layer, Vector3 at)
        {
            GameObject visitor = scene.Make(name);
            visitor.layer = layer;
            visitor.transform.position = at;
            return (Collider)visitor.AddComponent(typeof(BoxCollider));
        }
    }

    // The small level behaviours: trigger pieces, movers, blinkers, rotators, scrollers, spawners.
    [TestFixture]
    public class SmallBehaviourTests
    {
        LevelScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new LevelScene(8, GameNames.Scenes.Play, false); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void ATruckTriggerDestroysItsTargetOnTheFirstTruckContactOnly()
        {
            GameObject piece = m_Scene.Make("Destroyer");
            TruckTriggerDestroy trigger = (TruckTriggerDestroy)piece.AddComponent(typeof(TruckTriggerDestroy));
            GameObject first = m_Scene.Make("First target");
            trigger.target = first;
            Frames.Run(1, 0.02);

            Messages.Send(trigger, "OnTriggerEnter", Messages.Visitor(m_Scene, "Passenger", Layers.Passenger, Vector3.zero));
            Messages.Send(trigger, "OnTriggerEnter", Messages.Visitor(m_Scene, "Ground", Layers.Ground, Vector3.zero));
            Frames.Run(1, 0.02);
            Assert.IsTrue(first != null, "a passenger or the ground destroys nothing");
            Assert.IsFalse(trigger.done);

            Collider truck = Messages.Visitor(m_Scene, "Truck", Layers.Truck, Vector3.zero);
            Messages.Send(trigger, "OnTriggerEnter", truck);
            Frames.Run(1, 0.02);
            Assert.IsTrue(first == null, "the truck destroys the target");

            // A second visit finds the trigger spent, even with a new target in place.
            GameObject second = m_Scene.Make("Second target");
            trigger.target = second;
            Messages.Send(trigger, "OnTriggerEnter", truck);
            Frames.Run(1, 0.02);
            Assert.IsTrue(second != null);
        }

        [Test]
        public void ARiseWithNoHeightYieldsOnceAndEndsWithoutMoving()
        {
            foreach (Type type in new[] { typeof(RiseOnTruck), typeof(RiseOnTruckB) })
            {
                GameObject lifted = m_Scene.Make("Lifted");
                lifted.transform.position = new Vector3(1, 2, 3);
                RiseOnTruck rise = (RiseOnTruck)m_Scene.Make("Riser").AddComponent(type);
                rise.target = lifted.transform;
                rise.speed = 10;
                rise.height = 0;
                Frames.Run(1, 0.02);
                Assert.AreEqual(2f, rise.startHeight, type.Name);

                IEnumerator steps = rise.Rise();
                Assert.IsTrue(steps.MoveNext(), type.Name);
                Assert.AreEqual(false, steps.Current, type.Name + ": the one yield is the value false");
                Assert.IsFalse(steps.MoveNext(), type.Name);
                Assert.AreEqual(new Vector3(1, 2, 3), lifted.transform.position, type.Name);
                Assert.IsTrue(rise.triggered, type.Name);
            }
        }

        [Test]
        public void ARiseClimbsOneStepPerPhysicsStepAndASecondContactStartsNothing()
        {
            foreach (Type type in new[] { typeof(RiseOnTruck), typeof(RiseOnTruckB) })
            {
                GameObject lifted = m_Scene.Make("Lifted");
                RiseOnTruck rise = (RiseOnTruck)m_Scene.Make("Riser").AddComponent(type);
                rise.target = lifted.transform;
                rise.speed = 10;    // 0.2 a step
                rise.height = 1;
                Frames.Run(1, 0.025);
                Collider truck = Messages.Visitor(m_Scene, "Truck", Layers.Truck, new Vector3(0, 50, 0));
                Collider passenger = Messages.Visitor(m_Scene, "Passenger", Layers.Passenger, new Vector3(0, 60, 0));

                Messages.Send(rise, "OnTriggerEnter", passenger);
                Assert.IsFalse(rise.triggered, type.Name + ": only the truck starts it");
                Messages.Send(rise, "OnTriggerEnter", truck);
                Messages.Send(rise, "OnTriggerEnter", truck);   // a second contact in the same step
                float afterEntry = lifted.transform.position.y;
                Assert.AreEqual(0.2f, afterEntry, 1e-5f, type.Name + ": one step at once, not two");

                // Each frame of one physics step adds one step; the climb stops once at the height.
                Frames.Run(1, 0.025);
                Assert.AreEqual(0.4f, lifted.transform.position.y, 1e-5f, type.Name);
                Frames.Run(20, 0.025);
                float top = lifted.transform.position.y;
                Assert.GreaterOrEqual(top, 1f - 1e-5f, type.Name);
                Assert.Less(top, 1.2f + 1e-4f, type.Name);
                Messages.Send(rise, "OnTriggerEnter", truck);   // after the rise
                Frames.Run(10, 0.025);
                Assert.AreEqual(top, lifted.transform.position.y, type.Name + ": a later contact starts nothing");
            }
        }

        [Test]
        public void AVerticalMoverAtItsTopGoesDownFirstAndTurnsBelowTopLessFive()
        {
            GameObject platform = m_Scene.Make("Mover");
            platform.transform.position = new Vector3(0, 10, 0);
            Rigidbody body = (Rigidbody)platform.AddComponent(typeof(Rigidbody));
            body.isKinematic = true;
            VerticalMover mover = (VerticalMover)platform.AddComponent(typeof(VerticalMover));
            Frames.Run(1, 0.025);
            Assert.AreEqual(10f, mover.top);
            Assert.AreEqual(5f, mover.bottom);

            // 0.1 a step; the body is sampled once a frame of one physics step.
            List<float> heights = new List<float>();
            List<bool> down = new List<bool>();
            for (int frame = 0; frame < 160; ++frame)
            {
                Frames.Run(1, 0.025);
                heights.Add(body.position.y);
                down.Add(mover.movingDown);
            }
            Assert.Less(heights[0], 10f, "the first step goes down");
            int turn = down.IndexOf(false);
            Assert.Greater(turn, 0, "it turns");
            float lowest = float.MaxValue;
            foreach (float y in heights)
                lowest = Mathf.Min(lowest, y);
            Assert.Less(lowest, 5f, "it turns only below the bottom");
            Assert.Greater(lowest, 5f - 0.2f, "and at the first step below it");
            for (int i = 0; i < turn; ++i)
                Assert.GreaterOrEqual(heights[i], 5f - 0.2f);
            Assert.Greater(heights[heights.Count - 1], heights[turn], "then it climbs");
            Assert.IsTrue(down.LastIndexOf(true) > turn, "and turns down again above the top");
        }

        // Renderer switches seen over frames of 0.015 s with an interval of 0.02 s.
        static List<int> FlipFrames(LevelScene scene, int odds, int frames)
        {
            GameObject lamp = scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            Renderer shape = lamp.renderer;
            RandomBlinker blinker = (RandomBlinker)lamp.AddComponent(typeof(RandomBlinker));
            blinker.odds = odds;
            Frames.Run(1, 0.015);   // start: the clock begins
            List<int> flips = new List<int>();
            bool was = shape.enabled;
            for (int frame = 1; frame <= frames; ++frame)
            {
                Frames.Run(1, 0.015);
                if (shape.enabled != was)
                    flips.Add(frame);
                was = shape.enabled;
            }
            return flips;
        }

        [Test]
        public void ABlinkerChecksAgainOnTheFrameAfterAFlip()
        {
            // Odds 0 draw from [0, 0): always 0, so every check flips. Without a flip a check
            // needs more than 0.02 s since the last; after one the next frame checks at once.
            List<int> flips = FlipFrames(m_Scene, 0, 8);
            CollectionAssert.AreEqual(new[] { 2, 3, 4, 5, 6, 7, 8 }, flips);
        }

        [Test]
        public void ABlinkerWithOddsTenFlipsOnAboutOneCheckInTwenty()
        {
            Frames.SetRandomSeed(78);
            GameObject lamp = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            Renderer shape = lamp.renderer;
            lamp.AddComponent(typeof(RandomBlinker));
            Frames.Run(1, 0.03);
            // Frames of 0.03 s: every frame is a check, flip or not.
            int flips = 0;
            bool was = shape.enabled;
            const int checks = 4000;
            for (int frame = 0; frame < checks; ++frame)
            {
                Frames.Run(1, 0.03);
                if (shape.enabled != was)
                    ++flips;
                was = shape.enabled;
            }
            // 1 in 20 gives 200; the binomial's deviation is about 14.
            Assert.That(flips, Is.InRange(150, 250));
        }

        [Test]
        public void ARotatorTurnsAboutTheFirstAxisSetOnly()
        {
            // x, y, z flags, paused, and the axis expected to turn (-1 none)
            object[][] cases =
            {
                new object[] { true, true, false, false, 0 },
                new object[] { true, true, true, false, 0 },
                new object[] { false, true, true, false, 1 },
                new object[] { false, false, true, false, 2 },
                new object[] { false, false, false, false, -1 },
                new object[] { true, false, false, true, -1 },
            };
            foreach (object[] c in cases)
            {
                GameObject spinner = m_Scene.Make("Spinner");
                Rotator rotator = (Rotator)spinner.AddComponent(typeof(Rotator));
                rotator.turnAboutX = (bool)c[0];
                rotator.turnAboutY = (bool)c[1];
                rotator.turnAboutZ = (bool)c[2];
                rotator.paused = (bool)c[3];
                rotator.speed = 45;
                Frames.Run(10, 0.1);   // 1 s: 45 degrees
                int axis = (int)c[4];
                Vector3 expected = new Vector3(axis == 0 ? 45f : 0f, axis == 1 ? 45f : 0f, axis == 2 ? 45f : 0f);
                Quaternion wanted = Quaternion.Euler(expected);
                string what = string.Join(",", Array.ConvertAll(c, v => v.ToString()));
                Assert.Less(Quaternion.Angle(wanted, spinner.transform.rotation), 0.05f, what);
            }
        }

        [Test]
        public void ARotatorTurnsItsBodyTowardsTheNextStep()
        {
            GameObject spinner = m_Scene.Make("Spinner");
            Rigidbody body = (Rigidbody)spinner.AddComponent(typeof(Rigidbody));
            body.isKinematic = true;
            Rotator rotator = (Rotator)spinner.AddComponent(typeof(Rotator));
            rotator.turnAboutZ = true;
            rotator.speed = 20;   // 0.025 x 20 = 0.5 of each step's turn
            Frames.Run(1, 0.025);
            Quaternion before = body.rotation;
            float frame = 0.025f;
            Frames.Run(1, frame);
            // The body gets half of one step's turn from the physics step, the transform a whole
            // step from the frame; the two land on the same object, so the body turned by at least half.
            float turned = Quaternion.Angle(before, spinner.transform.rotation);
            Assert.GreaterOrEqual(turned, 20f * frame * 0.5f - 1e-3f);
            Assert.LessOrEqual(turned, 20f * frame * 1.5f + 1e-3f);
            Vector3 euler = spinner.transform.rotation.eulerAngles;
            Assert.AreEqual(0f, Mathf.DeltaAngle(euler.x, 0f), 1e-3f);
            Assert.AreEqual(0f, Mathf.DeltaAngle(euler.y, 0f), 1e-3f);
        }

        [Test]
        public void ScrollersWrapTheirOffsetKeepingTheSignOfTheSum()
        {
            // start, speed, frame time, offset after one frame
            float[][] cases =
            {
                new[] { 0.9f, 0.8f, 0.25f, 0.1f },
                new[] { 0.0f, -0.8f, 0.25f, -0.2f },
                new[] { -0.9f, -0.8f, 0.25f, -0.1f },
                new[] { 0.5f, 2.0f, 0.25f, 0.0f },
                new[] { 0.25f, 0.0f, 0.25f, 0.25f },
            };
            foreach (float[] c in cases)
            {
                GameObject strip = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
                UVScrollerX scroller = (UVScrollerX)strip.AddComponent(typeof(UVScrollerX));
                scroller.offset = c[0];
                scroller.speed = c[1];
                UVScroller2D both = (UVScroller2D)m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1)).AddComponent(typeof(UVScroller2D));
                both.offsetU = c[0];
                both.speedU = c[1];
                both.scrollU = true;
                both.offsetV = c[0];
                both.speedV = c[1];   // v is not scrolled
                Frames.Run(1, 0.0);   // start
                Frames.Run(1, c[2]);
                string what = c[0] + " + " + c[1] + " x " + c[2];
                // The frame time is a difference of two clock readings in single precision.
                Assert.AreEqual(c[3], scroller.offset, 1e-4f, what);
                Assert.AreEqual(c[3], both.offsetU, 1e-4f, what);
                Assert.AreEqual(c[0], both.offsetV, what);
                Assert.IsTrue(scroller.material != null && scroller.material == strip.renderer.material, what);
            }
        }

        [Test]
        public void ARowSpawnerLaysItsCopiesAlongZOneEveryFortyMilliseconds()
        {
            GameObject prefab = m_Scene.Make("RowPiece");
            prefab.transform.position = new Vector3(0, -100, 0);
            GameObject spawnerObject = m_Scene.Make("Row");
            spawnerObject.transform.position = new Vector3(1, 2, 3);
            PrefabRowSpawner spawner = (PrefabRowSpawner)spawnerObject.AddComponent(typeof(PrefabRowSpawner));
            spawner.prefab = prefab;
            spawner.count = 3;
            spawner.spacing = 2;
            Frames.Run(1, 0.01);
            List<GameObject> copies = Copies("RowPiece(Clone)");
            Assert.AreEqual(1, copies.Count, "the first at once");
            Frames.Run(3, 0.01);
            Assert.AreEqual(1, Copies("RowPiece(Clone)").Count, "the next after 0.04 s");
            Frames.Run(10, 0.01);
            copies = Copies("RowPiece(Clone)");
            Assert.AreEqual(3, copies.Count);
            Frames.Run(10, 0.01);
            copies = Copies("RowPiece(Clone)");
            Assert.AreEqual(3, copies.Count, "no more than the count");
            copies.Sort((a, b) => a.transform.position.z.CompareTo(b.transform.position.z));
            for (int i = 0; i < 3; ++i)
            {
                Assert.AreEqual(new Vector3(1, 2, 3 + 2 * i), copies[i].transform.position);
                Assert.AreEqual(Quaternion.identity, copies[i].transform.rotation);
            }
        }

        List<GameObject> Copies(string name)
        {
            List<GameObject> found = new List<GameObject>();
            foreach (Object o in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject candidate = (GameObject)o;
                if (candidate.name == name)
                {
                    found.Add(candidate);
                    if (!m_Scene.made.Contains(candidate))
                        m_Scene.Adopt(candidate);
                }
            }
            return found;
        }

        [Test]
        public void TheCentreOfMassSetterMovesTheTrucksCentreAndLeavesOtherBodies()
        {
            GameObject truck = m_Scene.Make(GameNames.Layers.Truck);
            truck.AddComponent(typeof(BoxCollider));
            Rigidbody truckBody = (Rigidbody)truck.AddComponent(typeof(Rigidbody));
            GameObject other = m_Scene.Make("Crate");
            other.AddComponent(typeof(BoxCollider));
            Rigidbody otherBody = (Rigidbody)other.AddComponent(typeof(Rigidbody));
            Vector3 untouched = otherBody.centerOfMass;
            m_Scene.Make("Setter").AddComponent(typeof(CentreOfMassSetter));
            Frames.Run(1, 0.02);
            Assert.Less(Vector3.Distance(new Vector3(0, -1.2f, 0.2f), truckBody.centerOfMass), 1e-5f);
            Assert.AreEqual(untouched, otherBody.centerOfMass);
        }

        [Test]
        public void OneShotComponentsRemoveThemselvesOrTheirObjects()
        {
            // Off the desktop editor (platform 0) an editor-only object goes.
            GameObject editorOnly = m_Scene.Make("EditorOnly");
            editorOnly.AddComponent(typeof(EditorOnlyObject));
            GameObject hidden = m_Scene.Make("Hidden");
            GameObject child = m_Scene.Make("HiddenChild");
            child.transform.parent = hidden.transform;
            hidden.AddComponent(typeof(HideOnStart));
            GameObject labelObject = m_Scene.Make("Label");
            TextMesh label = (TextMesh)labelObject.AddComponent(typeof(TextMesh));
            label.text = "before";
            MobileText mobile = (MobileText)labelObject.AddComponent(typeof(MobileText));
            mobile.textMesh = label;
            Frames.Run(2, 0.02);
            Assert.IsTrue(editorOnly == null);
            Assert.IsFalse(hidden.activeSelf || child.activeSelf, "hidden with its children");
            Assert.AreEqual(MobileText.mobileText, label.text, "an iPad is a mobile device");
            Assert.IsTrue(labelObject.GetComponent(typeof(MobileText)) == null);
        }

        [Test]
        public void AnObjectWaitsForItsAnimationToEndBeforeGoing()
        {
            GameObject decoration = m_Scene.Make("Decoration");
            Animation animation = (Animation)decoration.AddComponent(typeof(Animation));
            AnimationClip clip = HintTests.OneSecondClip();
            animation.AddClip(clip, clip.name);
            animation.clip = clip;
            animation.Play();
            decoration.AddComponent(typeof(DestroyAfterAnimation));
            Frames.Run(5, 0.1);
            Assert.IsTrue(decoration != null, "still there while it plays");
            animation.Stop();   // the test bed's frames do not advance animations: it ends here
            Frames.Run(1, 0.1);
            Assert.IsTrue(decoration == null, "gone once it ended");
        }
    }

    // The behaviours that act once or follow the level's events: the pulse, the mobile pieces,
    // the rotation lock and the finished-level counter.
    [TestFixture]
    public class LevelEventBehaviourTests
    {
        LevelScene m_Scene;

        [TearDown]
        public void TearDown()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.LevelCounter);
            if (m_Scene != null)
                m_Scene.Dispose();
            m_Scene = null;
        }

        [Test]
        public void APulseGrowsByItsFactorInHalfASecondAndComesBack()
        {
            m_Scene = new LevelScene(8, GameNames.Scenes.Play, false);
            GameObject pulsing = m_Scene.Make("Pulse");
            pulsing.transform.localScale = new Vector3(2, 2, 2);
            pulsing.AddComponent(typeof(PulseScale));
            Frames.Run(1, 0.0);
            float largest = 0, smallestAfter = float.MaxValue;
            for (int frame = 1; frame <= 40; ++frame)   // 1 s in frames of 0.025 s
            {
                Frames.Run(1, 0.025);
                float x = pulsing.transform.localScale.x;
                largest = Mathf.Max(largest, x);
                if (frame > 20)
                    smallestAfter = Mathf.Min(smallestAfter, x);
                Assert.GreaterOrEqual(x, 2f - 1e-4f);
                Assert.LessOrEqual(x, 2.2f + 1e-4f);
            }
            Assert.AreEqual(2.2f, largest, 0.01f, "up to 1.1 times its scale");
            Assert.AreEqual(2f, smallestAfter, 0.02f, "and back in the next half second");
        }

        [Test]
        public void MobilePiecesComeAfterAPauseOnlyOnTouchDevices()
        {
            // platform, copies made
            int[][] cases = { new[] { 8, 2 }, new[] { 11, 2 }, new[] { 2, 0 } };
            foreach (int[] c in cases)
            {
                TearDown();
                m_Scene = new LevelScene(c[0], GameNames.Scenes.Play, false);
                GameObject a = m_Scene.Make("MobileA");
                a.transform.position = new Vector3(1, 2, 3);
                GameObject b = m_Scene.Make("MobileB");
                b.transform.position = new Vector3(-4, 5, 6);
                GameObject holder = m_Scene.Make("Spawner");
                MobileSpawner spawner = (MobileSpawner)holder.AddComponent(typeof(MobileSpawner));
                spawner.prefabA = a;
                spawner.prefabB = b;
                Frames.Run(5, 0.1);
                Assert.AreEqual(0, Clones().Count, "nothing before 0.6 s, platform " + c[0]);
                Frames.Run(3, 0.1);
                List<GameObject> made = Clones();
                Assert.AreEqual(c[1], made.Count, "platform " + c[0]);
                foreach (GameObject copy in made)
                    Assert.AreEqual(copy.name == "MobileA(Clone)" ? a.transform.position : b.transform.position, copy.transform.position);
                Assert.IsTrue(holder.GetComponent(typeof(MobileSpawner)) == null, "removed itself, platform " + c[0]);
            }
        }

        List<GameObject> Clones()
        {
            List<GameObject> found = new List<GameObject>();
            foreach (Object o in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject candidate = (GameObject)o;
                if (candidate.name == "MobileA(Clone)" || candidate.name == "MobileB(Clone)")
                {
                    found.Add(candidate);
                    if (!m_Scene.made.Contains(candidate))
                        m_Scene.Adopt(candidate);
                }
            }
            return found;
        }

        [Test]
        public void TheRotationLockTurnsTheBodyByItsQuaternionsXReadAsDegrees()
        {
            m_Scene = new LevelScene(8, GameNames.Scenes.Play, false);
            GameObject locked = m_Scene.Make("Locked");
            Rigidbody body = (Rigidbody)locked.AddComponent(typeof(Rigidbody));
            body.isKinematic = true;
            Quaternion start = Quaternion.Euler(30, 20, 10);
            locked.transform.rotation = start;
            locked.AddComponent(typeof(RotationLock));
            Frames.Run(2, 0.025);
            // Each step turns it about x by its quaternion's x read as degrees (under 1), so the
            // body ends all but unrotated, its 30 degrees of pitch not kept.
            Quaternion rotation = body.rotation;
            Assert.Less(Quaternion.Angle(Quaternion.identity, rotation), Mathf.Abs(start.x) + 1e-3f, "all but unrotated");
            Assert.AreEqual(0f, rotation.y, 1e-6f, "about x alone");
            Assert.AreEqual(0f, rotation.z, 1e-6f, "about x alone");
        }

        void RaiseLevelEvent()
        {
            System.Reflection.FieldInfo field = typeof(LevelController).GetField("LevelEvent",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            System.Delegate handlers = (System.Delegate)field.GetValue(m_Scene.controller);
            if (handlers != null)
                handlers.DynamicInvoke();
        }

        [Test]
        public void TheLevelCounterCountsEachLevelEndUnlessSwitchedOffAndStopsWhenDisabled()
        {
            // switch preference, level events, levels counted
            int[][] cases = { new[] { 0, 2, 2 }, new[] { 1, 2, 0 } };
            foreach (int[] c in cases)
            {
                TearDown();
                m_Scene = new LevelScene(8, GameNames.Scenes.Play, true);
                PlayerPrefs.SetInt(GameNames.Preferences.LevelCounter, c[0]);
                LevelCounter counter = (LevelCounter)m_Scene.Make("Counter").AddComponent(typeof(LevelCounter));
                Frames.Run(1, 0.02);
                Assert.AreEqual(c[0] == 1, counter.remembered);
                for (int i = 0; i < c[1]; ++i)
                    RaiseLevelEvent();
                Assert.AreEqual(c[2], PlayerPrefs.GetInt(LevelController.LevelsCompletedKey, 0), "switch " + c[0]);
                counter.enabled = false;
                RaiseLevelEvent();
                Assert.AreEqual(c[2], PlayerPrefs.GetInt(LevelController.LevelsCompletedKey, 0), "disabled, switch " + c[0]);
            }
        }

        [Test]
        public void TheLevelCounterHidesInTheMenu()
        {
            m_Scene = new LevelScene(8, GameNames.Scenes.Menu, false);
            GameObject counter = m_Scene.Make("Counter");
            counter.AddComponent(typeof(LevelCounter));
            Frames.Run(1, 0.02);
            Assert.IsFalse(counter.activeSelf);
        }
    }

    // The developer benches driven by keys and touches.
    [TestFixture]
    public class DeveloperBenchTests
    {
        LevelScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new LevelScene(2, GameNames.Scenes.Play, false); }

        [TearDown]
        public void TearDown()
        {
            Fingers.Set(0, 0, 0);
            foreach (int key in new[] { 13, 303, 114, 116 })
                Frames.SetKey(key, false);
            m_Scene.Dispose();
        }

        static void Press(int key)
        {
            Frames.SetKey(key, true);
            Frames.Run(1, 0.02);
            Frames.SetKey(key, false);
            Frames.Run(1, 0.02);
        }

        [Test]
        public void TheBenchCyclesItsObjectsWrappingFromTheLast()
        {
            List<GameObject> shown = new List<GameObject>();
            for (int i = 0; i < 3; ++i)
                shown.Add(m_Scene.Make("Exhibit" + i));
            shown[1].SetActive(false);
            shown[2].SetActive(false);
            PhysicsTestBench bench = (PhysicsTestBench)m_Scene.Make("Bench").AddComponent(typeof(PhysicsTestBench));
            bench.objects = shown;
            Frames.Run(1, 0.02);
            int[] expected = { 1, 2, 0, 1 };
            foreach (int next in expected)
            {
                Press(303);
                Assert.AreEqual(next, bench.currentIndex);
                for (int i = 0; i < 3; ++i)
                    Assert.AreEqual(i == next, shown[i].activeSelf, "after moving to " + next + ", object " + i);
            }
        }

        [Test]
        public void ResetAfterReleasePutsEveryBodyBackFrozen()
        {
            Rigidbody[] bodies = new Rigidbody[2];
            Vector3[] starts = { new Vector3(0, 5, 0), new Vector3(3, 8, 1) };
            for (int i = 0; i < 2; ++i)
            {
                GameObject crate = m_Scene.Make("Crate" + i);
                crate.transform.position = starts[i];
                crate.AddComponent(typeof(BoxCollider));
                bodies[i] = (Rigidbody)crate.AddComponent(typeof(Rigidbody));
            }
            PhysicsTestBench bench = (PhysicsTestBench)m_Scene.Make("Bench").AddComponent(typeof(PhysicsTestBench));
            bench.objects = new List<GameObject>();
            bench.releaseVelocity = new Vector3(0, 0, 4);
            Frames.Run(3, 0.02);
            foreach (Rigidbody body in bodies)
                Assert.IsTrue(body.isKinematic, "frozen at start");
            Assert.AreEqual(starts[1], bodies[1].transform.position, "and held where it stood");

            Press(13);
            foreach (Rigidbody body in bodies)
                Assert.IsFalse(body.isKinematic, "released");
            Frames.Run(20, 0.02);
            Assert.Greater(bodies[0].transform.position.z, starts[0].z + 0.5f, "thrown along z");
            Assert.Less(bodies[0].transform.position.y, starts[0].y, "and falling");

            Press(114);
            for (int i = 0; i < 2; ++i)
            {
                Assert.IsTrue(bodies[i].isKinematic, "frozen again");
                Assert.AreEqual(Vector3.zero, bodies[i].velocity);
            }
            Frames.Run(10, 0.02);
            for (int i = 0; i < 2; ++i)
                Assert.Less(Vector3.Distance(starts[i], bodies[i].transform.position), 1e-4f, "back at the start and staying");
        }

        [Test]
        public void TheShowcaseShowsOneObjectPerSpaceWithItsFiveTweensUntilTheListEnds()
        {
            List<GameObject> shown = new List<GameObject>();
            for (int i = 0; i < 2; ++i)
            {
                GameObject exhibit = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
                exhibit.renderer.enabled = false;
                shown.Add(exhibit);
            }
            TweenShowcase showcase = (TweenShowcase)m_Scene.Make("Showcase").AddComponent(typeof(TweenShowcase));
            showcase.objects = shown;
            Frames.Run(1, 0.02);
            for (int round = 0; round < 3; ++round)
            {
                Frames.SetKey(32, true);
                Frames.Run(1, 0.0);
                Frames.SetKey(32, false);
                Frames.Run(1, 0.0);
                int expected = System.Math.Min(round + 1, 2);
                Assert.AreEqual(expected, showcase.nextIndex, "round " + round);
                for (int i = 0; i < 2; ++i)
                {
                    Assert.AreEqual(i < expected, shown[i].renderer.enabled, "round " + round + ", object " + i);
                    Assert.AreEqual(i < expected ? 5 : 0, TweenScene.Tweens(shown[i]).Length, "round " + round + ", object " + i);
                }
            }
            // The move and the scale start from their given values at once.
            Assert.Less(Vector3.Distance(new Vector3(-7, 7, 0), shown[0].transform.position), 0.5f);
            Assert.Greater(shown[0].transform.localScale.x, 20f);
            TweenEngine.StopAllEverywhere();
        }

        [Test]
        public void TheSoakTestIgnoresThreeFingersAndStartsOnFour()
        {
            SoakTest soak = (SoakTest)m_Scene.Make("Soak").AddComponent(typeof(SoakTest));
            Frames.Run(1, 0.02);
            Fingers.Set(3, 10, 10);
            Frames.Run(3, 0.02);
            Assert.IsFalse(soak.started, "three fingers");
            Fingers.Set(0, 0, 0);
            Frames.Run(1, 0.02);
            // Starting runs the menu, which this scene does not have: the failure stays in its coroutine.
            Frames.WatchLog();
            Fingers.Set(4, 10, 10);
            Frames.Run(1, 0.02);
            Assert.IsTrue(soak.started, "four fingers");
            StringAssert.Contains("SoakTest: choosing a level", Frames.WatchedMessages());
        }
    }

    // The list searches of the menu.
    [TestFixture]
    public class MenuSearchTests
    {
        [Test]
        public void SearchesMatchByIdentifierNameOrTheVeryIdentifierText()
        {
            string shared = "id-2";
            List<LevelInfo> levels = new List<LevelInfo>();
            string[] ids = { "id-1", shared, new string("id-2".ToCharArray()), "ID-1" };
            string[] names = { "Hill", "Dunes", "Hill", "Canyon" };
            for (int i = 0; i < ids.Length; ++i)
            {
                LevelInfo level = new LevelInfo();
                level.id = ids[i];
                level.name = names[i];
                levels.Add(level);
            }
            levels.Add(null);   // a hole in a list matches nothing

            Assert.AreEqual(1, levels.FindIndex(new MenuSystem.IdentifierIs("id-2")));
            Assert.AreEqual(0, levels.FindIndex(new MenuSystem.IdentifierIs("id-1")), "case counts");
            Assert.AreEqual(-1, levels.FindIndex(new MenuSystem.IdentifierIs("id")));
            Assert.AreEqual(2, levels.FindAll(new MenuSystem.NameIs("Hill")).Count);
            Assert.AreEqual(-1, levels.FindIndex(new MenuSystem.NameIs("hill")));

            // The entry's own text, not an equal copy of it.
            List<string> entries = new List<string> { "x", shared };
            Assert.AreEqual(1, levels.FindAll(new MenuSystem.IdentifierIsEntry(entries, 1)).Count);
            Assert.AreSame(levels[1], levels.Find(new MenuSystem.IdentifierIsEntry(entries, 1)));
            Assert.AreEqual(-1, levels.FindIndex(new MenuSystem.IdentifierIsEntry(entries, 2)), "past the end");
            Assert.AreEqual(-1, levels.FindIndex(new MenuSystem.IdentifierIsEntry(null, 0)));
        }
    }
}
