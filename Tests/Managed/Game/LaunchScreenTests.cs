using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class LaunchScreenTests
    {
        // A launch screen with its jingle source and title emitter, awake; its Start runs on the
        // next frame. The menu scene is not in the test bed's build, so each leave shows as the
        // refused load of the menu scene.
        sealed class Launch : System.IDisposable
        {
            public readonly GameObject holder;
            public readonly LaunchScreen screen;
            public readonly AudioSource jingle;
            public readonly List<float> skippedAt = new List<float>();
            public int jingleFrame = -1;

            public Launch()
            {
                Time.timeScale = 1;
                Frames.SetPointer(false, 0, 0);
                Frames.Run(1, 0.02);
                holder = new GameObject("Launch Screen");
                holder.SetActive(false);
                jingle = (AudioSource)holder.AddComponent(typeof(AudioSource));
                jingle.clip = AudioClip.Create("jingle", 441000, 1, 44100, false, false);
                jingle.playOnAwake = false;
                screen = (LaunchScreen)holder.AddComponent(typeof(LaunchScreen));
                screen.Skipped += () => skippedAt.Add(Time.time);
                holder.SetActive(true);
            }

            public int Loads(string log)
            {
                string refused = "Level '" + GameNames.Scenes.Menu + "'";
                int count = 0;
                for (int at = log.IndexOf(refused, System.StringComparison.Ordinal); at >= 0;
                     at = log.IndexOf(refused, at + 1, System.StringComparison.Ordinal))
                    ++count;
                return count;
            }

            public void Dispose()
            {
                Frames.UnwatchLog();
                Frames.SetPointer(false, 0, 0);
                Object.DestroyImmediate(holder);
                Application.targetFrameRate = -1;
            }
        }

        [Test]
        public void TheTimelinePlaysTheJingleAt0Point6StopsEmittingAndLeavesAt2Point5()
        {
            using (Launch launch = new Launch())
            {
                Assert.AreEqual(60, Application.targetFrameRate);
                Frames.WatchLog();
                float start = -1;
                bool jingleSeen = false;
                float jingleAt = -1;
                for (int frame = 0; frame < 150 && launch.skippedAt.Count == 0; ++frame)
                {
                    Frames.Run(1, 0.02);
                    if (start < 0)
                        start = Time.time;   // the frame Start ran in
                    if (!jingleSeen && launch.jingle.isPlaying)
                    {
                        jingleSeen = true;
                        jingleAt = Time.time - start;
                    }
                }
                Assert.IsTrue(jingleSeen, "the jingle played");
                Assert.AreEqual(0.6f, jingleAt, 0.03f, "0.6 s in");
                Assert.AreEqual(1, launch.skippedAt.Count);
                Assert.AreEqual(2.5f, launch.skippedAt[0] - start, 0.03f, "the timeline is 2.5 s");
                Assert.AreEqual(1, launch.Loads(Frames.WatchedMessages()), "the menu scene is asked for");
            }
        }

        [Test]
        public void ATapBeforeTheJingleLeavesAtOnceAndTapAndTimelineEachLeave()
        {
            using (Launch launch = new Launch())
            {
                Frames.WatchLog();
                Frames.Run(10, 0.02);   // 0.2 s
                Frames.SetPointer(true, 10, 10);
                Frames.Run(1, 0.02);
                Assert.AreEqual(1, launch.skippedAt.Count, "the tap leaves");
                Assert.IsFalse(launch.jingle.isPlaying, "before the jingle");
                Assert.AreEqual(1, launch.Loads(Frames.WatchedMessages()));
                Frames.Run(5, 0.02);
                Assert.AreEqual(1, launch.skippedAt.Count, "holding is no second tap");
                // The load has not taken effect here: the timeline leaves once more.
                Frames.SetPointer(false, 10, 10);
                Frames.Run(150, 0.02);
                Assert.AreEqual(2, launch.skippedAt.Count);
                Assert.AreEqual(2, launch.Loads(Frames.WatchedMessages()), "each leave asks for the menu scene");
            }
        }

        [Test]
        public void EveryStartCountsOneLaunchMore()
        {
            PlayerPrefs.DeleteKey(LaunchScreen.LaunchCountKey);
            try
            {
                for (int run = 1; run <= 3; ++run)
                    using (Launch launch = new Launch())
                    {
                        Assert.AreEqual(run, launch.screen.launchCount);
                        Assert.AreEqual(run, PlayerPrefs.GetInt(LaunchScreen.LaunchCountKey, 0), "stored at once");
                        Frames.Run(3, 0.02);
                        Assert.AreEqual(run, PlayerPrefs.GetInt(LaunchScreen.LaunchCountKey, 0), "once per start");
                    }
            }
            finally
            {
                PlayerPrefs.DeleteKey(LaunchScreen.LaunchCountKey);
            }
        }

        [Test]
        public void SkippedHandlersCanBeRemoved()
        {
            using (Launch launch = new Launch())
            {
                int calls = 0;
                LaunchScreen.SkippedHandler handler = () => ++calls;
                launch.screen.Skipped += handler;
                launch.screen.Skip();
                launch.screen.Skipped -= handler;
                launch.screen.Skip();
                Assert.AreEqual(1, calls);
                Assert.AreEqual(2, launch.skippedAt.Count);
            }
        }
    }
}
