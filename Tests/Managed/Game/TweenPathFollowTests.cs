using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Paths (control points, the curve, length, points on it, debug lines) and the follow
    // operations that pull a property one smoothing step toward a target.
    [TestFixture]
    public class TweenPathFollowTests
    {
        const double kFrame = 0.1;
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        static readonly Vector3 A = new Vector3(1, 0, 0), B = new Vector3(4, 4, 0), C = new Vector3(-2, 1, 3);

        static void AreNear(Vector3 expected, Vector3 actual, double tolerance, string message)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, message + " (x)");
            Assert.AreEqual(expected.y, actual.y, tolerance, message + " (y)");
            Assert.AreEqual(expected.z, actual.z, tolerance, message + " (z)");
        }

        static void AreNear(Vector3[] expected, Vector3[] actual, string message)
        {
            Assert.AreEqual(expected.Length, actual.Length, message + ": count");
            for (int i = 0; i < expected.Length; ++i)
                AreNear(expected[i], actual[i], 1e-5, message + ": entry " + i);
        }

        // Uniform Catmull-Rom in double, written out per section.
        static Vector3 CatmullRom(Vector3 a, Vector3 b, Vector3 c, Vector3 d, double u)
        {
            Func<double, double, double, double, double> one = (p0, p1, p2, p3) =>
                0.5 * (2 * p1 + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u + (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u);
            return new Vector3((float)one(a.x, b.x, c.x, d.x), (float)one(a.y, b.y, c.y, d.y), (float)one(a.z, b.z, c.z, d.z));
        }

        [Test]
        public void APathTweensControlPointsPrependTheObjectWhereItStandsElsewhereAndWrapClosedPaths()
        {
            object[,] cases =
            {
                // standing at, path, startFromCurrent (null: absent), expected control points
                { A, new[] { A, B }, null, new[] { 2 * A - B, A, B, 2 * B - A } },
                { C, new[] { A, B }, null, new[] { 2 * C - A, C, A, B, 2 * B - A } },
                { C, new[] { A, B }, true, new[] { 2 * C - A, C, A, B, 2 * B - A } },
                { C, new[] { A, B }, false, new[] { 2 * A - B, A, B, 2 * B - A } },
                { A, new[] { A, B, C, A }, null, new[] { C, A, B, C, A, B } },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                GameObject walker = m_Scene.Make("walker " + i);
                walker.transform.position = (Vector3)cases[i, 0];
                Hashtable table = TweenEngine.MakeArgs("effecttype", "move", "effectmethod", "to", "path", cases[i, 1]);
                if (cases[i, 2] != null)
                    table["startfromcurrent"] = cases[i, 2];
                TweenEngine.Launch(walker, table);
                TweenEngine tween = TweenScene.Tween(walker);
                tween.PrepareEffect();
                AreNear((Vector3[])cases[i, 3], tween.vectorValues, "case " + i);
                Object.DestroyImmediate(walker);
            }
            AreNear(new[] { 2 * A - B, A, B, 2 * B - A }, TweenEngine.PathControlPoints(new[] { A, B }), "static, open");
            AreNear(new[] { C, A, B, C, A, B }, TweenEngine.PathControlPoints(new[] { A, B, C, A }), "static, closed");
        }

        [Test]
        public void TheCurveRunsThroughThePointsAndMeasuresTheStraightCaseExactly()
        {
            Vector3[] path = { A, B, C, new Vector3(5, 5, 5) };
            Vector3[] points = (Vector3[])path.Clone();
            Vector3[] c = TweenEngine.PathControlPoints(path);
            AreNear(points, path, "the given path is left as it was");
            Assert.AreEqual(A, TweenEngine.PointOnPath(path, 0), "0 is the first point");
            Assert.AreEqual(path[3], TweenEngine.PointOnPath(path, 1), "1 is the last point");
            // Three sections, each a third of the parameter.
            double[] at = { 0.1, 0.5, 0.9, 1.2, 1.0 / 3.0 };
            foreach (double t in at)
            {
                double scaled = t * 3;
                int i = Math.Min(2, (int)Math.Floor(scaled));
                AreNear(CatmullRom(c[i], c[i + 1], c[i + 2], c[i + 3], scaled - i), TweenEngine.PointOnPath(path, (float)t), 1e-4,
                        "at " + t);
            }

            Vector3[] straight = { A, B };
            Assert.AreEqual(Vector3.Distance(A, B), TweenEngine.PathLength(straight), 1e-4, "two points: the distance");
            AreNear(A + 1.5f * (B - A), TweenEngine.PointOnPath(straight, 1.5f), 1e-4, "above 1 the last section goes on");
            AreNear(A + 0.25f * (B - A), TweenEngine.PointOnPath(straight, 0.25f), 1e-5, "constant speed");

            GameObject marker = m_Scene.Make("marker"), other = m_Scene.Make("other");
            marker.transform.position = A;
            other.transform.position = B;
            Transform[] markers = { marker.transform, other.transform };
            Assert.AreEqual(Vector3.Distance(A, B), TweenEngine.PathLength(markers), 1e-4);
            TweenEngine.PutOnPath(marker, markers, 0.5f);
            AreNear((A + B) / 2, marker.transform.position, 1e-5, "put on the path the markers made before the call");
        }

        [Test]
        public void AClosedPathLeavesAndEntersItsJointInOneDirection()
        {
            Vector3[] loop = { A, B, C, A };
            Vector3 leaving = TweenEngine.PointOnPath(loop, 0.001f) - A;
            Vector3 entering = A - TweenEngine.PointOnPath(loop, 0.999f);
            Assert.AreEqual(1f, Vector3.Dot(leaving.normalized, entering.normalized), 1e-3);
        }

        [Test]
        public void ShortPathsAndPositionsBelowZeroStayInsideTheControlPoints()
        {
            Vector3[] one = TweenEngine.PathControlPoints(new[] { B });
            Assert.AreEqual(B, TweenEngine.PathPoint(one, 0.5f), "one point is the whole curve");
            Assert.AreEqual(0f, TweenEngine.PathLength(new[] { B }));

            Frames.WatchLog();
            Assert.AreEqual(0, TweenEngine.PathControlPoints(new Vector3[0]).Length);
            Assert.AreEqual(Vector3.zero, TweenEngine.PointOnPath(new Vector3[0], 0.5f));
            Assert.AreEqual(0f, TweenEngine.PathLength((Vector3[])null));
            Assert.Greater(Frames.WatchedErrors(), 0, "a path without points is reported");

            Vector3[] straight = { A, B };
            AreNear(A - 0.5f * (B - A), TweenEngine.PointOnPath(straight, -0.5f), 1e-4, "below 0 the first section goes back");
            Vector3[] three = { A, B, C };
            Vector3[] c = TweenEngine.PathControlPoints(three);
            AreNear(CatmullRom(c[0], c[1], c[2], c[3], -0.4), TweenEngine.PathPoint(c, -0.2f), 1e-4, "an overshoot below 0");

            // A path spline keeps its own copy.
            PathSpline spline = new PathSpline(c);
            Vector3 middle = spline.PathPoint(0.5f);
            c[2] = new Vector3(100, 100, 100);
            Assert.AreEqual(middle, spline.PathPoint(0.5f));
        }

        static List<string> GizmoLines()
        {
            List<string> lines = new List<string>(Frames.RecordedGizmos().Split('\n'));
            lines.RemoveAll(line => line.Length == 0);
            return lines;
        }

        static float[] Numbers(string line)
        {
            string[] words = line.Split(' ');
            float[] numbers = new float[words.Length - 1];
            for (int i = 1; i < words.Length; ++i)
                numbers[i - 1] = float.Parse(words[i], CultureInfo.InvariantCulture);
            return numbers;
        }

        [Test]
        public void DrawingAPathSetsTheColourOnceAndDrawsTwentyLinesAPoint()
        {
            Vector3[] path = { A, B, C };
            Frames.ResetGizmos();
            TweenEngine.DrawPath(path, new Color(1, 0, 0, 1));
            List<string> calls = GizmoLines();
            Assert.AreEqual(1 + 20 * path.Length, calls.Count);
            CollectionAssert.AreEqual(new[] { 1f, 0f, 0f, 1f }, Numbers(calls[0]), calls[0]);
            float[] first = Numbers(calls[1]), last = Numbers(calls[calls.Count - 1]);
            AreNear(TweenEngine.PointOnPath(path, 1f / 60), new Vector3(first[0], first[1], first[2]), 1e-5, "from the next sample");
            AreNear(A, new Vector3(first[3], first[4], first[5]), 1e-5, "back to the previous one");
            AreNear(C, new Vector3(last[0], last[1], last[2]), 1e-5, "the last sample is the last point");

            Frames.ResetGizmos();
            TweenEngine.DrawLine(path);
            calls = GizmoLines();
            Assert.AreEqual(3, calls.Count, "the default colour, then one line a segment");
            CollectionAssert.AreEqual(new[] { 1f, 1f, 1f, 1f }, Numbers(calls[0]));
            CollectionAssert.AreEqual(new[] { A.x, A.y, A.z, B.x, B.y, B.z }, Numbers(calls[1]));

            Frames.ResetGizmos();
            TweenEngine.DrawLineGizmos(new[] { A });
            Assert.AreEqual(1, GizmoLines().Count, "a single point draws nothing");

            Frames.ResetGizmos();
            Frames.WatchLog();
            TweenEngine.DrawLineHandles(path);
            TweenEngine.DrawPathHandles(path, new Color(0, 1, 0, 1));
            Assert.AreEqual(2, GizmoLines().Count, "handles draw no lines, only set the colour");
            Assert.AreEqual(2 + 20 * path.Length, Frames.WatchedErrors(), "one error a segment and one a sample");
        }

        // ---- Follow operations ----

        // One smooth-damp step from rest toward `target`, in double: the critically damped
        // polynomial with omega = 2 / smoothTime.
        static double FromRest(double current, double target, double smoothTime, double dt)
        {
            double omega = 2 / smoothTime, x = omega * dt;
            double exp = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
            double change = current - target;
            return target + (change + omega * change * dt) * exp;
        }

        [Test]
        public void ApproachMovesBySpeedTimesTheFrame()
        {
            Frames.Run(1, kFrame);
            Assert.AreEqual(0.1f, Time.deltaTime, 1e-6);
            Assert.AreEqual(2f, TweenEngine.ApproachFloat(0, 10, 2), 1e-5);
            Assert.AreEqual(new Vector2(2, -2), TweenEngine.ApproachVector2(Vector2.zero, new Vector2(10, -10), 2));
            AreNear(new Vector3(2, 4, 6), TweenEngine.ApproachVector3(Vector3.zero, new Vector3(10, 20, 30), 2), 1e-5, "vector");
        }

        [Test]
        public void EveryFollowCallIsOneSmoothingStepFromRest()
        {
            Frames.Run(1, kFrame);
            GameObject target = m_Scene.Make("follower");
            target.transform.position = new Vector3(1, 2, 3);
            TweenEngine.MoveFollowWith(target, new Vector3(11, 2, -7), 2f);
            double t = 2 * 0.05;
            AreNear(new Vector3((float)FromRest(1, 11, t, 0.1), 2, (float)FromRest(3, -7, t, 0.1)), target.transform.position, 1e-4,
                    "with time 2 the smoothing time is 2 x 0.05");
            Vector3 once = target.transform.position;
            TweenEngine.MoveFollowWith(target, new Vector3(11, 2, -7), 2f);
            Assert.AreEqual(FromRest(once.x, 11, t, 0.1), target.transform.position.x, 1e-4, "the second call starts from rest too");

            target.transform.localScale = Vector3.one;
            TweenEngine.ScaleFollow(target, TweenEngine.MakeArgs("y", 3f));
            AreNear(new Vector3(1, (float)FromRest(1, 3, 0.05, 0.1), 1), target.transform.localScale, 1e-4, "only y, default time");

            GameObject lamp = m_Scene.Make("lamp");
            Light light = (Light)lamp.AddComponent(typeof(Light));
            light.color = new Color(0, 0, 0, 1);
            TweenEngine.FadeFollowWith(lamp, 0f, 1f);
            Assert.AreEqual(FromRest(1, 0, 0.05, 0.1), light.color.a, 1e-4, "the fade follows alpha");
            Assert.AreEqual(0f, light.color.r, 1e-6);
        }

        [Test]
        public void FollowingRotationsTakeTheShorterArcAndALookFollowCanKeepToOneAxis()
        {
            Frames.Run(1, kFrame);
            GameObject target = m_Scene.Make("turner");
            target.transform.eulerAngles = new Vector3(0, 350, 0);
            TweenEngine.RotateFollowWith(target, new Vector3(0, 10, 0), 1f);
            float y = Mathf.Repeat(target.transform.eulerAngles.y + 180, 360) - 180;
            Assert.AreEqual(FromRest(-10, 10, 0.05, 0.1), y, 1e-3, "across the seam, 20 degrees");

            GameObject looker = m_Scene.Make("looker");
            TweenEngine.LookFollow(looker, TweenEngine.MakeArgs("looktarget", new Vector3(10, 10, 10), "axis", "y"));
            Vector3 angles = looker.transform.eulerAngles;
            Assert.AreEqual(0f, angles.x, 1e-4, "no pitch");
            Assert.AreEqual(0f, angles.z, 1e-4, "no roll");
            Assert.AreEqual(FromRest(0, 45, 0.05, 0.1), angles.y, 1e-3, "a step about y toward the point");

            Frames.WatchLog();
            TweenEngine.LookFollow(looker, TweenEngine.MakeArgs("time", 1f));
            Assert.AreEqual(1, Frames.WatchedErrors(), "no look target");
            Assert.AreEqual(angles, looker.transform.eulerAngles);
        }

        [Test]
        public void ColourFollowReachesChildrenUnlessToldNot()
        {
            Frames.Run(1, kFrame);
            GameObject parent = m_Scene.Make("parent"), child = m_Scene.Make("child");
            child.transform.parent = parent.transform;
            Light top = (Light)parent.AddComponent(typeof(Light)), below = (Light)child.AddComponent(typeof(Light));
            top.color = below.color = new Color(0, 0, 0, 1);
            TweenEngine.ColorFollow(parent, TweenEngine.MakeArgs("r", 1f, "includechildren", false));
            Assert.Greater(top.color.r, 0f);
            Assert.AreEqual(0f, below.color.r);
            TweenEngine.ColorFollowWith(parent, new Color(1, 1, 1, 1), 1f);
            Assert.Greater(below.color.g, 0f, "a table without includeChildren reaches the children");
        }

        [Test]
        public void FollowingOnARigidbodyMovesTheBodyNotTheTransform()
        {
            Frames.Run(1, kFrame);
            GameObject box = m_Scene.Make("box");
            Rigidbody body = (Rigidbody)box.AddComponent(typeof(Rigidbody));
            body.isKinematic = true;
            // The body takes part from the next physics step on.
            Frames.Run(1, kFrame);
            // One at a time: a later transform write of the same step places the body directly,
            // which drops the move handed to it before.
            TweenEngine.MoveFollowWith(box, new Vector3(0, 0, 10), 1f);
            Assert.AreEqual(Vector3.zero, box.transform.position, "the transform keeps its pose until the physics step");
            Frames.Run(1, kFrame);
            Assert.AreEqual(FromRest(0, 10, 0.05, 0.1), box.transform.position.z, 1e-3, "the body carried out the move");
            TweenEngine.RotateFollowWith(box, new Vector3(0, 90, 0), 1f);
            Assert.AreEqual(Quaternion.identity, box.transform.rotation, "the transform keeps its rotation");
            Frames.Run(1, kFrame);
            Assert.AreEqual(FromRest(0, 90, 0.05, 0.1), box.transform.eulerAngles.y, 1e-2, "and the turn");
        }
    }
}
