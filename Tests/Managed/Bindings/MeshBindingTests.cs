using System;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // Script-made meshes through the mesh bindings: channels, indices, submeshes, strips, bounds,
    // combining, and the refusals of a mesh that keeps no data for scripts.
    [TestFixture]
    public class MeshBindingTests
    {
        static Mesh Quad(float x)
        {
            var mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(x, 0, 0), new Vector3(x + 1, 0, 0), new Vector3(x + 1, 1, 0), new Vector3(x, 1, 0) };
            mesh.uv = new[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            mesh.colors = new[] { Color.red, new Color(0, 1, 0, 1), new Color(0, 0, 1, 1), Color.white };
            mesh.triangles = new[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        [Test]
        public void AScriptBuildsAMeshAndReadsItBack()
        {
            Mesh mesh = Quad(0);
            Assert.IsTrue(mesh.isReadable);
            Assert.IsTrue(mesh.canAccess);
            Assert.AreEqual(4, mesh.vertexCount);
            Assert.AreEqual(new Vector3(1, 1, 0), mesh.vertices[2]);
            Assert.AreEqual(new Vector2(1, 1), mesh.uv[2]);
            Assert.AreEqual(new Color(0, 0, 1, 1), mesh.colors[2]);
            Assert.AreEqual(new Color32(0, 0, 255, 255), mesh.colors32[2]);
            CollectionAssert.AreEqual(new[] { 0, 1, 2, 0, 2, 3 }, mesh.triangles);
            Assert.AreEqual(1, mesh.subMeshCount);
            Assert.AreEqual(MeshTopology.Triangles, mesh.GetTopology(0));
            Assert.AreEqual(0, mesh.uv2.Length, "no second uv channel");
            Assert.AreEqual(0, mesh.normals.Length, "no normals yet");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void RecalculatingGivesNormalsAndBoundsOfTheVertices()
        {
            Mesh mesh = Quad(0);
            mesh.RecalculateNormals();
            Vector3[] normals = mesh.normals;
            Assert.AreEqual(4, normals.Length);
            foreach (Vector3 normal in normals)
                Assert.AreEqual(1.0f, Mathf.Abs(normal.z), 1e-5f);
            mesh.bounds = new Bounds(Vector3.zero, Vector3.zero);
            mesh.RecalculateBounds();
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 0), mesh.bounds.center);
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 0), mesh.bounds.extents);
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void CombiningTwoQuadsMergesTheirVerticesAndMovesTheSecond()
        {
            Mesh a = Quad(0), b = Quad(0);
            var combine = new CombineInstance[2];
            combine[0].mesh = a;
            combine[0].transform = Matrix4x4.identity;
            combine[1].mesh = b;
            combine[1].transform = Matrix4x4.TRS(new Vector3(5, 0, 0), Quaternion.identity, Vector3.one);
            var result = new Mesh();
            result.CombineMeshes(combine);
            Assert.AreEqual(8, result.vertexCount);
            Assert.AreEqual(1, result.subMeshCount, "merged into one submesh");
            Assert.AreEqual(12, result.triangles.Length);
            Assert.AreEqual(new Vector3(6, 1, 0), result.vertices[6]);
            var separate = new Mesh();
            separate.CombineMeshes(combine, false);
            Assert.AreEqual(2, separate.subMeshCount);
            foreach (Mesh m in new[] { a, b, result, separate })
                Object.DestroyImmediate(m);
        }

        [Test]
        public void ADestroyedMeshCombinesAsNullAndIsNamedByIndex()
        {
            Mesh a = Quad(0), gone = Quad(3);
            var combine = new CombineInstance[2];
            combine[0].mesh = a;
            combine[0].transform = Matrix4x4.identity;
            combine[1].mesh = gone;
            combine[1].transform = Matrix4x4.identity;
            Object.DestroyImmediate(gone);
            var result = new Mesh();
            Native.WatchLog();
            result.CombineMeshes(combine);
            Native.UnwatchLog();
            Assert.AreEqual("Combine mesh instance 1 is null.", Native.WatchedLogMessage());
            Assert.AreEqual(4, result.vertexCount);
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(result);
        }

        [Test]
        public void AMeshThatKeepsNoDataRefusesEachAccessWithOneErrorNamingIt()
        {
            Mesh mesh = Quad(0);
            mesh.name = "baked";
            Native.SetMeshReadable(mesh, false);
            var cases = new[]
            {
                new { call = "vertices get", run = (Action)(() => Assert.AreEqual(0, mesh.vertices.Length)), message = "Not allowed to access vertices on mesh 'baked'" },
                new { call = "normals get", run = (Action)(() => Assert.AreEqual(0, mesh.normals.Length)), message = "Not allowed to access normals on mesh 'baked'" },
                new { call = "uv set", run = (Action)(() => mesh.uv = new Vector2[4]), message = "Not allowed to access uv on mesh 'baked'" },
                new { call = "colors32 get", run = (Action)(() => Assert.AreEqual(0, mesh.colors32.Length)), message = "Not allowed to access colors on mesh 'baked'" },
                new { call = "triangles get", run = (Action)(() => Assert.AreEqual(0, mesh.triangles.Length)), message = "Not allowed to access triangles on mesh 'baked'" },
                new { call = "GetIndices", run = (Action)(() => Assert.AreEqual(0, mesh.GetIndices(0).Length)), message = "Not allowed to call GetIndices() on mesh 'baked'" },
                new { call = "RecalculateNormals", run = (Action)(() => mesh.RecalculateNormals()), message = "Not allowed to call RecalculateNormals() on mesh 'baked'" },
            };
            foreach (var c in cases)
            {
                Native.WatchLog();
                c.run();
                Native.UnwatchLog();
                Assert.AreEqual(1, Native.WatchedLogCount(), c.call);
                Assert.AreEqual(c.message, Native.WatchedLogMessage(), c.call);
            }
            // Strips need no vertex data: they work on such a mesh.
            Native.WatchLog();
            int[] strip = mesh.GetTriangleStrip(0);
            Native.UnwatchLog();
            Assert.AreEqual(0, Native.WatchedLogCount());
            Assert.Greater(strip.Length, 3);
            Assert.AreEqual(4, mesh.vertexCount, "the refused setter changed nothing");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void OutOfRangeSubmeshesAndCountsAreLoggedAndChangeNothing()
        {
            Mesh mesh = Quad(0);
            var cases = new[]
            {
                new { call = "GetIndices(1)", run = (Action)(() => Assert.AreEqual(0, mesh.GetIndices(1).Length)), message = "Failed getting indices. Submesh index is out of bounds." },
                new { call = "GetIndices(-1)", run = (Action)(() => Assert.AreEqual(0, mesh.GetIndices(-1).Length)), message = "Failed getting indices. Submesh index is out of bounds." },
                new { call = "GetTopology(-1)", run = (Action)(() => Assert.AreEqual(MeshTopology.Triangles, mesh.GetTopology(-1))), message = "Failed getting topology. Submesh index is out of bounds." },
                new { call = "subMeshCount = -1", run = (Action)(() => mesh.subMeshCount = -1), message = "subMeshCount can't be set to negative value" },
            };
            foreach (var c in cases)
            {
                Native.WatchLog();
                c.run();
                Native.UnwatchLog();
                Assert.AreEqual(1, Native.WatchedLogCount(), c.call);
                Assert.AreEqual(c.message, Native.WatchedLogMessage(), c.call);
            }
            Assert.AreEqual(1, mesh.subMeshCount);
            // A count that is no multiple of 3 is refused after the submesh count became 1.
            mesh.subMeshCount = 2;
            mesh.triangles = new[] { 0, 1 };
            Assert.AreEqual(1, mesh.subMeshCount);
            // An index past the vertices, or a negative one, is refused and the old triangles stay.
            mesh.SetTriangles(new[] { 0, 1, 9 }, 0);
            mesh.SetTriangles(new[] { 0, 1, -2 }, 0);
            CollectionAssert.AreEqual(new[] { 0, 1, 2, 0, 2, 3 }, mesh.GetTriangles(0));
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void BoneWeightsCrossAsTheirThirtyTwoByteRecord()
        {
            Mesh mesh = Quad(0);
            Assert.AreEqual(0, mesh.boneWeights.Length);
            var weights = new BoneWeight[4];
            for (int i = 0; i < 4; ++i)
            {
                weights[i].weight0 = 0.75f;
                weights[i].weight1 = 0.25f;
                weights[i].boneIndex0 = i;
                weights[i].boneIndex1 = 3 - i;
            }
            mesh.boneWeights = weights;
            BoneWeight[] back = mesh.boneWeights;
            Assert.AreEqual(4, back.Length);
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(weights[i], back[i]);
            mesh.bindposes = new[] { Matrix4x4.identity, Matrix4x4.TRS(Vector3.one, Quaternion.identity, Vector3.one) };
            Assert.AreEqual(2, mesh.bindposes.Length);
            Assert.AreEqual(1.0f, mesh.bindposes[1].m03);
            Assert.AreEqual(32, System.Runtime.InteropServices.Marshal.SizeOf(typeof(BoneWeight)));
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void BoneWeightEqualityTestsTheIndicesFirst()
        {
            var a = new BoneWeight();
            a.weight0 = 1;
            a.boneIndex0 = 2;
            var b = a;
            Assert.IsTrue(a.Equals(b));
            Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
            b.boneIndex3 = 1;
            Assert.IsFalse(a.Equals(b), "a differing index in any slot");
            Assert.IsFalse(a.Equals("a string"));
        }

        [Test]
        public void AMeshFilterGivesItsOwnCopyOnce()
        {
            GameObject holder = Native.MakeRendererObject(1);
            MeshFilter filter = holder.GetComponent<MeshFilter>();
            Mesh shared = Quad(0);
            shared.name = "quad";
            filter.mesh = shared;
            Mesh copy = filter.mesh;
            Assert.AreNotEqual(shared, copy);
            Assert.AreEqual("quad Instance", copy.name);
            Assert.AreEqual(copy, filter.mesh);
            Assert.AreEqual(4, copy.vertexCount);
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(shared);
        }

        [Test]
        public void CallsOnADestroyedMeshRaiseNullReference()
        {
            var mesh = new Mesh();
            Object.DestroyImmediate(mesh);
            Assert.Throws<NullReferenceException>(() => { var v = mesh.vertices; });
            Assert.Throws<NullReferenceException>(() => mesh.RecalculateBounds());
            Assert.Throws<NullReferenceException>(() => { var c = mesh.vertexCount; });
        }
    }
}
