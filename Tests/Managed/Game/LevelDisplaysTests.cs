using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The truck recorder's ring and the level clock.
    [TestFixture]
    public class RecorderAndClockTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void ARingOfThreeAfterFiveRecordsHoldsTheLastThree()
        {
            TruckRecorder recorder = m_Scene.Add<TruckRecorder>("Recorder");
            Assert.AreEqual(1000, recorder.frames.Length);
            recorder.capacity = 3;
            GameObject truck = m_Scene.Make("Truck");
            Rigidbody body = truck.AddComponent<Rigidbody>();
            truck.AddComponent<BoxCollider>();
            body.isKinematic = true;
            for (int i = 0; i < 5; ++i)
            {
                truck.transform.localPosition = new Vector3(0, 0, i);
                recorder.Record(truck, 0.1f * i, i);
            }
            Assert.AreEqual(3, recorder.StoredCount());
            Assert.AreEqual(5, recorder.TotalCount());
            bool[] available = { false, false, true, true, true, false };
            for (int i = 0; i < available.Length; ++i)
                Assert.AreEqual(available[i], recorder.IsAvailable(i), "index " + i);
            for (int i = 2; i <= 4; ++i)
            {
                JCarPoint sample = recorder.Get(i);
                Assert.AreEqual(i, sample.gear);
                Assert.AreEqual(0.1f * i, sample.throttle, 1e-6);
                Assert.AreEqual(new Vector3(0, 0, i), sample.position);
            }
            ArgumentException refused = Assert.Throws<ArgumentException>(() => recorder.Get(1));
            StringAssert.Contains(" 1 ", refused.Message);
            StringAssert.Contains("3 stored", refused.Message);
            StringAssert.Contains("5 recorded", refused.Message);
            Assert.Throws<ArgumentException>(() => recorder.Get(5));
            Assert.Throws<ArgumentException>(() => recorder.Get(-1));
        }

        [Test]
        public void TheClockShowsMinutesSecondsAndHundredths()
        {
            LevelTimer timer = m_Scene.Add<LevelTimer>("Clock");
            object[,] cases = { { 75.456f, "01:15:45", 7545 }, { 0f, "00:00:00", 0 }, { 59.995f, "00:59:99", 5999 },
                                { 600.5f, "10:00:50", 60050 }, { 6000.25f, "100:00:25", 600025 } };
            for (int c = 0; c < cases.GetLength(0); ++c)
            {
                float seconds = (float)cases[c, 0];
                Assert.AreEqual((string)cases[c, 1], timer.Format(seconds), "at " + seconds);
                timer.elapsed = seconds;
                Assert.AreEqual((int)cases[c, 2], timer.GetHundredths(), "at " + seconds);
            }
        }

        [Test]
        public void AnIdleClockStandsAndRunsOnFromThereOnlyWhenItsStartMoved()
        {
            GameObject holder = m_Scene.Make("Clock");
            TextMesh text = (TextMesh)holder.AddComponent(typeof(TextMesh));
            LevelTimer timer = holder.AddComponent<LevelTimer>();
            timer.display = text;
            Frames.Run(1, 0.05);
            timer.StartTimer(true);
            Frames.Run(40, 0.05);
            Assert.AreEqual(2.0, timer.Elapsed(), 0.05);
            Assert.AreEqual(timer.Format(timer.Elapsed()), text.text);

            timer.SetIdle(false);
            float held = timer.Elapsed();
            string shown = text.text;
            Frames.Run(20, 0.05);   // 1 s standing
            Assert.AreEqual(held, timer.Elapsed());
            Assert.AreEqual(shown, text.text);

            // Without moving the start the clock jumps by the second it stood...
            timer.StartTimer(false);
            Frames.Run(1, 0.05);
            Assert.AreEqual(held + 1.05, timer.Elapsed(), 0.05);
            // ...with the start moved by the standing time it runs on from the held value.
            timer.SetIdle(false);
            held = timer.Elapsed();
            Frames.Run(20, 0.05);
            timer.AddToStart(1.0f);
            timer.StartTimer(false);
            Frames.Run(1, 0.05);
            Assert.AreEqual(held + 0.05, timer.Elapsed(), 0.05);

            timer.OnPlayModeChanged(true);
            Assert.IsFalse(timer.running);
            Assert.AreEqual(0f, timer.Elapsed());
            Assert.AreEqual(LevelTimer.ZeroText, text.text);
        }
    }

    // The backdrop chosen by the level's type, and its reset.
    [TestFixture]
    public class LevelBackdropTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        static BackdropVariant Variant(LevelTheme variant, Texture texture1, GameObject prefabA)
        {
            BackdropVariant entry = new BackdropVariant();
            entry.variant = variant;
            entry.texture1 = texture1;
            entry.scale1 = new Vector2(3, 2);
            entry.prefabA = prefabA;
            return entry;
        }

        [Test]
        public void OnlyLevelsOfTypeOneTakeTheNightVariant()
        {
            Texture2D day = new Texture2D(2, 2), night = new Texture2D(2, 2), early = new Texture2D(2, 2);
            GameObject prefab = m_Scene.Make("DayPrefab");
            prefab.transform.position = new Vector3(0, 0, 4000);
            LevelBackdrop backdrop = m_Scene.Add<LevelBackdrop>("Backdrop");
            Assert.AreSame(backdrop, LevelBackdrop.Instance);
            backdrop.material1 = m_Scene.Shown("M1", Color.white).renderer.material;
            // A later entry for a variant replaces an earlier one.
            backdrop.variants = new List<BackdropVariant> { Variant(LevelTheme.BackdropDay, early, null),
                                                            Variant(LevelTheme.BackdropNight, night, null),
                                                            Variant(LevelTheme.BackdropDay, day, prefab) };
            LevelTheme?[] types = { LevelTheme.Theme0, LevelTheme.Theme1, LevelTheme.Theme2, null };
            Texture[] expected = { day, night, day, day };
            for (int i = 0; i < types.Length; ++i)
            {
                LevelInfo level = null;
                if (types[i].HasValue)
                {
                    level = new LevelInfo();
                    level.theme = types[i].Value;
                }
                LevelController.CurrentLevel = level;
                backdrop.ApplyForLevel();
                string what = "type " + (types[i].HasValue ? ((int)types[i].Value).ToString() : "none");
                Assert.AreSame(expected[i], backdrop.material1.mainTexture, what);
                Assert.AreEqual(new Vector2(3, 2), backdrop.material1.mainTextureScale, what);
                Assert.AreEqual(expected[i] == day, backdrop.instanceA != null, what);
                if (backdrop.instanceA != null)
                    m_Scene.Adopt(backdrop.instanceA);
                backdrop.Reset();
                Assert.IsNull(backdrop.material1.mainTexture, what);
                Assert.IsNull(backdrop.instanceA, what);
            }
        }

        [Test]
        public void AMissingVariantIsLoggedAndChangesNothing()
        {
            LevelBackdrop backdrop = m_Scene.Add<LevelBackdrop>("Backdrop");
            Texture2D night = new Texture2D(2, 2);
            backdrop.material1 = m_Scene.Shown("M1", Color.white).renderer.material;
            backdrop.material1.mainTexture = night;
            backdrop.variants = new List<BackdropVariant> { Variant(LevelTheme.BackdropNight, null, null) };
            Frames.WatchLog();
            backdrop.ApplyVariant(LevelTheme.BackdropDay);
            Frames.UnwatchLog();
            Assert.AreEqual(1, Frames.WatchedErrors());
            StringAssert.Contains("3", Frames.WatchedMessages());
            Assert.AreSame(night, backdrop.material1.mainTexture);
        }

        [Test]
        public void AVariantWithoutAFarTextureRemovesTheQuadOutsideTheEditor()
        {
            foreach (bool editor in new[] { true, false })
            {
                Frames.SetLoadedLevelName(editor ? GameNames.Scenes.Editor : GameNames.Scenes.Play);
                LevelBackdrop backdrop = m_Scene.Add<LevelBackdrop>("Backdrop");
                backdrop.quad = m_Scene.Shown("Quad", Color.white);
                backdrop.variants = new List<BackdropVariant> { Variant(LevelTheme.BackdropDay, null, null) };
                backdrop.ApplyVariant(LevelTheme.BackdropDay);
                Frames.Run(1, 0.05);
                Assert.AreEqual(editor, backdrop.quad != null, editor ? "editor" : "play");
            }
        }
    }

    // The camera's follower.
    [TestFixture]
    public class SmoothFollowerTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        SmoothFollower Follower(Transform target, float smoothTime, Vector3 offset)
        {
            GameObject camera = m_Scene.Make("Camera");
            camera.SetActive(false);
            SmoothFollower follower = camera.AddComponent<SmoothFollower>();
            follower.smoothTime = smoothTime;
            follower.offset = offset;
            follower.target = target;
            camera.SetActive(true);   // wakes with the scene's values, as when loaded
            return follower;
        }

        [Test]
        public void ItStartsLooseAndTightensToItsSmoothTimeIn0875Seconds()
        {
            SmoothFollower follower = Follower(null, 0.3f, Vector3.zero);
            Assert.AreEqual(0.3f, follower.savedSmoothTime);
            double[] at = { 0.0, 0.25, 0.5, 0.85 };
            double[] expected = { 1.0, 0.8, 0.6, 0.32 };
            int frames = 0;
            Frames.Run(1, 0.025);   // the start: the ease-in begins at 1.0
            for (int i = 0; i < at.Length; ++i)
            {
                while (frames * 0.025 < at[i] - 1e-9)
                {
                    Frames.Run(1, 0.025);
                    ++frames;
                }
                Assert.AreEqual(expected[i], follower.smoothTime, 0.026, "after " + at[i] + " s");
            }
            Frames.Run(3, 0.025);
            Assert.AreEqual(0.3f, follower.smoothTime);
            Frames.Run(10, 0.025);
            Assert.AreEqual(0.3f, follower.smoothTime);
        }

        [Test]
        public void ItSettlesOnTheTargetPlusOffsetAndLeadsByTheLeadScale()
        {
            GameObject truck = m_Scene.Make("Truck");
            truck.transform.position = new Vector3(1, 2, 30);
            SmoothFollower follower = Follower(truck.transform, 0.2f, new Vector3(-20, 3, 5));
            Frames.Run(200, 0.05);
            Vector3 settled = follower.transform.position;
            Assert.AreEqual(-19f, settled.x, 1e-3);
            Assert.AreEqual(5f, settled.y, 1e-3);
            Assert.AreEqual(35f, settled.z, 1e-3);
            follower.LeadScale = 1f;
            Assert.AreEqual(1f, follower.leadScaleTarget);
            Frames.Run(400, 0.05);
            // The lead (2, -0.3, 0) at scale 1.
            Vector3 at = follower.transform.position;
            Assert.AreEqual(-17f, at.x, 1e-3);
            Assert.AreEqual(4.7f, at.y, 1e-3);
            Assert.AreEqual(35f, at.z, 1e-3);
        }

        // A pause gives frames of delta time 0 with an axis already at its goal: no axis may turn
        // NaN then or after the resume.
        [Test]
        public void APauseAndResumeLeaveNoNaNInThePose()
        {
            GameObject truck = m_Scene.Make("Truck");
            SmoothFollower follower = Follower(truck.transform, 0.3f, Vector3.zero);
            Frames.Run(40, 0.05);
            Assert.AreEqual(0f, follower.transform.position.x);   // x is at its goal from the start
            for (int frame = 0; frame < 60; ++frame)
            {
                Time.timeScale = frame >= 20 && frame < 40 ? 0f : 1f;
                truck.transform.position = new Vector3(0, 0.01f * frame, 0.5f * frame);
                Frames.Run(1, 0.05);
                Assert.IsTrue(WorldScene.IsFinite(follower.transform.position), "frame " + frame + ": " + follower.transform.position);
                Assert.IsTrue(WorldScene.IsFinite(follower.velocity), "frame " + frame);
                Assert.IsFalse(float.IsNaN(follower.leadScale), "frame " + frame);
            }
            Assert.Greater(follower.transform.position.z, 10f, "it follows again after the resume");
        }

        [Test]
        public void EditingDisablesItAndTestPlayRestoresItsSavedSettings()
        {
            SmoothFollower follower = Follower(null, 0.4f, new Vector3(1, 2, 3));
            Frames.Run(30, 0.05);
            follower.offset = new Vector3(9, 9, 9);
            follower.smoothTime = 2f;
            follower.OnPlayModeChanged(true);
            Assert.IsFalse(follower.enabled);
            follower.OnPlayModeChanged(false);
            Assert.IsTrue(follower.enabled);
            Assert.AreEqual(new Vector3(1, 2, 3), follower.offset);
            Assert.AreEqual(0.4f, follower.smoothTime);
        }
    }

    // The track's progress bar and its markers.
    [TestFixture]
    public class TrackProgressBarTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void MarkersSitAlongTheBarByTheirPiecesAndTheIndicatorFollowsTheTruck()
        {
            // Two ground tiles 60 and 40 long: the level is 100 long.
            LevelBuilder builder = new LevelBuilder();
            builder.groundTiles = new List<GameObject> { m_Scene.Block("TileA", new Vector3(0, 0, 30), new Vector3(4, 1, 60)),
                                                         m_Scene.Block("TileB", new Vector3(0, 0, 80), new Vector3(4, 1, 40)) };
            GameObject special = m_Scene.Make("Special");
            special.transform.position = new Vector3(0, 0, 25);
            builder.specials = new List<GameObject> { special, null };
            LevelController.Builder = builder;

            GameObject holder = m_Scene.Make("Bar");
            holder.transform.position = new Vector3(10, 20, 0);
            TrackProgressBar bar = holder.AddComponent<TrackProgressBar>();
            Assert.AreSame(bar, TrackProgressBar.Instance);
            Frames.Run(1, 0.05);   // its start in the play scene builds a bar with nothing to show
            bar.bar = m_Scene.Block("BarLine", new Vector3(10, 20, 0), new Vector3(1, 1, 11)).renderer;   // z -5.5 to 5.5
            bar.indicator = m_Scene.Shown("Indicator", Color.white).transform;
            bar.indicator.renderer.enabled = false;
            bar.markerPrefab = m_Scene.Make("MarkerPrefab");
            bar.markerPrefab.transform.position = new Vector3(0, 0, 3000);
            bar.markerOffset = new Vector3(0, 1, 0);
            bar.Build();

            Assert.AreEqual(100f, bar.levelLength, 1e-4);
            Assert.AreEqual(5.0f, bar.zStart, 1e-5);
            Assert.AreEqual(-5.0f, bar.zEnd, 1e-5);
            Assert.AreEqual(new Vector3(9, bar.indicator.position.y, 5), bar.indicator.position);
            Assert.IsTrue(bar.indicator.renderer.enabled);
            List<Transform> markers = Markers(holder.transform);
            Assert.AreEqual(1, markers.Count);
            // A quarter along from 5 to -5, less the margin.
            Assert.AreEqual(new Vector3(10, 21, 2.5f - 0.5f), markers[0].position);

            GameObject truck = m_Scene.Make("Truck");
            truck.transform.position = new Vector3(0, 0, 75);
            bar.tracked = truck.transform;
            Frames.Run(3, 0.1);
            Assert.AreEqual(0.75f, bar.progress, 1e-6);
            Assert.AreEqual(-2.5f, bar.indicator.position.z, 1e-5);

            bar.OnPlayModeChanged(true);
            Frames.Run(1, 0.05);
            Assert.AreEqual(0, Markers(holder.transform).Count);
            bar.OnPlayModeChanged(false);
            Assert.AreEqual(1, Markers(holder.transform).Count);
            foreach (Transform marker in Markers(holder.transform))
                m_Scene.Adopt(marker.gameObject);
        }

        static List<Transform> Markers(Transform bar)
        {
            List<Transform> found = new List<Transform>();
            foreach (Transform child in bar)
                if (child.name == GameNames.Objects.TrackMarker)
                    found.Add(child);
            return found;
        }
    }
}
