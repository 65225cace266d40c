using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Stopping, pausing, resuming and counting tweens by object, by type text and everywhere; a
    // pause's effect on a waiting tween's delay; rigidbodies held kinematic across replacements.
    [TestFixture]
    public class TweenControlTests
    {
        const double kFrame = 0.1;
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void ATypeTextSelectsByItsBeginningWhateverItsCase()
        {
            GameObject to = m_Scene.Make("to"), add = m_Scene.Make("add"), by = m_Scene.Make("by"), from = m_Scene.Make("from");
            GameObject scale = m_Scene.Make("scale"), clip = m_Scene.Make("clip");
            TweenEngine.StartTransformTweenAWith(to, Vector3.one, 5);
            TweenEngine.StartMoveAddTweenWith(add, Vector3.one, 5);
            TweenEngine.StartMoveByTweenWith(by, Vector3.one, 5);
            TweenEngine.StartMoveFromTweenWith(from, Vector3.one, 5);
            TweenEngine.StartScaleAddTweenWith(scale, Vector3.one, 5);
            TweenEngine.StartClipTween(clip, TweenEngine.MakeArgs("delay", 5f));
            Frames.Run(1, kFrame);
            object[,] cases =
            {
                // requested text, count everywhere, count on `add`
                { "move", 4, 1 }, { "moveadd", 1, 1 }, { "MoveAdd", 1, 1 }, { "moveto", 2, 0 }, { "", 6, 1 },
                { "moveaddx", 0, 0 }, { "scale", 1, 0 }, { "clip", 1, 0 }, { "m", 4, 1 }, { "add", 0, 0 },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string text = (string)cases[i, 0];
                Assert.AreEqual((int)cases[i, 1], TweenEngine.CountOfTypeEverywhere(text), "everywhere: '" + text + "'");
                Assert.AreEqual((int)cases[i, 2], TweenEngine.CountOfType(add, text), "on one object: '" + text + "'");
            }
            Assert.AreEqual(6, TweenEngine.CountAllEverywhere());
            Assert.AreEqual(1, TweenEngine.CountAll(add));

            TweenEngine.StopOfTypeEverywhere("MOVE");
            Frames.Run(1, kFrame);
            Assert.AreEqual(2, TweenEngine.CountAllEverywhere(), "the scale and the clip tween are left");
            Assert.AreEqual(0, TweenEngine.CountAll(to));
            TweenEngine.StopAllEverywhere();
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere());
            Frames.Run(1, kFrame);
            Assert.AreEqual(0, TweenEngine.CountAll(scale) + TweenEngine.CountAll(clip), "counts are back to 0");
        }

        [Test]
        public void APauseShortensOnlyAWaitingTweensDelayAndOnlyOnce()
        {
            GameObject target = m_Scene.MakeProbed("waiting");
            TweenEngine.StartMoveByTween(target, TweenEngine.MakeArgs("amount", Vector3.one, "time", 1f, "delay", 2f,
                                                                       "onstart", "TweenStarted"));
            Frames.Run(1, kFrame);
            TweenEngine tween = TweenScene.Tween(target);
            float waitBegan = tween.delayStartTime;
            while (Time.time - waitBegan < 0.5f - 1e-4f)
                Frames.Run(1, kFrame);
            TweenEngine.PauseAll(target);
            Assert.AreEqual(1.5f, tween.delay, 1e-4, "2 s less the 0.5 s waited");
            Assert.IsTrue(tween.isPaused);
            Assert.IsFalse(tween.enabled);
            Frames.Run(30, kFrame);
            TweenEngine.PauseAll(target);
            TweenEngine.PauseAllEverywhere();
            Assert.AreEqual(1.5f, tween.delay, 1e-4, "pausing a paused tween changes nothing");
            Assert.AreEqual(0, TweenProbe.Named("start").Count);

            TweenEngine.ResumeAll(target);
            float resumed = Time.time;
            while (TweenProbe.Named("start").Count == 0 && Time.time - resumed < 5)
                Frames.Run(1, kFrame);
            Assert.AreEqual(1.5f, Time.time - resumed, 0.1 + 1e-4, "the rest of the delay is waited after the resume");
            Frames.Run(20, kFrame);
            Assert.AreEqual(1, TweenProbe.Named("start").Count, "the pass began once");
        }

        [Test]
        public void APauseOfARunningTweenKeepsTheDelayOfLaterPasses()
        {
            GameObject target = m_Scene.MakeProbed("looping");
            TweenEngine.StartMoveByTween(target, TweenEngine.MakeArgs("amount", Vector3.one, "time", 0.5f, "delay", 1f,
                                                                       "looptype", "loop", "onstart", "TweenStarted"));
            TweenEngine tween = TweenScene.Tween(target);
            for (int frame = 0; frame < 30 && !tween.isRunning; ++frame)
                Frames.Run(1, kFrame);
            Frames.Run(1, kFrame);
            Assert.IsTrue(tween.isRunning, "in the first pass");
            TweenEngine.PauseAll(target);
            Frames.Run(5, kFrame);
            TweenEngine.ResumeAll(target);
            Assert.AreEqual(1f, tween.delay, "a running tween's delay is left alone");
            for (int frame = 0; frame < 30 && tween.isRunning; ++frame)
                Frames.Run(1, kFrame);
            float ended = Time.time;
            while (TweenProbe.Named("start").Count < 2 && Time.time - ended < 5)
                Frames.Run(1, kFrame);
            Assert.AreEqual(1f, Time.time - ended, 0.1 + 1e-4, "the loop pass still waits the whole delay");
        }

        [Test]
        public void APauseWhileWaitingToRestartBeginsTheNextPassOnce()
        {
            GameObject target = m_Scene.MakeProbed("restarting");
            TweenEngine.StartMoveByTween(target, TweenEngine.MakeArgs("amount", Vector3.one, "time", 0.3f, "delay", 1f,
                                                                       "looptype", "loop", "onstart", "TweenStarted"));
            TweenEngine tween = TweenScene.Tween(target);
            for (int frame = 0; frame < 30 && !tween.isRunning; ++frame)
                Frames.Run(1, kFrame);
            for (int frame = 0; frame < 30 && tween.isRunning; ++frame)
                Frames.Run(1, kFrame);
            Assert.AreEqual(1, TweenProbe.Named("start").Count);
            Assert.AreEqual(TweenEngine.Wait.Restart, tween.waiting);
            Frames.Run(4, kFrame);
            TweenEngine.PauseAll(target);
            Assert.AreEqual(0.6f, tween.delay, 0.1 + 1e-4, "the rest of the wait");
            Frames.Run(20, kFrame);
            Assert.AreEqual(1, TweenProbe.Named("start").Count, "the stopped wait begins nothing");
            TweenEngine.ResumeAll(target);
            Frames.Run(10, kFrame);
            Assert.AreEqual(2, TweenProbe.Named("start").Count, "the resumed wait begins the pass once");
            Assert.IsTrue(tween.isRunning || tween.waiting == TweenEngine.Wait.Restart);
            Assert.AreEqual(1f, tween.delay, "later passes wait the whole delay");
        }

        [Test]
        public void ResumeWithChildrenReachesEveryObjectBelowAndNoOther()
        {
            GameObject root = m_Scene.Make("root"), child = m_Scene.Make("child"), grandchild = m_Scene.Make("grandchild");
            GameObject outside = m_Scene.Make("outside");
            child.transform.parent = root.transform;
            grandchild.transform.parent = child.transform;
            foreach (GameObject each in new[] { root, child, grandchild, outside })
                TweenEngine.StartMoveByTweenWith(each, Vector3.one, 5);
            Frames.Run(1, kFrame);
            TweenEngine.PauseAllEverywhere();
            foreach (GameObject each in new[] { root, child, grandchild, outside })
                Assert.IsFalse(TweenScene.Tween(each).enabled, each.name + " paused");
            TweenEngine.ResumeAll(root, true);
            foreach (GameObject each in new[] { root, child, grandchild })
                Assert.IsTrue(TweenScene.Tween(each).enabled, each.name + " resumed");
            Assert.IsFalse(TweenScene.Tween(outside).enabled);
            TweenEngine.ResumeOfTypeEverywhere("move");
            Assert.IsTrue(TweenScene.Tween(outside).enabled);

            TweenEngine.StopAll(root, true);
            Frames.Run(1, kFrame);
            Assert.AreEqual(1, TweenEngine.CountAllEverywhere(), "only the outside object's tween is left");
            TweenEngine.StopAll(null);
            TweenEngine.PauseAll(m_Scene.Make("plain"));
            Assert.AreEqual(0, TweenEngine.CountAll(m_Scene.Make("plain too")));
        }

        [Test]
        public void TheEverywhereOperationsSkipATargetThatHasGone()
        {
            GameObject first = m_Scene.Make("first"), last = m_Scene.Make("last");
            TweenEngine.StartMoveByTweenWith(last, Vector3.one, 5);
            TweenEngine.StartMoveByTweenWith(first, Vector3.one, 5);
            // A table still listed for an object that has gone, between the two.
            GameObject gone = new GameObject("gone");
            Object.DestroyImmediate(gone);
            TweenEngine.tweens.Insert(1, TweenEngine.MakeArgs("target", gone, "id", "stale", "effecttype", "move", "effectmethod", "by"));
            Frames.Run(1, kFrame);
            Assert.AreEqual(3, TweenEngine.CountAllEverywhere());

            TweenEngine.PauseAllEverywhere();
            TweenEngine.PauseOfTypeEverywhere("move");
            Assert.IsFalse(TweenScene.Tween(first).enabled);
            Assert.IsFalse(TweenScene.Tween(last).enabled, "the target after the gone one is handled");
            TweenEngine.ResumeAllEverywhere();
            Assert.IsTrue(TweenScene.Tween(last).enabled);
            TweenEngine.StopOfTypeEverywhere("move");
            Frames.Run(1, kFrame);
            Assert.AreEqual(0, TweenEngine.CountAll(first) + TweenEngine.CountAll(last));
            Assert.AreEqual(1, TweenEngine.CountAllEverywhere(), "the stale table");
            TweenEngine.StopAllEverywhere();
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere(), "stopping everything drops it too");
        }

        [Test]
        public void ABodyStaysKinematicWhileAnyTweenStillMovesIt()
        {
            GameObject box = m_Scene.Make("box");
            Rigidbody body = (Rigidbody)box.AddComponent(typeof(Rigidbody));
            TweenEngine.StartTransformTweenAWith(box, new Vector3(0, 0, 1), 1f);
            Frames.Run(2, kFrame);
            TweenEngine first = TweenScene.Tween(box);
            TweenEngine.StartTransformTweenAWith(box, new Vector3(0, 0, 2), 1f);
            Frames.Run(1, kFrame);
            TweenEngine second = TweenScene.Tweens(box)[TweenScene.Tweens(box).Length - 1];
            Assert.AreNotSame(first, second);
            Assert.IsFalse(first.madeKinematic, "the replaced move handed the body on");
            Assert.IsTrue(second.madeKinematic, "the replacing move holds it");
            for (int frame = 0; frame < 8; ++frame)
            {
                Frames.Run(1, kFrame);
                Assert.IsTrue(body.isKinematic, "kinematic while the new move runs, frame " + frame);
            }
            Frames.Run(6, kFrame);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere());
            Assert.IsFalse(body.isKinematic, "dynamic once the new move has ended");

            // A punch that ends before a rotation on the same body leaves it to the rotation.
            TweenEngine.StartPunchPositionTweenWith(box, new Vector3(0, 1, 0), 0.3f);
            TweenEngine.StartRotateAddTweenWith(box, new Vector3(0, 90, 0), 1f);
            Frames.Run(6, kFrame);
            Assert.AreEqual(1, TweenEngine.CountOfTypeEverywhere("rotate"));
            Assert.AreEqual(0, TweenEngine.CountOfTypeEverywhere("punch"), "the punch has ended");
            Assert.IsTrue(body.isKinematic, "the rotation still holds the body");
            Frames.Run(8, kFrame);
            Assert.IsFalse(body.isKinematic, "and frees it when it ends");
        }
    }
}
