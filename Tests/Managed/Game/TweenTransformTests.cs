using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;
using Random = MirelEngine.Random;

namespace MirelGameTests
{
    // The look, move, scale, rotate, shake and punch effects: the values their targets start
    // from and end on, their steps at fixed pass positions, whole passes over frames, and the
    // hand-over of poses to rigidbodies.
    [TestFixture]
    public class TweenTransformTests
    {
        const double kFrame = 0.1;
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        // A tween launched with the table as given (already clean) and its targets generated at
        // once, before any frame.
        static TweenEngine Prepared(GameObject target, params object[] pairs)
        {
            Hashtable table = TweenEngine.MakeArgs(pairs);
            TweenEngine.Launch(target, table);
            foreach (TweenEngine tween in TweenScene.Tweens(target))
                if (tween.args == table)
                {
                    tween.PrepareEffect();
                    return tween;
                }
            Assert.Fail("no component runs the table");
            return null;
        }

        static void Step(TweenEngine tween, float percentage)
        {
            tween.percentage = percentage;
            tween.applyStep();
        }

        static void AreNear(Vector3 expected, Vector3 actual, double tolerance, string message)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, message + " (x)");
            Assert.AreEqual(expected.y, actual.y, tolerance, message + " (y)");
            Assert.AreEqual(expected.z, actual.z, tolerance, message + " (z)");
        }

        // easeOutExpo from 0 to 1 at 1, in double: 1 - 2^-10.
        const double kExpoShort = 1.0 / 1024.0;

        [Test]
        public void RotateAndLookEndsTakeTheShorterWayAndByAndAddCountTurnsAndDegrees()
        {
            object[,] cases =
            {
                // start y, type, method, key, value, expected end y
                { 350f, "rotate", "to", "rotation", new Vector3(0, 10, 0), 370f },
                { 10f, "rotate", "to", "rotation", new Vector3(0, 350, 0), -10f },
                { 0f, "rotate", "to", "rotation", new Vector3(0, 180, 0), 180f },
                { 10f, "rotate", "by", "y", 0.5f, 190f },
                { 10f, "rotate", "add", "y", 0.5f, 10.5f },
                { 10f, "rotate", "add", "y", 340f, 350f },
                { 10f, "rotate", "by", "amount", new Vector3(0, 2, 0), 730f },
                // A target straight along the direction of y = 10 from the origin.
                { 350f, "look", "to", "looktarget", new Vector3(Mathf.Sin(10 * Mathf.Deg2Rad), 0, Mathf.Cos(10 * Mathf.Deg2Rad)), 370f },
                { 10f, "look", "to", "looktarget", new Vector3(Mathf.Sin(-10 * Mathf.Deg2Rad), 0, Mathf.Cos(-10 * Mathf.Deg2Rad)), -10f },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string name = "case " + i + ": " + cases[i, 1] + " " + cases[i, 2] + " " + cases[i, 3];
                GameObject target = m_Scene.Make(name);
                target.transform.eulerAngles = new Vector3(0, (float)cases[i, 0], 0);
                TweenEngine tween = Prepared(target, "effecttype", cases[i, 1], "effectmethod", cases[i, 2], cases[i, 3], cases[i, 4]);
                Assert.AreEqual((float)cases[i, 0], tween.vectorValues[0].y, 1e-3, name + ": start");
                Assert.AreEqual((float)cases[i, 5], tween.vectorValues[1].y, 1e-3, name + ": end");
                Assert.AreEqual(0f, tween.vectorValues[1].x, 1e-3, name + ": no pitch");
                Assert.AreEqual((float)cases[i, 0], target.transform.eulerAngles.y, 1e-3, name + ": nothing turned before the first step");
                Object.DestroyImmediate(target);
            }
        }

        [Test]
        public void ScaleAndMoveTargetsFollowTheirKeys()
        {
            GameObject target = m_Scene.Make("scaled");
            object[,] cases =
            {
                // type, method, key, value, second key (ignored), value, expected end
                { "scale", "by", "amount", new Vector3(2, 2, 2), null, null, new Vector3(2, 2, 2) },
                { "scale", "add", "amount", new Vector3(2, 2, 2), null, null, new Vector3(3, 3, 3) },
                { "scale", "by", "x", 3f, null, null, new Vector3(3, 1, 1) },
                { "scale", "to", "scale", new Vector3(4, 5, 6), "x", 9f, new Vector3(4, 5, 6) },
                { "move", "to", "position", new Vector3(4, 5, 6), "x", 9f, new Vector3(4, 5, 6) },
                { "move", "to", "y", 7f, null, null, new Vector3(1, 7, 1) },
                { "move", "by", "amount", new Vector3(1, 0, 0), "x", 5f, new Vector3(2, 1, 1) },
                { "move", "add", "z", -2f, null, null, new Vector3(1, 1, -1) },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                target.transform.position = Vector3.one;
                target.transform.localScale = Vector3.one;
                List<object> pairs = new List<object> { "effecttype", cases[i, 0], "effectmethod", cases[i, 1], cases[i, 2], cases[i, 3] };
                if (cases[i, 4] != null)
                    pairs.AddRange(new[] { cases[i, 4], cases[i, 5] });
                TweenEngine tween = Prepared(target, pairs.ToArray());
                AreNear((Vector3)cases[i, 6], tween.vectorValues[1], 1e-6, "case " + i);
                tween.Dispose();
            }
        }

        [Test]
        public void ASpeedMakesThePassAsLongAsTheDistance()
        {
            GameObject target = m_Scene.Make("speed");
            TweenEngine move = Prepared(target, "effecttype", "move", "effectmethod", "to", "position", new Vector3(3, 4, 0), "speed", 2f);
            Assert.AreEqual(2.5f, move.time, 1e-6);
            move.Dispose();
            TweenEngine turn = Prepared(target, "effecttype", "rotate", "effectmethod", "add", "y", 90f, "speed", 45f);
            Assert.AreEqual(2f, turn.time, 1e-6);
        }

        [Test]
        public void WholePassesEndExactlyWithASnapAndShortWithout()
        {
            // Under the default easeOutExpo: move to, scale and rotate to land on their ends; move
            // by, rotate by and look end 1/1024 of the way short.
            GameObject mover = m_Scene.Make("mover"), pusher = m_Scene.Make("pusher"), scaler = m_Scene.Make("scaler");
            GameObject turner = m_Scene.Make("turner"), spinner = m_Scene.Make("spinner"), looker = m_Scene.Make("looker");
            TweenEngine.StartTransformTweenAWith(mover, new Vector3(10, 0, 0), 0.5f);
            TweenEngine.StartMoveByTweenWith(pusher, new Vector3(10, 0, 0), 0.5f);
            TweenEngine.StartScaleByTweenWith(scaler, new Vector3(3, 3, 3), 0.5f);
            TweenEngine.StartRotateToTweenWith(turner, new Vector3(0, 40, 0), 0.5f);
            TweenEngine.StartRotateAddTweenWith(spinner, new Vector3(0, 40, 0), 0.5f);
            TweenEngine.StartLookToTweenWith(looker, new Vector3(1, 0, 0), 0.5f);
            Frames.Run(10, kFrame);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere(), "every pass has ended");

            Assert.AreEqual(new Vector3(10, 0, 0).x, mover.transform.position.x, "move to snaps exactly");
            Assert.AreEqual(3f, scaler.transform.localScale.x, "scale snaps exactly");
            Assert.AreEqual(40f, turner.transform.eulerAngles.y, 1e-4, "rotate to snaps");
            Assert.AreEqual(10 * (1 - kExpoShort), pusher.transform.position.x, 1e-5, "move by ends short");
            Assert.AreEqual(40 * (1 - kExpoShort), spinner.transform.eulerAngles.y, 1e-4, "rotate add ends short");
            Assert.AreEqual(90 * (1 - kExpoShort), looker.transform.eulerAngles.y, 1e-4, "look ends short");
        }

        [Test]
        public void RotateByTwoTurnsTurnsBySteps()
        {
            GameObject target = m_Scene.Make("spinner");
            TweenEngine tween = Prepared(target, "effecttype", "rotate", "effectmethod", "by", "y", 2f, "easetype", TweenEngine.EaseType.linear);
            float[] at = { 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 1f };
            float[] facing = { 90f, 180f, 270f, 0f, 90f, 0f };
            for (int i = 0; i < at.Length; ++i)
            {
                Step(tween, at[i]);
                float match = Mathf.Abs(Quaternion.Dot(Quaternion.Euler(0, facing[i], 0), target.transform.rotation));
                Assert.AreEqual(1f, match, 1e-5, "facing at " + at[i]);
                Assert.AreEqual(720f * at[i], tween.vectorValues[3].y, 1e-3, "turned so far at " + at[i]);
            }
        }

        [Test]
        public void MoveBySelfFollowsTheObjectsOwnAxes()
        {
            GameObject self = m_Scene.Make("self"), world = m_Scene.Make("world");
            self.transform.eulerAngles = world.transform.eulerAngles = new Vector3(0, 90, 0);
            TweenEngine bySelf = Prepared(self, "effecttype", "move", "effectmethod", "by", "amount", new Vector3(1, 0, 0),
                                          "easetype", TweenEngine.EaseType.linear);
            TweenEngine byWorld = Prepared(world, "effecttype", "move", "effectmethod", "by", "amount", new Vector3(1, 0, 0),
                                           "easetype", TweenEngine.EaseType.linear, "space", Space.World);
            Step(bySelf, 0.5f);
            Step(bySelf, 1f);
            Step(byWorld, 1f);
            AreNear(new Vector3(0, 0, -1), self.transform.position, 1e-5, "the object's x axis points along world -z");
            AreNear(new Vector3(1, 0, 0), world.transform.position, 1e-5, "world space");
        }

        [Test]
        public void MoveToWithALocalFlagWritesLocalPositionsAndMixesAWorldTarget()
        {
            GameObject parent = m_Scene.Make("parent"), child = m_Scene.Make("child"), marker = m_Scene.Make("marker");
            parent.transform.position = new Vector3(10, 0, 0);
            child.transform.parent = parent.transform;
            child.transform.localPosition = Vector3.zero;
            marker.transform.position = new Vector3(0, 5, 0);
            TweenEngine tween = Prepared(child, "effecttype", "move", "effectmethod", "to", "islocal", true, "position", marker.transform);
            AreNear(Vector3.zero, tween.vectorValues[0], 1e-6, "local start");
            AreNear(new Vector3(0, 5, 0), tween.vectorValues[1], 1e-6, "the marker's world position");
            Step(tween, 1f);
            AreNear(new Vector3(0, 5, 0), child.transform.localPosition, 1e-6, "written as the local position");
            AreNear(new Vector3(10, 0, 0), tween.poseBeforeStep, 1e-6, "the poses stay in world space");
            AreNear(new Vector3(10, 5, 0), tween.poseAfterStep, 1e-6, "the poses stay in world space");
        }

        [Test]
        public void AMoveOnARigidbodyLeavesTheTransformAndHandsThePoseToTheBody()
        {
            GameObject box = m_Scene.Make("box");
            Rigidbody body = (Rigidbody)box.AddComponent(typeof(Rigidbody));
            TweenEngine.StartTransformTweenA(box, TweenEngine.MakeArgs("position", new Vector3(0, 0, 10), "time", 1f, "easetype", "linear"));
            Frames.Run(3, kFrame);
            TweenEngine tween = TweenScene.Tween(box);
            Assert.IsTrue(body.isKinematic);
            Vector3 before = box.transform.position;
            Assert.Greater(before.z, 0.1f, "the body has carried out the moves of the fixed steps so far");
            AreNear(tween.poseAfterStep, before, 1e-5, "the transform is where the last hand-over sent the body");

            Step(tween, 0.9f);
            AreNear(before, box.transform.position, 0, "the step leaves the transform where it found it");
            Assert.AreEqual(9f, tween.poseAfterStep.z, 1e-5, "and sends the body to the step's pose");
            Frames.Run(20, kFrame);
            // Dynamic again, the body falls; along the path of the move nothing else pulls it, and
            // the linear move's speed does not carry it on.
            Assert.AreEqual(10f, box.transform.position.z, 1e-4, "the body ends on the end");
            Assert.AreEqual(0f, box.transform.position.x, 1e-4);
            Assert.IsFalse(body.isKinematic, "and is dynamic again");
            Assert.AreEqual(0f, body.velocity.z, 1e-4, "at rest along the move");
        }

        [Test]
        public void APathTweenFacesThePointAheadAndStaysOnThePathUnderAnOvershootingCurve()
        {
            GameObject target = m_Scene.Make("walker");
            Vector3[] path = { Vector3.zero, new Vector3(10, 0, 0), new Vector3(10, 0, 10) };
            TweenEngine tween = Prepared(target, "effecttype", "move", "effectmethod", "to", "path", path, "facemovement", true,
                                         "lookahead", 0.2f, "easetype", TweenEngine.EaseType.linear);
            Step(tween, 0.9f);
            AreNear(path[2], (Vector3)tween.args["looktarget"], 1e-5, "0.9 + 0.2 is held at the end");
            Step(tween, 0.5f);
            AreNear(TweenEngine.PointOnPath(path, 0.7f), (Vector3)tween.args["looktarget"], 1e-5, "0.2 ahead");
            tween.Dispose();

            target.transform.position = Vector3.zero;
            TweenEngine overshooting = Prepared(target, "effecttype", "move", "effectmethod", "to", "path", path,
                                                "easetype", TweenEngine.EaseType.easeInBack);
            Step(overshooting, 0.2f);
            AreNear(path[0], target.transform.position, 1e-6, "a curve below 0 is held at the first point");
            Assert.IsFalse(overshooting.args.Contains("looktarget"), "no facing without faceMovement");
        }

        [Test]
        public void ShakeOffsetsStayInsideTheShrinkingBoxAndEndOnTheStart()
        {
            GameObject target = m_Scene.Make("shaken");
            target.transform.position = new Vector3(1, 2, 3);
            TweenEngine tween = Prepared(target, "effecttype", "shake", "effectmethod", "position", "amount", new Vector3(1, 0, 0));
            for (int i = 0; i < 50; ++i)
            {
                Step(tween, 0.75f);
                Vector3 offset = target.transform.position - new Vector3(1, 2, 3);
                Assert.LessOrEqual(Mathf.Abs(offset.x), 0.25f + 1e-6f, "draw " + i);
                Assert.AreEqual(0f, offset.y, 1e-6);
                Assert.AreEqual(0f, offset.z, 1e-6);
            }
            Step(tween, 1f);
            Assert.AreEqual(new Vector3(1, 2, 3), target.transform.position, "the last step is the start pose");
            tween.Dispose();

            target.transform.localScale = new Vector3(2, 2, 2);
            TweenEngine scale = Prepared(target, "effecttype", "shake", "effectmethod", "scale", "amount", new Vector3(.5f, .5f, .5f));
            for (int i = 0; i < 20; ++i)
            {
                Step(scale, 0);
                Vector3 s = target.transform.localScale;
                foreach (float axis in new[] { s.x, s.y, s.z })
                    Assert.That(axis >= 1.5f && axis <= 2.5f, "scale " + axis);
            }
        }

        [Test]
        public void AShakeStepDrawsThreeTimesFromTheSharedSequence()
        {
            GameObject target = m_Scene.Make("shaken");
            TweenEngine tween = Prepared(target, "effecttype", "shake", "effectmethod", "position", "amount", new Vector3(1, -2, 0),
                                         "space", Space.World);
            Frames.SetRandomSeed(1234);
            Step(tween, 0.5f);
            float next = Random.value;

            Frames.SetRandomSeed(1234);
            Vector3 expected = new Vector3(Random.Range(-0.5f, 0.5f), Random.Range(1f, -1f), Random.Range(-0f, 0f));
            float fourth = Random.value;
            Assert.AreEqual(expected, tween.vectorValues[2], "x, then y, then z, the zero axis drawn too");
            AreNear(expected, target.transform.position, 0, "the offset is applied to the start");
            Assert.AreEqual(fourth, next, "no fourth draw");
            Assert.AreNotEqual(0f, expected.x);
        }

        // The punch curve in double: A·2^(−10t)·sin(2πt / 0.3).
        static double Punch(double amplitude, double t)
        {
            if (t == 0 || t == 1)
                return 0;
            return amplitude * Math.Pow(2, -10 * t) * Math.Sin(t * 2 * Math.PI / 0.3);
        }

        [Test]
        public void PunchesFollowTheCurveAtFixedPositionsAndComeBackToRest()
        {
            float[] at = { 0.075f, 0.225f, 0.375f, 1f };
            double[] stated = { 1.1892, -0.4204, 0.1487, 0 };
            foreach (float sign in new[] { 1f, -1f })
            {
                GameObject target = m_Scene.Make("punched");
                target.transform.position = new Vector3(5, 5, 5);
                TweenEngine tween = Prepared(target, "effecttype", "punch", "effectmethod", "position", "amount",
                                             new Vector3(0, 2 * sign, 0), "easetype", TweenEngine.EaseType.punch);
                for (int i = 0; i < at.Length; ++i)
                {
                    Step(tween, at[i]);
                    Vector3 offset = target.transform.position - new Vector3(5, 5, 5);
                    Assert.AreEqual(sign * Punch(2, at[i]), offset.y, 1e-5, "formula at " + at[i]);
                    Assert.AreEqual(sign * stated[i], offset.y, 1e-4, "stated value at " + at[i]);
                    Assert.AreEqual(0f, offset.x, 1e-6);
                    Assert.AreEqual(0f, offset.z, 1e-6);
                }
                AreNear(new Vector3(5, 5, 5), target.transform.position, 1e-5, "at rest after the pass");
                Object.DestroyImmediate(target);
            }

            GameObject grown = m_Scene.Make("grown");
            TweenEngine punch = Prepared(grown, "effecttype", "punch", "effectmethod", "scale", "amount", new Vector3(.5f, .5f, .5f));
            Step(punch, 0.075f);
            Assert.AreEqual(1 + Punch(0.5, 0.075), grown.transform.localScale.x, 1e-5);
            Assert.AreEqual(1.2973, grown.transform.localScale.y, 1e-4);
            Step(punch, 1f);
            Assert.AreEqual(Vector3.one, grown.transform.localScale);
        }

        [Test]
        public void APunchAndAMoveOnOneObjectAddUp()
        {
            GameObject target = m_Scene.Make("both");
            TweenEngine punch = Prepared(target, "effecttype", "punch", "effectmethod", "position", "y", 2f, "space", Space.World);
            TweenEngine move = Prepared(target, "effecttype", "move", "effectmethod", "by", "x", 4f, "space", Space.World,
                                        "easetype", TweenEngine.EaseType.linear);
            Step(punch, 0.075f);
            Step(move, 0.5f);
            AreNear(new Vector3(2, (float)Punch(2, 0.075), 0), target.transform.position, 1e-5, "both offsets");
            Step(punch, 1f);
            Step(move, 1f);
            AreNear(new Vector3(4, 0, 0), target.transform.position, 1e-5, "the punch is gone, the move complete");
        }

        [Test]
        public void PunchRotationAndShakeRotationTurnOnARigidbodyThroughTheBody()
        {
            GameObject box = m_Scene.Make("box");
            box.AddComponent(typeof(Rigidbody));
            foreach (string effect in new[] { "punch", "shake" })
            {
                TweenEngine tween = Prepared(box, "effecttype", effect, "effectmethod", "rotation", "y", 30f);
                Quaternion before = box.transform.rotation;
                Step(tween, 0.1f);
                Assert.AreEqual(1f, Quaternion.Dot(before, box.transform.rotation), 1e-6, effect + ": the transform has not turned");
                Assert.AreNotEqual(tween.poseBeforeStep.y, tween.poseAfterStep.y, effect + ": the body was sent a turn");
                tween.Dispose();
            }
        }
    }
}
