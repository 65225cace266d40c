using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A tween's passes over whole frames of 0.1 s: callbacks, loops, time keeping, duplicates,
    // and the static list.
    [TestFixture]
    public class TweenLifeCycleTests
    {
        const double kFrame = 0.1;
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        static Hashtable FloatTween(params object[] more)
        {
            Hashtable table = TweenEngine.MakeArgs("from", 0f, "to", 10f, "time", 1f, "easetype", "linear",
                                                   "onstart", "TweenStarted", "onupdate", "TweenUpdated",
                                                   "oncomplete", "TweenCompleted");
            for (int i = 0; i + 1 < more.Length; i += 2)
                table[more[i]] = more[i + 1];
            return table;
        }

        [Test]
        public void AValueTweenStartsUpdatesAndCompletesAfterItHasLeftTheList()
        {
            GameObject target = m_Scene.MakeProbed("value");
            TweenEngine.StartValueTween(target, FloatTween());
            Frames.Run(15, kFrame);

            Assert.AreEqual("start,update,complete", TweenProbe.Names());
            Assert.AreEqual(1, TweenProbe.Named("start").Count);
            List<TweenProbe.Received> completes = TweenProbe.Named("complete");
            Assert.AreEqual(1, completes.Count);
            Assert.AreEqual(0, completes[0].listed, "the table left the list before onComplete");
            List<float> updates = TweenProbe.Updates();
            Assert.AreEqual(0f, updates[0], "the first frame applies the start");
            for (int i = 1; i < updates.Count; ++i)
                Assert.Greater(updates[i], updates[i - 1]);
            Assert.AreEqual(10f, updates[updates.Count - 1]);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere());
            Assert.AreEqual(0, TweenScene.Tweens(target).Length, "the component went at the end of the frame");
        }

        [Test]
        public void ALoopingTweenWaitsItsDelayBeforeEveryPassAndJumpsBackToItsStart()
        {
            GameObject lamp = m_Scene.MakeProbed("lamp");
            Light light = (Light)lamp.AddComponent(typeof(Light));
            light.color = new Color(0, 0, 0, 1);
            TweenEngine.StartColorToTween(lamp, TweenEngine.MakeArgs("color", new Color(1, 1, 1, 1), "time", 1f,
                                                                      "delay", 2f, "looptype", "loop",
                                                                      "onstart", "TweenStarted", "oncomplete", "TweenCompleted"));
            bool sawStartBetweenPasses = false;
            for (int frame = 0; frame < 90; ++frame)
            {
                Frames.Run(1, kFrame);
                List<TweenProbe.Received> completes = TweenProbe.Named("complete");
                List<TweenProbe.Received> starts = TweenProbe.Named("start");
                if (completes.Count > 0 && starts.Count == completes.Count)
                {
                    Assert.AreEqual(0f, light.color.r, 1e-6, "between passes the colour is back at its start");
                    sawStartBetweenPasses = true;
                }
            }
            Assert.IsTrue(sawStartBetweenPasses);
            List<TweenProbe.Received> started = TweenProbe.Named("start"), completed = TweenProbe.Named("complete");
            Assert.AreEqual(3, started.Count);
            Assert.AreEqual(2, completed.Count);
            for (int pass = 0; pass < 2; ++pass)
            {
                Assert.AreEqual(1.0, completed[pass].time - started[pass].time, 0.15, "pass " + pass);
                Assert.AreEqual(2.0, started[pass + 1].time - completed[pass].time, 0.15, "wait after pass " + pass);
            }
            Assert.AreEqual(1, TweenEngine.CountAllEverywhere(), "a looping tween stays listed");
        }

        [Test]
        public void APingPongLandsExactlyOnBothEndsWithTargetsMadeOnce()
        {
            GameObject target = m_Scene.MakeProbed("pingpong");
            TweenEngine.StartValueTween(target, FloatTween("looptype", "pingPong", "easetype", "easeOutExpo"));
            Frames.Run(2, kFrame);
            float[] generated = TweenScene.Tween(target).floatValues;
            List<float> atCompletes = new List<float>();
            int completes = 0;
            for (int frame = 0; frame < 40; ++frame)
            {
                Frames.Run(1, kFrame);
                List<TweenProbe.Received> done = TweenProbe.Named("complete");
                if (done.Count > completes)
                {
                    completes = done.Count;
                    List<float> updates = TweenProbe.Updates();
                    atCompletes.Add(updates[updates.Count - 1]);
                }
            }
            Assert.GreaterOrEqual(atCompletes.Count, 3);
            for (int pass = 0; pass < atCompletes.Count; ++pass)
            {
                // Forward passes snap to the end; the curve's own value at 0 is its start.
                Assert.AreEqual(pass % 2 == 0 ? 10f : 0f, atCompletes[pass], "pass " + pass);
            }
            Assert.AreSame(generated, TweenScene.Tween(target).floatValues);
        }

        [Test]
        public void RealTimeTweensRunWhileGameTimeStands()
        {
            GameObject real = m_Scene.MakeProbed("real"), game = m_Scene.MakeProbed("game");
            Time.timeScale = 0;
            TweenEngine.StartValueTween(real, FloatTween("userealtime", true, "oncomplete", "TweenCompletedWith", "oncompleteparams", "real"));
            TweenEngine.StartValueTween(game, FloatTween("oncomplete", "TweenCompletedWith", "oncompleteparams", "game"));
            Frames.Run(15, kFrame);
            List<TweenProbe.Received> completes = TweenProbe.Named("complete");
            Assert.AreEqual(1, completes.Count);
            Assert.AreEqual("real", completes[0].value);
        }

        [Test]
        public void ATweenOnARigidbodyStepsInTheFixedStep()
        {
            GameObject body = m_Scene.MakeProbed("body"), plain = m_Scene.MakeProbed("plain");
            body.AddComponent(typeof(Rigidbody));
            TweenEngine.StartValueTween(body, FloatTween("time", 100f));
            TweenEngine.StartValueTween(plain, FloatTween("time", 100f));
            Frames.Run(1, kFrame);
            TweenProbe.Reset();
            Frames.Run(1, kFrame);
            int bodySteps = TweenProbe.received.FindAll(r => r.receiver == "body").Count;
            int plainSteps = TweenProbe.received.FindAll(r => r.receiver == "plain").Count;
            Assert.AreEqual(1, plainSteps);
            Assert.AreEqual((int)System.Math.Round(kFrame / Time.fixedDeltaTime), bodySteps);
        }

        [Test]
        public void TheSameCallTwiceKeepsTheFirstAndAChangedOneReplacesIt()
        {
            GameObject lamp = m_Scene.Make("lamp");
            lamp.AddComponent(typeof(Light));
            TweenEngine.StartColorToTweenWith(lamp, Color.red, 5f);
            Frames.Run(1, kFrame);
            TweenEngine first = TweenScene.Tween(lamp);
            TweenEngine.StartColorToTweenWith(lamp, Color.red, 5f);
            Frames.Run(2, kFrame);
            TweenEngine[] tweens = TweenScene.Tweens(lamp);
            Assert.AreEqual(1, tweens.Length);
            Assert.AreSame(first, tweens[0]);
            Assert.IsTrue(first.isRunning);

            TweenEngine.StartColorToTweenWith(lamp, new Color(0, 0, 1, 1), 5f);
            Frames.Run(2, kFrame);
            tweens = TweenScene.Tweens(lamp);
            Assert.AreEqual(1, tweens.Length);
            Assert.AreNotSame(first, tweens[0]);
            Assert.AreEqual(new Color(0, 0, 1, 1), (Color)tweens[0].args["color"]);
            Assert.AreEqual(1, TweenEngine.CountAllEverywhere());
        }

        // A duplicate that disposed of itself stops there: it generates nothing, sets up no
        // source and clip, and never runs.
        [Test]
        public void ADuplicateClipTweenStopsAtOnce()
        {
            GameObject speaker = m_Scene.Make("speaker");
            AudioClip clip = AudioClip.Create("two seconds", 88200, 1, 44100, false, false);
            TweenEngine.StartClipTweenWith(speaker, clip, 0f);
            TweenEngine.StartClipTweenWith(speaker, clip, 0f);
            TweenEngine[] both = TweenScene.Tweens(speaker);
            Assert.AreEqual(2, both.Length);
            Frames.Run(1, kFrame);
            // Both begin in the same frame; the second finds the first running.
            TweenEngine kept = both[0].isRunning ? both[0] : both[1];
            TweenEngine dropped = kept == both[0] ? both[1] : both[0];
            Assert.IsTrue(kept.isRunning);
            Assert.IsFalse(dropped.isRunning);
            Assert.IsNull(dropped.audioSource, "the duplicate set up no source and played nothing");
            Assert.IsNull(dropped.applyStep, "the duplicate generated nothing");
            Assert.AreEqual(2f, kept.time, 1e-5, "a clip of two seconds at pitch 1");
            Assert.AreEqual(1, speaker.GetComponents(typeof(AudioSource)).Length);
            Assert.AreEqual(1, TweenScene.Tweens(speaker).Length);
            Assert.AreEqual(1, TweenEngine.CountAllEverywhere());
            AudioSource source = (AudioSource)speaker.GetComponent(typeof(AudioSource));
            Assert.AreEqual(1, Frames.OneShotsOf(source), "the clip sounds once, not twice");
            Frames.Run(3, kFrame);
            Assert.AreEqual(1, Frames.OneShotsOf(source), "and nothing plays it again later");
            Object.DestroyImmediate(clip);
        }

        // With no time and no frame time, 0 / 0 would land the pass on its start.
        [Test]
        public void APassOfNoLengthEndsOnItsEndValueEvenWithoutFrameTime()
        {
            GameObject target = m_Scene.MakeProbed("instant");
            Time.timeScale = 0;
            TweenEngine.StartValueTween(target, FloatTween("time", 0f));
            Frames.Run(4, kFrame);
            List<float> updates = TweenProbe.Updates();
            Assert.AreEqual(1, TweenProbe.Named("complete").Count);
            Assert.AreEqual(0f, updates[0], "the first frame applies the start");
            Assert.AreEqual(10f, updates[updates.Count - 1]);
            foreach (float value in updates)
                Assert.IsFalse(float.IsNaN(value));
        }

        // Objects that go with their tweens running (as at a level switch) take their tables
        // out of the list.
        [Test]
        public void ALevelSwitchWithTweensRunningLeavesTheListEmpty()
        {
            GameObject lamp = m_Scene.Make("lamp"), speaker = m_Scene.Make("speaker"), value = m_Scene.MakeProbed("value");
            lamp.AddComponent(typeof(Light));
            speaker.AddComponent(typeof(AudioSource));
            TweenEngine.StartColorToTweenWith(lamp, Color.red, 10f);
            TweenEngine.StartAudioToTweenWith(speaker, 0f, 1f, 10f);
            TweenEngine.StartValueTween(value, FloatTween("time", 10f, "delay", 1f));
            Frames.Run(3, kFrame);
            Assert.AreEqual(3, TweenEngine.CountAllEverywhere());
            foreach (GameObject gone in new[] { lamp, speaker, value })
                Object.Destroy(gone);
            Frames.Run(1, kFrame);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere());
        }

        // Callbacks go only as messages by method name; a name that is no identifier is refused
        // once and never sent, and the tween still runs to its end.
        [Test]
        public void ACallbackNameThatIsNoIdentifierIsRefusedWithOneError()
        {
            GameObject target = m_Scene.MakeProbed("refused");
            Frames.WatchLog();
            TweenEngine.StartValueTween(target, FloatTween("onupdate", "TweenUpdated(); Quit"));
            Frames.Run(15, kFrame);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            Assert.AreEqual(0, TweenProbe.Named("update").Count);
            Assert.AreEqual(1, TweenProbe.Named("complete").Count);
        }

        [Test]
        public void ACallbackReachesItsNamedReceiverWithItsArgumentAndNotFromChildCopies()
        {
            GameObject target = m_Scene.MakeProbed("sender"), receiver = m_Scene.MakeProbed("receiver");
            TweenEngine.StartValueTween(target, FloatTween("time", 0.2f, "oncomplete", "TweenCompletedWith",
                                                           "oncompletetarget", receiver, "oncompleteparams", "done"));
            GameObject child = m_Scene.MakeProbed("child");
            TweenEngine.StartValueTween(child, FloatTween("time", 0.2f, "ischild", true));
            Frames.Run(6, kFrame);
            List<TweenProbe.Received> completes = TweenProbe.Named("complete");
            Assert.AreEqual(1, completes.Count);
            Assert.AreEqual("receiver", completes[0].receiver);
            Assert.AreEqual("done", completes[0].value);
            Assert.AreEqual(0, TweenProbe.received.FindAll(r => r.receiver == "child").Count);
        }

        // Each update carries what the step wrote into the table, frame by frame, to the end value.
        [Test]
        public void EachUpdateCarriesTheValueItsStepWroteIntoTheTable()
        {
            GameObject target = m_Scene.MakeProbed("sender");
            TweenEngine.StartValueTween(target, FloatTween("time", 1f, "easetype", "easeInQuad"));
            TweenEngine tween = TweenScene.Tween(target);
            int seen = 0;
            for (int frame = 0; frame < 30 && TweenProbe.Named("complete").Count == 0; ++frame)
            {
                Frames.Run(1, kFrame);
                List<TweenProbe.Received> updates = TweenProbe.Named("update");
                if (updates.Count == seen)
                    continue;
                seen = updates.Count;
                Assert.AreEqual((float)tween.args["onupdateparams"], (float)updates[seen - 1].value, 0, "frame " + frame);
                Assert.AreEqual("sender", updates[seen - 1].receiver);
            }
            Assert.GreaterOrEqual(seen, 8, "a step every frame of the pass");
            Assert.AreEqual(10f, (float)TweenProbe.Named("update")[seen - 1].value, 0, "the last update is the end value");
        }

        // The receiver is looked up once, but whether it still lives is asked at every raise: one
        // that goes while the tween loops is reported once and sent nothing more.
        [Test]
        public void ALoopingTweensGoneReceiverIsReportedOnceAndNeverSentTo()
        {
            GameObject target = m_Scene.MakeProbed("looper"), receiver = m_Scene.MakeProbed("listener");
            Frames.WatchLog();
            TweenEngine.StartValueTween(target, FloatTween("time", 0.1f, "looptype", "loop", "onstarttarget", receiver));
            Frames.Run(8, kFrame);
            int starts = TweenProbe.Named("start").Count;
            Assert.GreaterOrEqual(starts, 2, "every pass starts at the named receiver");
            Object.DestroyImmediate(receiver);
            Frames.Run(30, kFrame);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("the receiver of onstart is no live GameObject", Frames.WatchedMessages());
            Assert.AreEqual(starts, TweenProbe.Named("start").Count, "nothing is sent to it after it went");
            Assert.Greater(TweenProbe.Named("complete").Count, starts, "the passes go on");
        }

        [Test]
        public void ACallbackThatIsNoTextRemovesTheTweenWithAnError()
        {
            GameObject target = m_Scene.MakeProbed("broken");
            Frames.WatchLog();
            TweenEngine.StartValueTween(target, FloatTween("onstart", 12f));
            Frames.Run(3, kFrame);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            Assert.AreEqual(0, TweenScene.Tweens(target).Length);
            Assert.AreEqual(0, TweenProbe.Named("update").Count);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere(), "its table went with it");
        }

        // A replaced tween hands the body back as it is replaced, so that the new one takes it
        // over; were it handed back only when the old component goes at the end of the frame,
        // the body would turn dynamic under the new tween.
        [Test]
        public void ATweenThatReplacesAnotherKeepsTheBodyKinematic()
        {
            GameObject body = m_Scene.Make("body");
            Rigidbody rigidbody = (Rigidbody)body.AddComponent(typeof(Rigidbody));
            TweenEngine.StartMoveByTweenWith(body, new Vector3(1, 0, 0), 5f);
            Frames.Run(1, kFrame);
            Assert.IsTrue(rigidbody.isKinematic, "kinematic while the pass runs");
            TweenEngine first = TweenScene.Tween(body);
            Assert.IsTrue(first.madeKinematic);

            TweenEngine.StartMoveByTweenWith(body, new Vector3(0, 2, 0), 5f);
            Frames.Run(2, kFrame);
            TweenEngine[] tweens = TweenScene.Tweens(body);
            Assert.AreEqual(1, tweens.Length);
            Assert.AreNotSame(first, tweens[0]);
            Assert.IsTrue(tweens[0].madeKinematic);
            Assert.IsTrue(rigidbody.isKinematic, "still kinematic under the new tween");

            tweens[0].enabled = false;
            Assert.IsFalse(rigidbody.isKinematic, "disabling hands the body back");
            tweens[0].enabled = true;
            Assert.IsTrue(rigidbody.isKinematic, "enabling a running tween takes it again");
        }

        [Test]
        public void ABodyThatWasKinematicStaysKinematic()
        {
            GameObject body = m_Scene.Make("body");
            Rigidbody rigidbody = (Rigidbody)body.AddComponent(typeof(Rigidbody));
            rigidbody.isKinematic = true;
            TweenEngine.StartScaleAddTweenWith(body, Vector3.one, 0.2f);
            Frames.Run(1, kFrame);
            Assert.IsFalse(TweenScene.Tween(body).madeKinematic);
            Frames.Run(5, kFrame);
            Assert.AreEqual(0, TweenScene.Tweens(body).Length);
            Assert.IsTrue(rigidbody.isKinematic);
        }
    }
}
