using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class EditorUtilityComponentTests
    {
        [TearDown]
        public void Clean()
        {
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
        }

        static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, what + " x: " + actual);
            Assert.AreEqual(expected.y, actual.y, tolerance, what + " y: " + actual);
            Assert.AreEqual(expected.z, actual.z, tolerance, what + " z: " + actual);
        }

        [Test]
        public void AKnockedOverBodyIsBackAtItsStartPoseStillAndKinematicWhenEditingResumes()
        {
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            using (EditorScene scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                GameObject parent = scene.Make(new GameObject("Crate Holder"));
                parent.transform.position = new Vector3(0, 0, 50);
                GameObject crate = scene.Make(new GameObject("Crate"));
                crate.transform.parent = parent.transform;
                crate.transform.localPosition = new Vector3(0, 3, 4);
                crate.transform.localRotation = Quaternion.Euler(10, 0, 0);
                crate.transform.localScale = new Vector3(1, 2, 3);
                crate.AddComponent(typeof(BoxCollider));
                Rigidbody body = (Rigidbody)crate.AddComponent(typeof(Rigidbody));
                body.isKinematic = true;
                EditModeReset reset = (EditModeReset)crate.AddComponent(typeof(EditModeReset));
                Frames.Run(1, 0.02);

                for (int round = 0; round < 2; ++round)
                {
                    scene.editor.SetPlayMode(false);
                    Assert.IsFalse(body.isKinematic, "simulated in test play");
                    Frames.Run(20, 0.02);
                    Assert.Less(crate.transform.localPosition.y, 2.9f, "it fell");
                    crate.transform.localRotation = Quaternion.Euler(80, 30, 0);
                    crate.transform.localScale = Vector3.one;
                    body.angularVelocity = new Vector3(3, 0, 0);
                    scene.editor.SetPlayMode(true);
                    string what = "round " + round;
                    Near(new Vector3(0, 3, 4), crate.transform.localPosition, 1e-4f, what);
                    Near(new Vector3(1, 2, 3), crate.transform.localScale, 1e-4f, what);
                    Assert.Less(Quaternion.Angle(Quaternion.Euler(10, 0, 0), crate.transform.localRotation), 0.01f, what);
                    Assert.IsTrue(body.isKinematic, what);
                    Assert.AreEqual(Vector3.zero, body.velocity, what);
                    Assert.AreEqual(Vector3.zero, body.angularVelocity, what);
                    Frames.Run(5, 0.02);
                    Near(new Vector3(0, 3, 4), crate.transform.localPosition, 1e-4f, what + ", a while later");
                }
                Near(new Vector3(0, 3, 4), reset.startPosition, 1e-5f, "the pose taken at the start");

                Object.DestroyImmediate(crate);
                scene.editor.SetPlayMode(false);   // a destroyed listener is not called
                scene.editor.SetPlayMode(true);
            }
        }

        [Test]
        public void ScaleFitGivesTheTargetsApparentScaleAndNarrowerOnATallPhone()
        {
            // platform, width, height, parent scale, expected local scale
            object[][] rows =
            {
                new object[] { 2, 1280, 720, Vector3.one, new Vector3(0.3693f, 0.3693f, 1) },
                new object[] { 8, 1136, 640, Vector3.one, new Vector3(0.3693f * 0.85f, 0.3693f, 1) },
                new object[] { 8, 1024, 768, Vector3.one, new Vector3(0.3693f, 0.3693f, 1) },
                new object[] { 2, 1280, 720, new Vector3(2, 0.5f, 7), new Vector3(0.3693f / 2, 0.3693f / 0.5f, 1) },
            };
            try
            {
                foreach (object[] row in rows)
                {
                    Presentation.UseDevice((int)row[0], (int)row[1], (int)row[2]);
                    GameObject parent = new GameObject("Holder");
                    parent.transform.localScale = (Vector3)row[3];
                    GameObject child = new GameObject("Fitted");
                    child.transform.parent = parent.transform;
                    child.transform.localScale = Vector3.one;   // parenting kept its world scale
                    ScaleFit fit = (ScaleFit)child.AddComponent(typeof(ScaleFit));
                    fit.Fit();
                    Near((Vector3)row[4], child.transform.localScale, 2e-4f, "parent " + row[3] + " on " + row[1]);
                    Object.DestroyImmediate(parent);
                }
            }
            finally
            {
                Presentation.RestoreDevice();
            }
        }

        [Test]
        public void ScaleFitUnderAFlattenedParentKeepsItsScaleInsteadOfAnInfiniteOne()
        {
            GameObject parent = new GameObject("Flat Holder");
            parent.transform.localScale = new Vector3(0, 1, 1);
            GameObject child = new GameObject("Fitted");
            child.transform.parent = parent.transform;
            child.transform.localScale = new Vector3(0.5f, 0.5f, 0.5f);
            ScaleFit fit = (ScaleFit)child.AddComponent(typeof(ScaleFit));
            Frames.WatchLog();
            fit.Fit();
            Assert.AreEqual(1, Frames.WatchedWarnings());
            Frames.UnwatchLog();
            Near(new Vector3(0.5f, 0.5f, 0.5f), child.transform.localScale, 1e-6f, "kept");
            Object.DestroyImmediate(parent);
        }

        [Test]
        public void TheEditorOnlyMarkerIsGoneOutsideTheEnginesEditor()
        {
            Assert.IsFalse(Application.isEditor, "the test host is a player");
            GameObject marked = new GameObject("Marked");
            marked.AddComponent(typeof(EditorOnlyMarker));
            Frames.Run(1, 0.02);
            Assert.IsNull(marked.GetComponent(typeof(EditorOnlyMarker)));
            Assert.IsTrue(marked, "only the marker goes");
            Object.DestroyImmediate(marked);
        }
    }
}
