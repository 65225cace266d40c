using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The drawing scene of the ground tests: a camera at x = 10 looking along -x at the drawing
    // plane x = 0 on a 1024 x 768 screen, a ground prefab far below with its two children, and
    // the secondary button driven frame by frame.
    internal sealed class GroundDrawingScene : IDisposable
    {
        public const float CameraX = 10f;
        readonly List<GameObject> m_Made = new List<GameObject>();
        public readonly Camera camera;
        public readonly GameObject prefab;

        public GroundDrawingScene()
        {
            Time.timeScale = 1;
            Frames.SetScreen(1024, 768);
            Frames.SetPointer(false, 0, 0);
            Frames.SetKey((int)KeyCode.Mouse1, false);
            Frames.Run(2, 0.02);
            GameObject holder = Make("drawing camera");
            camera = (Camera)holder.AddComponent(typeof(Camera));
            holder.transform.position = new Vector3(CameraX, 2, 5);
            holder.transform.rotation = Quaternion.Euler(0, -90, 0);
            prefab = MakePrefab("Ground prefab", true);
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        // A prefab as the scene holds one: far below, a face child with a filter and a renderer,
        // and (when asked) a collider child with a mesh collider.
        public GameObject MakePrefab(string name, bool withCollider)
        {
            GameObject root = Make(name);
            root.transform.position = new Vector3(0, -1000, 0);
            GameObject face = Make(GameNames.Objects.FaceChild);
            face.AddComponent(typeof(MeshFilter));
            face.transform.parent = root.transform;
            face.transform.localPosition = Vector3.zero;
            if (withCollider)
            {
                GameObject collider = Make(GameNames.Objects.ColliderChild);
                collider.AddComponent(typeof(MeshCollider));
                collider.transform.parent = root.transform;
                collider.transform.localPosition = Vector3.zero;
            }
            return root;
        }

        // The screen point (pixels, origin bottom left) of a point on the drawing plane.
        public Vector3 Screen(float y, float z)
        {
            Vector3 s = camera.WorldToScreenPoint(new Vector3(0, y, z));
            s.z = 0;
            return s;
        }

        // One frame with the secondary button held or not, the pointer at `at`.
        public void Step(bool held, Vector3 at)
        {
            Frames.SetPointer(false, at.x, at.y);
            Frames.SetKey((int)KeyCode.Mouse1, held);
            Frames.Run(1, 0.02);
        }

        public static List<GameObject> Clones(string name)
        {
            List<GameObject> found = new List<GameObject>();
            foreach (Object o in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject g = (GameObject)o;
                if (g.name == name + "(Clone)")
                    found.Add(g);
            }
            return found;
        }

        public void Dispose()
        {
            Frames.SetKey((int)KeyCode.Mouse1, false);
            Frames.UnwatchLog();
            foreach (GameObject clone in Clones(prefab.name))
                Object.DestroyImmediate(clone);
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            Frames.Run(1, 0.02);
            Frames.SetScreen(64, 48);
        }
    }

    // Freehand ground: the strips' vertices, one winding for both, the point threshold, the UVs
    // on release and the piece's life from press to release.
    [TestFixture]
    public class GroundMeshBuilderTests
    {
        const float kFaceHeight = 3f, kColliderDepth = 4f;
        GroundDrawingScene m_Scene;
        GroundMeshBuilder m_Builder;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new GroundDrawingScene();
            m_Builder = (GroundMeshBuilder)m_Scene.Make("ground builder").AddComponent(typeof(GroundMeshBuilder));
            m_Builder.drawCamera = m_Scene.camera;
            m_Builder.groundPrefab = m_Scene.prefab;
            m_Builder.minPointDistance = 0.5f;
            m_Builder.drawPlaneX = 0f;
            m_Builder.faceHeight = kFaceHeight;
            m_Builder.colliderDepth = kColliderDepth;
            Frames.Run(1, 0.02);
        }

        [TearDown]
        public void TearDown()
        {
            m_Scene.Dispose();
        }

        // Press at the first screen point, then one held frame at each further one; returns
        // each point as the builder projected it.
        List<Vector3> Stroke(params Vector3[] screen)
        {
            List<Vector3> projected = new List<Vector3>();
            for (int i = 0; i < screen.Length; ++i)
            {
                projected.Add(m_Builder.ScreenToDrawPlane(screen[i]));
                m_Scene.Step(true, screen[i]);
            }
            return projected;
        }

        static int[] Slice(int[] values, int start, int count)
        {
            int[] part = new int[count];
            Array.Copy(values, start, part, 0, count);
            return part;
        }

        static void AssertVertices(List<Vector3> points, Vector3 extrusion, Vector3[] vertices, string what)
        {
            Assert.AreEqual(2 * points.Count, vertices.Length, what + ": vertex count");
            for (int i = 0; i < points.Count; ++i)
            {
                Vector3 line = points[i] - points[0], extruded = points[i] + extrusion - points[0];
                Assert.Less((vertices[2 * i] - line).magnitude, 1e-4f, what + ": line vertex " + i);
                Assert.Less((vertices[2 * i + 1] - extruded).magnitude, 1e-4f, what + ": extruded vertex " + i);
            }
        }

        [Test]
        public void TwoThenThreePointsGrowBothStripsWithOneWindingWhoseNormalsFaceTheCameraAndUp()
        {
            List<Vector3> p = Stroke(m_Scene.Screen(0, 0), m_Scene.Screen(0.5f, 2), m_Scene.Screen(-0.5f, 4));
            Assert.AreEqual(3, m_Builder.points.Count);
            Assert.AreEqual(1, GroundDrawingScene.Clones(m_Scene.prefab.name).Count, "one instance for the piece");
            Transform ground = m_Builder.groundTransform;
            Assert.Less((ground.position - p[0]).magnitude, 1e-4f, "the instance sits at the first point");
            Assert.AreEqual(Quaternion.identity, ground.rotation);
            // The filter hands out its own copy; it shows the face as it is now.
            CollectionAssert.AreEqual(m_Builder.faceMesh.triangles, m_Builder.faceFilter.mesh.triangles);
            CollectionAssert.AreEqual(m_Builder.faceMesh.vertices, m_Builder.faceFilter.mesh.vertices);
            Assert.AreSame(m_Builder.colliderMesh, m_Builder.meshCollider.sharedMesh);

            // (mesh, extrusion, indices after two points, indices of the third point's segment, normal)
            object[][] rows =
            {
                new object[] { m_Builder.faceMesh, Vector3.down * kFaceHeight, new[] { 0, 3, 1, 0, 2, 3 }, new[] { 2, 5, 3, 2, 4, 5 }, Vector3.right },
                new object[] { m_Builder.colliderMesh, Vector3.right * kColliderDepth, new[] { 0, 3, 1, 0, 2, 3 }, new[] { 2, 5, 3, 2, 4, 5 }, Vector3.up },
            };
            foreach (object[] row in rows)
            {
                Mesh mesh = (Mesh)row[0];
                string what = mesh == m_Builder.faceMesh ? "face" : "collider";
                AssertVertices(p, (Vector3)row[1], mesh.vertices, what);
                int[] triangles = mesh.triangles;
                Assert.AreEqual(12, triangles.Length, what);
                CollectionAssert.AreEqual((int[])row[2], Slice(triangles, 0, 6), what + ": first segment");
                CollectionAssert.AreEqual((int[])row[3], Slice(triangles, 6, 6), what + ": second segment");
                // Every recalculated normal, the joint's included, points the same way.
                foreach (Vector3 normal in mesh.normals)
                    Assert.Greater(Vector3.Dot(normal, (Vector3)row[4]), 0.5f, what + ": normal " + normal);
                foreach (Vector2 uv in mesh.uv)
                    Assert.AreEqual(Vector2.zero, uv, what + ": no texture coordinates while drawing");
                Bounds bounds = mesh.bounds;
                Assert.Less(Mathf.Abs(bounds.max.z - (p[2].z - p[0].z)), 1e-4f, what + ": bounds recomputed");
            }
        }

        [Test]
        public void AStepOfExactlyTheMinimumDistanceIsRefusedAndOneJustBeyondItAccepted()
        {
            Vector3 first = m_Scene.Screen(0, 0), second = m_Scene.Screen(0, 1);
            float step = (m_Builder.ScreenToDrawPlane(second) - m_Builder.ScreenToDrawPlane(first)).sqrMagnitude;
            // (threshold, accepted)
            object[][] rows = { new object[] { step, false }, new object[] { step * 0.9999f, true } };
            foreach (object[] row in rows)
            {
                m_Builder.minPointDistanceSq = (float)row[0];
                Stroke(first, second);
                Assert.AreEqual((bool)row[1] ? 2 : 1, m_Builder.points.Count, "threshold " + row[0]);
                Assert.AreEqual((bool)row[1], m_Builder.faceObject != null, "threshold " + row[0] + ": a piece began");
                m_Scene.Step(false, second);
            }
        }

        [Test]
        public void ReleaseMapsOnlyTheFaceOnTheWorldPlaneAndStartsAnIndependentPieceNext()
        {
            List<Vector3> p = Stroke(m_Scene.Screen(1, 1), m_Scene.Screen(1.5f, 3), m_Scene.Screen(1, 5));
            GameObject face = m_Builder.faceObject;
            Mesh collider = m_Builder.colliderMesh;
            GameObject firstPiece = m_Builder.groundObject;
            m_Scene.Step(false, m_Scene.Screen(1, 5));

            Assert.IsEmpty(m_Builder.points);
            Assert.IsNull(m_Builder.faceMesh);
            Assert.IsNull(m_Builder.colliderMesh);
            Assert.IsNull(m_Builder.groundObject);
            Assert.IsNull(m_Builder.groundTransform);
            Assert.IsNull(m_Builder.faceObject);
            Assert.IsNull(m_Builder.faceFilter);
            Assert.IsNull(m_Builder.colliderObject);
            Assert.IsNull(m_Builder.meshCollider);

            // U from world z mirrored, V from world y, at 0.01 per unit, less the whole repeats of
            // the instance's position.
            Vector3 origin = p[0];
            Vector3[] vertices = face.GetComponent<MeshFilter>().mesh.vertices;
            Vector2[] uv = face.GetComponent<MeshFilter>().mesh.uv;
            Assert.AreEqual(6, uv.Length);
            for (int i = 0; i < vertices.Length; ++i)
            {
                Vector3 world = origin + vertices[i];
                float u = (origin.z - (world.z - origin.z)) * 0.01f - Mathf.Floor(origin.z * 0.01f);
                float v = world.y * 0.01f - Mathf.Floor(origin.y * 0.01f);
                Assert.AreEqual(u, uv[i].x, 1e-5f, "u of vertex " + i);
                Assert.AreEqual(v, uv[i].y, 1e-5f, "v of vertex " + i);
            }
            foreach (Vector2 c in collider.uv)
                Assert.AreEqual(Vector2.zero, c, "the collider keeps (0, 0)");

            Stroke(m_Scene.Screen(-1, 0), m_Scene.Screen(-1, 2));
            Assert.AreEqual(2, m_Builder.points.Count, "the next piece starts from its own press");
            Assert.AreNotSame(firstPiece, m_Builder.groundObject);
            Assert.AreEqual(2, GroundDrawingScene.Clones(m_Scene.prefab.name).Count, "the finished piece stays");
            Assert.AreEqual(4, m_Builder.faceMesh.vertexCount);
        }

        [Test]
        public void APressAndReleaseWithoutMovementCreatesNothing()
        {
            Vector3 at = m_Scene.Screen(0, 0);
            Stroke(at, at, at + new Vector3(1, 0, 0));   // a pixel is well inside the threshold
            m_Scene.Step(false, at);
            Assert.IsEmpty(m_Builder.points);
            Assert.IsNull(m_Builder.groundObject);
            Assert.AreEqual(0, GroundDrawingScene.Clones(m_Scene.prefab.name).Count);
        }

        [Test]
        public void WithoutADrawingCameraTheMainCameraIsTakenOnceThereIsOne()
        {
            m_Builder.drawCamera = null;
            m_Builder.drawCameraTransform = null;
            // No main camera yet: nothing is drawn, nothing fails.
            Vector3 first = m_Scene.Screen(0, 0), second = m_Scene.Screen(0, 2);
            m_Scene.Step(true, first);
            m_Scene.Step(true, second);
            Assert.IsEmpty(m_Builder.points);
            Frames.WatchLog();
            Assert.AreEqual(Vector3.zero, m_Builder.ScreenToDrawPlane(first));
            Assert.AreEqual(1, Frames.WatchedErrors(), "a projection without a camera says so");
            Frames.UnwatchLog();
            m_Scene.Step(false, m_Scene.Screen(0, 2));

            Frames.RegisterTag(5, "MainCamera");
            m_Scene.camera.gameObject.tag = "MainCamera";
            List<Vector3> p = Stroke(m_Scene.Screen(0, 0), m_Scene.Screen(0, 2));
            Assert.AreSame(m_Scene.camera, m_Builder.drawCamera);
            Assert.AreEqual(2, m_Builder.points.Count);
            Assert.Less((m_Builder.groundTransform.position - p[0]).magnitude, 1e-4f);
        }

        [Test]
        public void AGroundPrefabWithoutItsColliderChildIsReportedAndDrawsNothing()
        {
            GameObject broken = m_Scene.MakePrefab("Broken prefab", false);
            m_Builder.groundPrefab = broken;
            Frames.WatchLog();
            Stroke(m_Scene.Screen(0, 0), m_Scene.Screen(0, 2), m_Scene.Screen(0, 4));
            int errors = Frames.WatchedErrors();
            string log = Frames.WatchedMessages();
            Frames.UnwatchLog();
            Assert.GreaterOrEqual(errors, 1, log);
            StringAssert.Contains(GameNames.Objects.ColliderChild, log);
            Assert.IsNull(m_Builder.faceObject);
            Assert.IsNull(m_Builder.meshCollider);
            m_Scene.Step(false, m_Scene.Screen(0, 4));
            Frames.Run(1, 0.02);
            Assert.AreEqual(0, GroundDrawingScene.Clones("Broken prefab").Count, "the half instance went");
        }

        [Test]
        public void TheStripRoutinesOnTheirOwn()
        {
            Assert.AreEqual(0, GroundMeshBuilder.BuildStripMesh(new List<Vector3> { Vector3.zero }, Vector3.down, 1, Vector3.zero).vertexCount);
            Assert.AreEqual(0, GroundMeshBuilder.BuildStripMesh(null, Vector3.down, 1, Vector3.zero).vertexCount);
            GroundMeshBuilder.AppendStripSegment(null, Vector3.zero, Vector3.one, Vector3.down, 1, false);   // nothing, no throw

            // (reversed, last six indices); the offset moves every vertex.
            object[][] rows = { new object[] { false, new[] { 2, 5, 3, 2, 4, 5 } }, new object[] { true, new[] { 3, 5, 2, 5, 4, 2 } } };
            foreach (object[] row in rows)
            {
                Vector3 offset = new Vector3(0, 0, 7);
                Mesh mesh = GroundMeshBuilder.BuildStripMesh(new List<Vector3> { new Vector3(0, 1, 1), new Vector3(0, 1, 3) }, Vector3.down, 2, offset);
                Assert.AreEqual(offset, mesh.vertices[0]);
                Assert.AreEqual(new Vector3(0, -2, 9), mesh.vertices[3]);
                GroundMeshBuilder.AppendStripSegment(mesh, new Vector3(0, 1, 1), new Vector3(0, 2, 6), Vector3.down, 2, (bool)row[0]);
                Assert.AreEqual(new Vector3(0, 1, 5), mesh.vertices[4]);
                Assert.AreEqual(new Vector3(0, -1, 5), mesh.vertices[5]);
                CollectionAssert.AreEqual((int[])row[1], Slice(mesh.triangles, 6, 6), "reversed " + row[0]);
                Assert.AreEqual(6, mesh.uv.Length);
                Object.DestroyImmediate(mesh);
            }
        }
    }
}
