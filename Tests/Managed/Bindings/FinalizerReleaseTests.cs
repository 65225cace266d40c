using System;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    internal static partial class Native
    {
        // The host's main-thread release queue: runs it as a frame does, and counts what waits.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RunMainThreadReleases();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int QueuedMainThreadReleases();
        // Web requests alive in the engine.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int LiveWebRequests();
    }

    // Objects that own a native record are finalised on the runtime's own thread while the main
    // thread goes on with engine work: the finaliser may only queue the record, which the main
    // thread frees (the sanitizer build checks that nothing else is touched off the main thread).
    [TestFixture]
    public class FinalizerReleaseTests
    {
        const int kEach = 10000;
        const int kRounds = 10;
        const int kClasses = 5;

        static void ExpectLine(AnimationCurve curve, float slope)
        {
            for (int k = 0; k <= 100; ++k)
                Assert.AreEqual(slope * k * 0.01f, curve.Evaluate(k * 0.01f), 1e-4f);
        }

        [Test]
        public void RecordsCollectedWhileCurvesAreEvaluatedWaitForTheMainThread()
        {
            AnimationCurve kept = AnimationCurve.Linear(0, 0, 1, 10);
            Native.RunMainThreadReleases();
            for (int round = 0; round < kRounds; ++round)
            {
                for (int i = 0; i < kEach / kRounds; ++i)
                {
                    var curve = new AnimationCurve(new Keyframe(0, i, 0, 0), new Keyframe(1, i + 1, 0, 0));
                    curve.keys = new[] { new Keyframe(1, 2, 0, 0), new Keyframe(0, 1, 0, 0) };
                    new Gradient();
                    new RectOffset();
                    new GUIStyle();
                    new Event();
                }
                // The finalisers of this round run on their thread while these curves are made,
                // given keys and evaluated here.
                GC.Collect();
                ExpectLine(kept, 10);
                for (int i = 0; i < 100; ++i)
                {
                    var fresh = AnimationCurve.Linear(0, 0, 1, i);
                    fresh.keys = new[] { new Keyframe(1, i, i, 0), new Keyframe(0, 0, 0, i) };
                    Assert.AreEqual(i * 0.5f, fresh.Evaluate(0.5f), 1e-4f);
                }
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();

            // Nothing was freed on the finaliser's thread: the records wait in the queue. The
            // collector scans stacks conservatively, so a few objects may stay alive a while.
            const int made = kEach * kClasses;
            int queued = Native.QueuedMainThreadReleases();
            Assert.Greater(queued, made * 9 / 10, "records queued by the finalisers");
            int freed = Native.RunMainThreadReleases();
            Assert.GreaterOrEqual(freed, queued);
            ExpectLine(kept, 10);
        }

        // Made in a frame of their own, so that no reference to them stays on the test's stack.
        static void StartUndisposedRequests(int count)
        {
            for (int i = 0; i < count; ++i)
                new WWW("file:///dev/null");
        }

        [Test]
        public void RequestsCollectedWithoutDisposeAreReleasedOnTheMainThread()
        {
            const int count = 60;
            Native.RunMainThreadReleases();
            int before = Native.LiveWebRequests();
            StartUndisposedRequests(count);
            GC.Collect();
            GC.WaitForPendingFinalizers();

            // The finalisers ran on the runtime's thread and only queued the requests (the queue
            // may hold other classes' records too). The collector scans stacks conservatively, so
            // a few requests may stay alive a while.
            Assert.Greater(Native.QueuedMainThreadReleases(), count * 9 / 10, "requests queued by the finalisers");
            Assert.AreEqual(count, Native.LiveWebRequests() - before, "none freed on the finaliser's thread");
            Native.RunMainThreadReleases();
            Assert.LessOrEqual(Native.LiveWebRequests() - before, count / 10, "the main thread released them");
        }
    }
}
