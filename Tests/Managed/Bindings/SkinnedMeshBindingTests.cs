using System;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // The skinned renderer's script calls against what the engine holds, and a bake against the
    // blend of the bones' transforms worked out by hand.
    [TestFixture]
    public class SkinnedMeshBindingTests
    {
        // Three vertices: one on bone 0, one on bone 1, one half on each. Bone 1 rests at (1, 0, 0).
        static Mesh TwoBoneMesh()
        {
            var mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(0, 0, 0), new Vector3(2, 0, 0), new Vector3(1, 0, 0) };
            mesh.triangles = new[] { 0, 1, 2 };
            var weights = new BoneWeight[3];
            weights[0].weight0 = 1; weights[0].boneIndex0 = 0;
            weights[1].weight0 = 1; weights[1].boneIndex0 = 1;
            weights[2].weight0 = 0.5f; weights[2].boneIndex0 = 0;
            weights[2].weight1 = 0.5f; weights[2].boneIndex1 = 1;
            mesh.boneWeights = weights;
            mesh.bindposes = new[] { Matrix4x4.identity, Matrix4x4.TRS(new Vector3(-1, 0, 0), Quaternion.identity, Vector3.one) };
            return mesh;
        }

        static SkinnedMeshRenderer MakeRenderer(out Transform bone0, out Transform bone1)
        {
            var gameObject = new GameObject("skinned", typeof(SkinnedMeshRenderer));
            bone0 = new GameObject("bone0").transform;
            bone1 = new GameObject("bone1").transform;
            bone1.position = new Vector3(1, 0, 0);
            return gameObject.GetComponent<SkinnedMeshRenderer>();
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-5f, what + ".x");
            Assert.AreEqual(expected.y, actual.y, 1e-5f, what + ".y");
            Assert.AreEqual(expected.z, actual.z, 1e-5f, what + ".z");
        }

        [Test]
        public void BonesRootMeshQualityAndOffscreenReachTheEngine()
        {
            Transform bone0, bone1;
            SkinnedMeshRenderer renderer = MakeRenderer(out bone0, out bone1);
            Mesh mesh = TwoBoneMesh();
            renderer.sharedMesh = mesh;
            renderer.bones = new[] { bone0, null, bone1 };
            renderer.rootBone = bone1;
            renderer.quality = SkinQuality.Bone2;
            renderer.updateWhenOffscreen = true;
            Assert.AreEqual(string.Format("quality=2 offscreen=1 mesh={0} root={1} bones={2},0,{1}",
                                          mesh.GetInstanceID(), bone1.GetInstanceID(), bone0.GetInstanceID()),
                            Native.SkinnedRendererState(renderer));
            Transform[] bones = renderer.bones;
            Assert.AreEqual(3, bones.Length);
            Assert.AreSame(bone0, bones[0]);
            Assert.IsNull(bones[1]);
            Assert.AreSame(bone1, bones[2]);
            Assert.AreSame(bone1, renderer.rootBone);
            Assert.AreSame(mesh, renderer.sharedMesh);
            Assert.AreEqual(SkinQuality.Bone2, renderer.quality);
            Assert.IsTrue(renderer.updateWhenOffscreen);

            renderer.bones = null;
            renderer.sharedMesh = null;
            renderer.rootBone = null;
            renderer.updateWhenOffscreen = false;
            Assert.AreEqual("quality=2 offscreen=0 mesh=0 root=0 bones=", Native.SkinnedRendererState(renderer));
            Assert.AreEqual(0, renderer.bones.Length);
            Assert.IsNull(renderer.sharedMesh);
            Object.DestroyImmediate(renderer.gameObject);
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void ADestroyedBoneKeepsItsIDButADestroyedRootStoresZero()
        {
            Transform bone0, bone1;
            SkinnedMeshRenderer renderer = MakeRenderer(out bone0, out bone1);
            int goneID = bone1.GetInstanceID();
            Object.DestroyImmediate(bone1.gameObject);
            renderer.bones = new[] { bone0, bone1 };
            renderer.rootBone = bone1;
            Assert.AreEqual(string.Format("quality=0 offscreen=0 mesh=0 root=0 bones={0},{1}", bone0.GetInstanceID(), goneID),
                            Native.SkinnedRendererState(renderer));
            Assert.IsNull(renderer.bones[1], "the destroyed bone resolves to nothing");
            Object.DestroyImmediate(renderer.gameObject);
        }

        [Test]
        public void LocalBoundsSetByAScriptReadBack()
        {
            Transform bone0, bone1;
            SkinnedMeshRenderer renderer = MakeRenderer(out bone0, out bone1);
            renderer.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 6, 8));
            Assert.AreEqual(new Vector3(1, 2, 3), renderer.localBounds.center);
            Assert.AreEqual(new Vector3(2, 3, 4), renderer.localBounds.extents);
            Object.DestroyImmediate(renderer.gameObject);
        }

        [Test]
        public void BakeMeshBlendsTheBonesPoses()
        {
            Transform bone0, bone1;
            SkinnedMeshRenderer renderer = MakeRenderer(out bone0, out bone1);
            Mesh mesh = TwoBoneMesh();
            renderer.sharedMesh = mesh;
            renderer.bones = new[] { bone0, bone1 };
            renderer.quality = SkinQuality.Bone4;
            // Bone 1 moves to (1, 1, 0) and turns 90 degrees about z: p -> R (p - (1, 0, 0)) + (1, 1, 0),
            // with R (x, y, z) = (-y, x, z).
            bone1.position = new Vector3(1, 1, 0);
            bone1.rotation = Quaternion.Euler(0, 0, 90);
            var baked = new Mesh();
            renderer.BakeMesh(baked);
            Vector3[] vertices = baked.vertices;
            Assert.AreEqual(3, vertices.Length);
            AssertNear(new Vector3(0, 0, 0), vertices[0], "on bone 0");
            AssertNear(new Vector3(1, 2, 0), vertices[1], "on bone 1");
            // Half of (1, 0, 0) from bone 0 and half of (1, 1, 0) from bone 1.
            AssertNear(new Vector3(1, 0.5f, 0), vertices[2], "half and half");
            CollectionAssert.AreEqual(new[] { 0, 1, 2 }, baked.triangles);
            AssertNear(new Vector3(2, 0, 0), mesh.vertices[1], "the source mesh is unchanged");

            Assert.Throws<NullReferenceException>(() => renderer.BakeMesh(null));
            Object.DestroyImmediate(baked);
            Object.DestroyImmediate(renderer.gameObject);
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void BonesThatDoNotMatchTheBindPosesAreRefusedWithOneError()
        {
            Transform bone0, bone1;
            SkinnedMeshRenderer renderer = MakeRenderer(out bone0, out bone1);
            Mesh mesh = TwoBoneMesh();
            renderer.sharedMesh = mesh;
            var cases = new[]
            {
                new { what = "three bones for two bind poses", bones = new[] { bone0, bone1, bone0 } },
                new { what = "one bone while the mesh uses index 1", bones = new[] { bone0 } },
            };
            foreach (var c in cases)
            {
                renderer.bones = c.bones;
                var baked = new Mesh();
                Native.WatchLog();
                renderer.BakeMesh(baked);
                Native.UnwatchLog();
                Assert.AreEqual(1, Native.WatchedLogCount(), c.what);
                Assert.AreEqual("Number of bind poses doesn't match number of bones in skinned mesh.", Native.WatchedLogMessage(), c.what);
                Assert.AreEqual(renderer.GetInstanceID(), Native.WatchedLogInstanceID(), c.what);
                Assert.AreEqual(0, baked.vertexCount, c.what + ": nothing baked");
                Object.DestroyImmediate(baked);
            }
            Object.DestroyImmediate(renderer.gameObject);
            Object.DestroyImmediate(mesh);
        }
    }
}
