using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The endless ground strip in front of a camera at x = 10 that looks along -x (the plane x = 0
    // lies at the view's depth 10), travelling along +z: how many segments the first frame makes,
    // the segments' shape, the band staying bounded, and decorations under a seeded sequence.
    [TestFixture]
    public class GroundStripTests
    {
        const float kCameraX = 10;
        const float kNear = 2, kFar = 6, kBase = -1;
        TweenScene m_Scene;
        GameObject m_Camera, m_SegmentPrefab, m_DecorationPrefab;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new TweenScene();
            Frames.RegisterTag(5, "MainCamera");
            m_Camera = m_Scene.Make("strip camera");
            m_Camera.AddComponent(typeof(Camera));
            m_Camera.tag = "MainCamera";
            m_Camera.transform.position = new Vector3(kCameraX, 0, 0);
            m_Camera.transform.rotation = Quaternion.Euler(0, -90, 0);
            m_SegmentPrefab = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            m_SegmentPrefab.name = "Segment";
            m_SegmentPrefab.AddComponent(typeof(MeshCollider));
            m_SegmentPrefab.transform.position = new Vector3(0, -1000, 0);
            m_DecorationPrefab = m_Scene.Make("Decoration");
            m_DecorationPrefab.transform.position = new Vector3(0, -1000, 0);
            m_DecorationPrefab.transform.rotation = Quaternion.Euler(0, 30, 0);
        }

        [TearDown]
        public void TearDown()
        {
            foreach (GameObject clone in Clones("Segment(Clone)"))
                Object.DestroyImmediate(clone);
            foreach (GameObject clone in Clones("Decoration(Clone)"))
                Object.DestroyImmediate(clone);
            m_Scene.Dispose();
        }

        EndlessGroundStrip MakeStrip(Vector2 lengths, Vector2 heights, float margin)
        {
            EndlessGroundStrip strip = (EndlessGroundStrip)m_Scene.Make("strip").AddComponent(typeof(EndlessGroundStrip));
            strip.segmentPrefab = m_SegmentPrefab;
            strip.decorationPrefab = m_DecorationPrefab;
            strip.lengthRange = lengths;
            strip.heightRange = heights;
            strip.depthRange = new Vector2(kNear, kFar);
            strip.baseHeight = kBase;
            strip.margin = margin;
            return strip;
        }

        static Vector3 Edge(float x)
        {
            return Camera.main.ViewportToWorldPoint(new Vector3(x, 0, kCameraX));
        }

        static List<GameObject> Clones(string name)
        {
            List<GameObject> found = new List<GameObject>();
            foreach (Object o in Object.FindObjectsOfType(typeof(Transform)))
            {
                Transform t = (Transform)o;
                if (t.gameObject.name == name)
                    found.Add(t.gameObject);
            }
            found.Sort((a, b) => a.transform.position.z.CompareTo(b.transform.position.z));
            return found;
        }

        static Mesh MeshOf(GameObject segment)
        {
            return ((MeshCollider)segment.GetComponent(typeof(MeshCollider))).sharedMesh;
        }

        static Vector3 Cross(Vector3 a, Vector3 b)
        {
            return new Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        }

        [Test]
        public void TheFirstFrameFillsTheViewAndSegmentsContinueEachOther()
        {
            // The right edge 25 beyond endZ - margin with segments of 10: three segments.
            float width = Edge(1).z - Edge(0).z;
            Assert.Greater(width, 1f, "the camera sees along +z to its right");
            float margin = (25 - width) / 2;
            EndlessGroundStrip strip = MakeStrip(new Vector2(10, 10), new Vector2(1, 3), margin);
            float start = Edge(0).z - margin;
            Frames.Run(1, 0.02);
            Assert.AreEqual(3, strip.segmentCount);
            Assert.AreEqual(3, strip.LiveSegmentCount);
            Assert.AreEqual(start + 30, strip.endZ, 1e-4);
            Assert.AreEqual(Edge(1).z, strip.rightEdge.z, 1e-4);

            List<GameObject> segments = Clones("Segment(Clone)");
            Assert.AreEqual(3, segments.Count);
            float previousTop = float.NaN;
            for (int i = 0; i < segments.Count; ++i)
            {
                string what = "segment " + i;
                Vector3 at = segments[i].transform.position;
                Assert.AreEqual(kCameraX - kNear, at.x, 1e-5, what);
                Assert.AreEqual(kBase, at.y, 1e-5, what);
                Assert.AreEqual(start + 10 * i, at.z, 1e-4, what);
                Assert.AreEqual(Quaternion.identity, segments[i].transform.rotation, what);
                Mesh mesh = MeshOf(segments[i]);
                Assert.IsNotNull(mesh, what);
                Vector3[] v = mesh.vertices;
                Vector2[] uv = mesh.uv;
                Assert.AreEqual(6, v.Length, what);
                float d = kNear - kFar;
                Vector3[] corners = { new Vector3(d, v[0].y, 0), new Vector3(0, v[0].y, 0), new Vector3(0, kBase, 0),
                                      new Vector3(d, v[3].y, 10), new Vector3(0, v[3].y, 10), new Vector3(0, kBase, 10) };
                for (int k = 0; k < 6; ++k)
                {
                    Assert.AreEqual(corners[k], v[k], what + " vertex " + k);
                    Assert.AreEqual(v[k].z / 100, uv[k].x, 1e-6, what + " u " + k);
                    Assert.AreEqual(v[k].y / 100, uv[k].y, 1e-6, what + " v " + k);
                }
                Assert.That(v[3].y, Is.InRange(1f, 3f), what);
                if (i > 0)
                    Assert.AreEqual(previousTop, v[0].y, what + " starts at the height the previous one ended");
                else
                    Assert.That(v[0].y, Is.InRange(1f, 3f), what);
                previousTop = v[3].y;
                Assert.AreEqual(EndlessGroundStrip.Triangles, mesh.triangles, what);
                Assert.AreEqual(mesh, ((MeshCollider)segments[i].GetComponent(typeof(MeshCollider))).sharedMesh);
            }
            Assert.AreEqual(previousTop, strip.endHeight);
        }

        [Test]
        public void TheTopFacesUpAndTheNearFaceFacesTheCamera()
        {
            EndlessGroundStrip strip = MakeStrip(new Vector2(10, 10), new Vector2(0, 4), 2);
            Frames.Run(1, 0.02);
            Assert.Greater(strip.LiveSegmentCount, 0);
            foreach (GameObject segment in Clones("Segment(Clone)"))
            {
                Mesh mesh = MeshOf(segment);
                Vector3[] v = mesh.vertices;
                int[] t = mesh.triangles;
                Assert.AreEqual(12, t.Length);
                Vector3 toCamera = m_Camera.transform.position - segment.transform.position;
                for (int f = 0; f < 4; ++f)
                {
                    Vector3 a = v[t[3 * f]], b = v[t[3 * f + 1]], c = v[t[3 * f + 2]];
                    Vector3 n = Cross(b - a, c - a);
                    if (f < 2)
                    {
                        // The top: over 0, 1, 4, 3, tilted along z only by the slope.
                        Assert.Greater(n.y, 0f, "top triangle " + f);
                        Assert.AreEqual(0, n.x, 1e-4, "top triangle " + f);
                    }
                    else
                    {
                        // The near face over 1, 2, 5, 4: towards the camera, which is beyond it in x.
                        Assert.Greater(n.x, 0f, "near triangle " + f);
                        Assert.AreEqual(0, n.y, 1e-4, "near triangle " + f);
                        Assert.AreEqual(0, n.z, 1e-4, "near triangle " + f);
                        Assert.Greater(Vector3.Dot(n, toCamera), 0f, "near triangle " + f);
                    }
                }
                Vector3[] normals = mesh.normals;
                Assert.AreEqual(new Vector3(1, 0, 0), normals[2]);
                Assert.AreEqual(new Vector3(1, 0, 0), normals[5]);
                Assert.Greater(normals[0].y, 0.5f);
                Assert.Greater(normals[3].y, 0.5f);
            }
        }

        [Test]
        public void ALongTravelKeepsTheBandTheSameSize()
        {
            EndlessGroundStrip strip = MakeStrip(new Vector2(10, 10), new Vector2(1, 3), 2);
            Frames.Run(1, 0.02);
            int first = strip.LiveSegmentCount;
            int meshes = Object.FindObjectsOfType(typeof(Mesh)).Length;
            int least = first, most = first;
            for (int frame = 0; frame < 2000; ++frame)
            {
                m_Camera.transform.position += new Vector3(0, 0, 0.5f);
                Frames.Run(1, 0.02);
                least = System.Math.Min(least, strip.LiveSegmentCount);
                most = System.Math.Max(most, strip.LiveSegmentCount);
            }
            Assert.Greater(strip.segmentCount, 100, "the band was built along 1000 units");
            Assert.LessOrEqual(most - least, 1, "live segments between " + least + " and " + most);
            Assert.AreEqual(strip.LiveSegmentCount, Clones("Segment(Clone)").Count, "the segments behind are gone");
            Assert.LessOrEqual(Object.FindObjectsOfType(typeof(Mesh)).Length, meshes + 1, "and their meshes with them");
            Assert.LessOrEqual(Clones("Decoration(Clone)").Count, 1, "decorations go with their segments");
            // Every live segment reaches past the view's left edge less the margin.
            foreach (GameObject segment in Clones("Segment(Clone)"))
                Assert.GreaterOrEqual(segment.transform.position.z + 10, Edge(0).z - strip.margin - 1e-3f);

            // A jump far ahead starts the band again at the view instead of building the gap.
            int before = strip.segmentCount;
            m_Camera.transform.position += new Vector3(0, 0, 100000);
            Frames.Run(1, 0.02);
            Assert.LessOrEqual(strip.segmentCount - before, most + 1);
            Assert.AreEqual(strip.LiveSegmentCount, Clones("Segment(Clone)").Count);
            Assert.Less(strip.endZ - strip.margin, Edge(1).z + 10 + 1e-2f);
            Assert.GreaterOrEqual(strip.endZ - strip.margin, Edge(1).z);
        }

        struct Placed
        {
            public int segment;
            public Vector3 position;
        }

        // Travels one unit a frame (at most one segment a frame) and notes each decoration with
        // the segment it came with, checking where it stands against that segment's mesh.
        List<Placed> Travel(int seed, int frames)
        {
            Frames.SetRandomSeed(seed);
            EndlessGroundStrip strip = MakeStrip(new Vector2(5, 15), new Vector2(0, 4), 2);
            m_Camera.transform.position = new Vector3(kCameraX, 0, 0);
            List<Placed> placed = new List<Placed>();
            HashSet<int> seen = new HashSet<int>();
            for (int frame = 0; frame < frames; ++frame)
            {
                int count = strip.segmentCount;
                Frames.Run(1, 0.02);
                foreach (GameObject decoration in Clones("Decoration(Clone)"))
                    if (seen.Add(decoration.GetInstanceID()))
                    {
                        Assert.AreEqual(count + 1, strip.segmentCount, "one segment in the frame of a decoration");
                        List<GameObject> segments = Clones("Segment(Clone)");
                        GameObject newest = segments[segments.Count - 1];
                        Vector3[] v = MeshOf(newest).vertices;
                        Vector3 at = newest.transform.position;
                        Vector3 expected = new Vector3(at.x - (kFar - kNear) + 4.9f, (v[0].y + v[3].y) / 2 + kBase, at.z + v[3].z / 2);
                        Assert.AreEqual(expected.x, decoration.transform.position.x, 1e-4);
                        Assert.AreEqual(expected.y, decoration.transform.position.y, 1e-4);
                        Assert.AreEqual(expected.z, decoration.transform.position.z, 1e-3);
                        Assert.AreEqual(m_DecorationPrefab.transform.rotation, decoration.transform.rotation);
                        Placed p;
                        p.segment = strip.segmentCount;
                        p.position = decoration.transform.position;
                        placed.Add(p);
                    }
                m_Camera.transform.position += new Vector3(0, 0, 1);
            }
            Object.DestroyImmediate(strip.gameObject);
            Frames.Run(1, 0.02);
            return placed;
        }

        [Test]
        public void DecorationsComeIrregularlyAndRepeatUnderTheSameSeed()
        {
            Frames.WatchLog();
            List<Placed> first = Travel(1234, 4000);
            List<Placed> again = Travel(1234, 4000);
            List<Placed> other = Travel(98765, 4000);
            Assert.Greater(first.Count, 5, "4000 units of band carry decorations");
            Assert.AreEqual(first.Count, again.Count);
            for (int i = 0; i < first.Count; ++i)
            {
                Assert.AreEqual(first[i].segment, again[i].segment);
                Assert.AreEqual(first[i].position, again[i].position);
            }
            bool differs = other.Count != first.Count;
            for (int i = 0; !differs && i < first.Count; ++i)
                differs = first[i].segment != other[i].segment || first[i].position != other[i].position;
            Assert.IsTrue(differs, "another seed builds another band");
            // A segment gets one only when the divisor drawn for it, in [15, 34], divides its number.
            foreach (Placed p in first)
            {
                bool divisible = false;
                for (int divisor = 15; divisor < 35; ++divisor)
                    divisible |= p.segment % divisor == 0;
                Assert.IsTrue(divisible, "segment " + p.segment);
            }
            StringAssert.Contains("EndlessGroundStrip: decoration placed at game time", Frames.WatchedMessages());
            Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
        }

        [Test]
        public void ConfigurationFaultsAreLoggedOnceAndNeverHang()
        {
            // A length range that reaches 0 would never fill the view.
            Frames.WatchLog();
            EndlessGroundStrip still = MakeStrip(new Vector2(0, 0), new Vector2(1, 3), 2);
            Frames.Run(3, 0.02);
            Assert.AreEqual(0, still.segmentCount);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("lengthRange", Frames.WatchedMessages());
            Object.DestroyImmediate(still.gameObject);

            // Without a segment prefab the band still advances, with no ground.
            Frames.WatchLog();
            EndlessGroundStrip bare = MakeStrip(new Vector2(10, 10), new Vector2(1, 3), 2);
            bare.segmentPrefab = null;
            for (int frame = 0; frame < 50; ++frame)
            {
                m_Camera.transform.position += new Vector3(0, 0, 3);
                Frames.Run(1, 0.02);
            }
            Assert.Greater(bare.segmentCount, 10);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("no segmentPrefab", Frames.WatchedMessages());
            Object.DestroyImmediate(bare.gameObject);

            // A prefab without a collider: the filters still get their meshes.
            Object.DestroyImmediate(m_SegmentPrefab.GetComponent(typeof(MeshCollider)));
            Frames.WatchLog();
            EndlessGroundStrip open = MakeStrip(new Vector2(10, 10), new Vector2(1, 3), 2);
            Frames.Run(3, 0.02);
            Assert.Greater(open.segmentCount, 1);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("lacks a MeshCollider", Frames.WatchedMessages());
            foreach (GameObject segment in Clones("Segment(Clone)"))
                Assert.AreEqual(6, ((MeshFilter)segment.GetComponent(typeof(MeshFilter))).mesh.vertices.Length);
        }
    }
}
