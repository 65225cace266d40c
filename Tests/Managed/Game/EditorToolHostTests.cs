using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Ticks one tool every frame, as a host whose active tool it were.
    public class ToolTicker : MonoBehaviour
    {
        public EditorTool tool;

        void Update()
        {
            if (tool != null)
                tool.Tick();
        }
    }

    // The tool host keeps the second idle tool active for its whole life, and the ground
    // extension tool's preview: ahead of the anchor only, growing along +z only, gone on release.
    [TestFixture]
    public class EditorToolHostTests
    {
        const float kAnchorZ = 2f, kAnchorLength = 1.5f;   // its far end at z = 2 + 1.5 x 2
        GroundDrawingScene m_Scene;
        GameObject m_Anchor;

        [SetUp]
        public void SetUp()
        {
            m_Scene = new GroundDrawingScene();
            m_Anchor = m_Scene.Make(GameNames.Objects.GroundAnchor);
            m_Anchor.transform.position = new Vector3(0, 0, kAnchorZ);
            m_Anchor.transform.localScale = new Vector3(1, 1, 2);
            ScaleHelper scale = (ScaleHelper)m_Anchor.AddComponent(typeof(ScaleHelper));
            scale.depthFactor = kAnchorLength;
        }

        [TearDown]
        public void TearDown()
        {
            m_Scene.Dispose();
        }

        GroundExtendTool Configure(GroundExtendTool tool)
        {
            tool.drawCamera = m_Scene.camera;
            tool.previewPrefab = m_Scene.prefab;
            tool.minPointDistance = 0.5f;
            tool.drawPlaneX = 0;
            tool.faceHeight = 2;
            return tool;
        }

        [Test]
        public void TheHostInitialisesEveryToolButTicksOnlyTheSecondIdleTool()
        {
            GameObject holder = m_Scene.Make("tool host");
            ToolHost host = (ToolHost)holder.AddComponent(typeof(ToolHost));
            Configure(host.extendTool);
            Frames.Run(1, 0.02);
            Assert.AreSame(host.idleToolB, host.activeTool);
            Assert.AreEqual(new Vector3(0, 0, kAnchorZ + kAnchorLength * 2), host.extendTool.anchorPoint, "the extension tool was initialised");
            Assert.AreEqual(kAnchorZ + kAnchorLength * 2, host.extendTool.anchorZ);
            Assert.AreEqual(1, host.extendTool.points.Count);

            // A stroke well ahead of the anchor: the extension tool is not ticked, so no preview.
            m_Scene.Step(true, m_Scene.Screen(0, 6));
            m_Scene.Step(true, m_Scene.Screen(0, 8));
            m_Scene.Step(true, m_Scene.Screen(0, 10));
            Assert.AreSame(host.idleToolB, host.activeTool);
            Assert.IsFalse(host.extendTool.stroking);
            Assert.AreEqual(0, GroundDrawingScene.Clones(m_Scene.prefab.name).Count);
            m_Scene.Step(false, m_Scene.Screen(0, 10));
            Assert.AreSame(host.idleToolB, host.activeTool, "still the same tool after the stroke");
            Object.DestroyImmediate(holder);   // teardown shuts the tools down without a fault
        }

        [Test]
        public void AnExtensionStrokeStartsOnlyAheadOfTheAnchorAndGrowsOnlyAlongZ()
        {
            GroundExtendTool tool = Configure(new GroundExtendTool());
            tool.Init();
            ToolTicker ticker = (ToolTicker)m_Scene.Make("ticker").AddComponent(typeof(ToolTicker));
            ticker.tool = tool;
            float anchor = tool.anchorZ;

            // Behind the anchor's far end: nothing, however far the pointer goes.
            m_Scene.Step(true, m_Scene.Screen(0, anchor - 1));
            m_Scene.Step(true, m_Scene.Screen(0, anchor + 3));
            Assert.IsFalse(tool.stroking);
            Assert.IsNull(tool.previewObject);
            Assert.AreEqual(0, GroundDrawingScene.Clones(m_Scene.prefab.name).Count);
            m_Scene.Step(false, m_Scene.Screen(0, anchor + 3));

            // Ahead: (screen point, stroke points after it)
            object[][] rows =
            {
                new object[] { m_Scene.Screen(0, anchor + 0.5f), 1 },   // the press
                new object[] { m_Scene.Screen(1, anchor + 0.2f), 1 },   // back along z: refused
                new object[] { m_Scene.Screen(0, anchor + 0.6f), 1 },   // ahead, within the distance: refused
                new object[] { m_Scene.Screen(0, anchor + 2f), 2 },
                new object[] { m_Scene.Screen(1, anchor + 1.5f), 2 },   // back again: refused
                new object[] { m_Scene.Screen(1, anchor + 3f), 3 },
            };
            foreach (object[] row in rows)
            {
                m_Scene.Step(true, (Vector3)row[0]);
                Assert.IsTrue(tool.stroking);
                Assert.AreEqual((int)row[1], tool.strokePoints.Count, "at " + row[0]);
            }
            Assert.AreEqual(1, GroundDrawingScene.Clones(m_Scene.prefab.name).Count);
            Assert.Less((tool.previewTransform.position - tool.strokePoints[0]).magnitude, 1e-4f, "the preview sits at the press");
            Mesh mesh = tool.previewFilter.mesh;   // the filter's copy of the preview
            CollectionAssert.AreEqual(tool.previewMesh.triangles, mesh.triangles);
            Assert.AreEqual(6, mesh.vertexCount);
            Vector3 last = tool.strokePoints[2] - tool.strokePoints[0];
            Assert.Less((mesh.vertices[4] - last).magnitude, 1e-4f);
            Assert.Less((mesh.vertices[5] - (last + Vector3.down * 2)).magnitude, 1e-4f);
            foreach (Vector3 normal in mesh.normals)
                Assert.Greater(normal.x, 0.5f, "the preview faces the camera");

            m_Scene.Step(false, m_Scene.Screen(1, anchor + 3f));
            Frames.Run(1, 0.02);
            Assert.IsFalse(tool.stroking);
            Assert.IsNull(tool.previewObject);
            Assert.IsNull(tool.previewMesh);
            Assert.IsEmpty(tool.strokePoints, "the stroke leaves nothing behind");
            Assert.AreEqual(0, GroundDrawingScene.Clones(m_Scene.prefab.name).Count, "the preview was destroyed");
            Assert.AreEqual(1, tool.points.Count, "the ground line keeps its anchor only");
        }

        [Test]
        public void WithoutAnAnchorTheToolSaysSoAndStartsAtTheOrigin()
        {
            Object.DestroyImmediate(m_Anchor);
            GroundExtendTool tool = Configure(new GroundExtendTool());
            Frames.WatchLog();
            tool.Init();
            int errors = Frames.WatchedErrors();
            Frames.UnwatchLog();
            Assert.AreEqual(1, errors);
            Assert.AreEqual(Vector3.zero, tool.anchorPoint);
            Assert.AreEqual(1, tool.points.Count);
        }
    }
}
