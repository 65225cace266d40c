using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The chain of thin boxes along the ground's profile: one per segment with its top face on
    // the ground (its bottom on a ceiling), closed at gentle bends, removed at sharp folds.
    [TestFixture]
    public class GroundEdgeCollidersTests
    {
        WorldScene m_Scene;
        GroundEdgeColliders m_Edges;
        LevelBuilder m_Builder;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new WorldScene();
            m_Builder = new LevelBuilder();
            m_Builder.groundTiles = new List<GameObject>();
            m_Builder.ceilingTiles = new List<GameObject>();
            LevelController.Builder = m_Builder;
            LevelController.CurrentLevel = new LevelInfo();
            m_Edges = m_Scene.Add<GroundEdgeColliders>("Edges");
            Assert.AreSame(m_Edges, GroundEdgeColliders.Instance);
        }

        [TearDown]
        public void TearDown()
        {
            m_Edges.Clear(true);
            m_Scene.Dispose();
        }

        // A ground strip 8 wide through profile points (y, z): vertices 2k and 2k + 1 are the
        // strip's two edges at point k.
        GameObject Strip(string name, Vector2[] profile, int extraVertices)
        {
            GameObject piece = m_Scene.Make(name);
            List<Vector3> vertices = new List<Vector3>();
            List<int> triangles = new List<int>();
            for (int k = 0; k < profile.Length; ++k)
            {
                vertices.Add(new Vector3(-4, profile[k].x, profile[k].y));
                vertices.Add(new Vector3(4, profile[k].x, profile[k].y));
                if (k > 0)
                    triangles.AddRange(new[] { 2 * k - 2, 2 * k - 1, 2 * k, 2 * k - 1, 2 * k + 1, 2 * k });
            }
            Vector2 last = profile[profile.Length - 1];
            for (int e = 0; e < extraVertices; ++e)
            {
                vertices.Add(new Vector3(0, last.x, last.y + 10 + e));
                triangles.AddRange(new[] { vertices.Count - 3, vertices.Count - 2, vertices.Count - 1 });
            }
            Mesh mesh = new Mesh();
            mesh.vertices = vertices.ToArray();
            mesh.triangles = triangles.ToArray();
            mesh.RecalculateBounds();
            piece.AddComponent<MeshCollider>().sharedMesh = mesh;
            return piece;
        }

        // Profile points from the start (0, 0) along segments of `length` at the given slopes
        // (degrees, up positive).
        static Vector2[] Profile(float length, params float[] slopes)
        {
            Vector2[] points = new Vector2[slopes.Length + 1];
            for (int s = 0; s < slopes.Length; ++s)
            {
                double radians = slopes[s] * Math.PI / 180.0;
                points[s + 1] = points[s] + new Vector2((float)(length * Math.Sin(radians)), (float)(length * Math.Cos(radians)));
            }
            return points;
        }

        static Vector3 At(Vector2 point) { return new Vector3(0, point.x, point.y); }

        void Rebuild()
        {
            m_Edges.Rebuild();
            if (m_Edges.firstContainer != null)
                m_Scene.Adopt(m_Edges.firstContainer.gameObject);
            if (m_Edges.secondContainer != null)
                m_Scene.Adopt(m_Edges.secondContainer.gameObject);
        }

        // The middle of a box's face on the surface at its back (-1) or front (+1) end, with x
        // dropped: the top face for the ground, the bottom one for a ceiling.
        static Vector3 End(BoxCollider box, int end, bool ceiling)
        {
            Vector3 size = box.size;
            Vector3 point = box.transform.TransformPoint(new Vector3(0, (ceiling ? -0.5f : 0.5f) * size.y, end * 0.5f * size.z));
            point.x = 0;
            return point;
        }

        static void Near(Vector3 expected, Vector3 actual, string what)
        {
            Assert.Less((expected - actual).magnitude, 1e-3f, what + ": expected " + expected + " got " + actual);
        }

        [Test]
        public void EachSegmentGetsABoxWhoseTopFaceLiesOnTheGround()
        {
            float[] slopes = { 0f, 30f, -45f };
            foreach (float slope in slopes)
            {
                m_Builder.groundTiles.Clear();
                Vector2[] profile = Profile(10f, slope);
                GameObject piece = Strip("Piece" + slope, profile, 0);
                // A face child and a piece tagged to have no edge add no vertices.
                GameObject face = Strip(GameNames.Objects.FaceChild, Profile(3f, 80f), 0);
                face.transform.parent = piece.transform;
                GameObject untouched = Strip("Untouched", Profile(3f, -80f), 0);
                untouched.tag = GameNames.Tags.NoEdge;
                untouched.transform.parent = piece.transform;
                m_Builder.groundTiles.Add(piece);
                Rebuild();

                string what = "slope " + slope;
                Assert.AreEqual(4, m_Edges.firstPoints.Count, what);
                Assert.AreEqual(1, m_Edges.firstBoxes.Count, what);
                BoxCollider box = m_Edges.firstBoxes[0];
                Assert.AreEqual(8f, box.size.x, what);
                Assert.AreEqual(5f, box.size.y, what);
                Assert.AreEqual(10f, box.size.z, 1e-4, what);
                Assert.AreSame(m_Edges.firstContainer, box.transform.parent);
                Near(At(profile[0]), End(box, -1, false), what + " back");
                Near(At(profile[1]), End(box, 1, false), what + " front");
                Assert.IsNull(m_Edges.secondContainer, "a level of type 0 has no ceiling chain");
            }
        }

        struct Bend
        {
            public float first, second;   // slopes, degrees up
            public bool ceiling;
            public string outcome;        // "lengthened", "unchanged" or "removed"
            public Bend(float first, float second, bool ceiling, string outcome)
            {
                this.first = first; this.second = second; this.ceiling = ceiling; this.outcome = outcome;
            }
        }

        // The bend's angle is the second box's tilt less the first's: a turn up into the ground
        // is negative, a crest positive.
        [Test]
        public void BendsAreClosedOrFoldsRemovedByTheirAngle()
        {
            Bend[] bends =
            {
                new Bend(0f, 30f, false, "lengthened"),    // -30
                new Bend(0f, -30f, false, "unchanged"),    // +30
                new Bend(50f, -50f, false, "removed"),     // +100
                new Bend(-50f, 50f, false, "unchanged"),   // -100
                new Bend(0f, 75f, true, "removed"),        // -75
                new Bend(0f, 30f, true, "unchanged"),      // -30
                new Bend(0f, -30f, true, "lengthened"),    // +30
            };
            foreach (Bend bend in bends)
            {
                string what = (bend.ceiling ? "ceiling " : "ground ") + bend.first + " then " + bend.second;
                m_Builder.groundTiles.Clear();
                m_Builder.ceilingTiles.Clear();
                LevelController.CurrentLevel.theme = bend.ceiling ? LevelTheme.Theme1 : LevelTheme.Theme0;
                Vector2[] profile = Profile(10f, bend.first, bend.second);
                (bend.ceiling ? m_Builder.ceilingTiles : m_Builder.groundTiles).Add(Strip("Piece", profile, 0));
                Rebuild();
                Assert.AreEqual(bend.ceiling, m_Edges.secondSurface, what);
                List<BoxCollider> boxes = bend.ceiling ? m_Edges.secondBoxes : m_Edges.firstBoxes;
                Assert.AreEqual(0, (bend.ceiling ? m_Edges.firstBoxes : m_Edges.secondBoxes).Count, what);
                if (bend.outcome == "removed")
                {
                    Assert.AreEqual(0, boxes.Count, what);
                    continue;
                }
                Assert.AreEqual(2, boxes.Count, what);
                BoxCollider a = boxes[0], b = boxes[1];
                bool longer = bend.outcome == "lengthened";
                Assert.AreEqual(longer ? 11.5f : 10f, a.size.z, 1e-4, what);
                Assert.AreEqual(10f, b.size.z, 1e-4, what);
                // The back end stays; the front end reaches 1.5 further along the first segment.
                Near(At(profile[0]), End(a, -1, bend.ceiling), what + " back of the first");
                Vector3 along = (At(profile[1]) - At(profile[0])).normalized;
                Near(At(profile[1]) + (longer ? 1.5f : 0f) * along, End(a, 1, bend.ceiling), what + " front of the first");
                Near(At(profile[1]), End(b, -1, bend.ceiling), what + " back of the second");
            }
        }

        // Once the chain is built a ray up from below meets each box's bottom face (the ground
        // pieces' own colliders lie above it), the lengthened ones included. The fold's boxes go
        // at the end of the frame, as every destroyed object does, so they are not looked for.
        [Test]
        public void EveryBoxOfTheChainIsInThePhysicsOnceBuilt()
        {
            m_Builder.groundTiles.Add(Strip("Piece", Profile(10f, 0f, 0f, 0f, 50f, -50f), 0));
            Rebuild();
            Assert.AreEqual(3, m_Edges.firstBoxes.Count, "the fold's two boxes are removed");
            for (int i = 0; i < 3; ++i)
            {
                string what = "box " + i;
                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(new Vector3(0, -20, 10f * i + 5f), Vector3.up, out hit, 100f, -1), what);
                Assert.AreSame(m_Edges.firstBoxes[i], hit.collider, what);
                Assert.AreEqual(-5f, hit.point.y, 1e-3, what);
            }
            Assert.AreEqual(11.5f, m_Edges.firstBoxes[1].size.z, 1e-4, "a flat joint is closed");
        }

        [Test]
        public void ZeroLengthSegmentsInARowAreAllDropped()
        {
            Vector2[] profile = { new Vector2(0, 0), new Vector2(0, 10), new Vector2(0, 10), new Vector2(0, 10), new Vector2(0, 20) };
            m_Builder.groundTiles.Add(Strip("Piece", profile, 0));
            Frames.WatchLog();
            Rebuild();
            Frames.UnwatchLog();
            Assert.AreEqual(0, Frames.WatchedErrors(), "no box of no length is asked of the physics: " + Frames.WatchedMessages());
            Assert.AreEqual(2, m_Edges.firstBoxes.Count);
            foreach (BoxCollider box in m_Edges.firstBoxes)
                Assert.GreaterOrEqual(box.size.z, 10f);
            Frames.Run(1, 0.05);
            Assert.AreEqual(2, m_Edges.firstContainer.childCount, "the dropped boxes are gone from the scene");
        }

        [Test]
        public void ALoneLastPointMakesNoBoxAndNoError()
        {
            m_Builder.groundTiles.Add(Strip("Piece", Profile(10f, 0f), 1));
            Frames.WatchLog();
            Rebuild();
            Frames.UnwatchLog();
            Assert.AreEqual(5, m_Edges.firstSorted.Length);
            Assert.AreEqual(1, m_Edges.firstBoxes.Count);
            Assert.AreEqual(0, Frames.WatchedErrors());
        }

        [Test]
        public void EditingClearsTheChainAndEachTestPlayLeavesExactlyOne()
        {
            m_Builder.groundTiles.Add(Strip("Piece", Profile(10f, 0f, 10f, 20f), 0));
            m_Edges.OnPlayModeChanged(false);
            Transform first = m_Edges.firstContainer;
            m_Scene.Adopt(first.gameObject);
            Assert.AreEqual(3, m_Edges.firstBoxes.Count);
            m_Edges.OnPlayModeChanged(false);
            m_Scene.Adopt(m_Edges.firstContainer.gameObject);
            Frames.Run(1, 0.05);
            Assert.IsTrue(first == null, "the earlier chain went with the rebuild");
            Assert.AreEqual(3, m_Edges.firstBoxes.Count);
            Assert.AreEqual(3, m_Edges.firstContainer.childCount);

            Transform second = m_Edges.firstContainer;
            m_Edges.OnPlayModeChanged(true);
            Frames.Run(1, 0.05);
            Assert.IsTrue(second == null);
            Assert.AreEqual(0, m_Edges.firstBoxes.Count);
            Assert.AreEqual(0, m_Edges.firstPoints.Count);
            Assert.IsNull(m_Edges.firstSorted);
        }

        [Test]
        public void PointsSortByZAlone()
        {
            ZOrderComparer byZ = new ZOrderComparer();
            Assert.Less(byZ.Compare(new Vector3(9, 9, 1), new Vector3(0, 0, 2)), 0);
            Assert.Greater(byZ.Compare(new Vector3(0, 0, 3), new Vector3(9, 9, 2)), 0);
            Assert.AreEqual(0, byZ.Compare(new Vector3(1, 2, 5), new Vector3(3, 4, 5)));
        }
    }
}
