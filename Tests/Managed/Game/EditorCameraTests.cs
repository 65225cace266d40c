using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class EditorCameraTests
    {
        readonly List<GameObject> made = new List<GameObject>();

        [TearDown]
        public void Clean()
        {
            foreach (GameObject g in made)
                if (g)
                    Object.DestroyImmediate(g);
            made.Clear();
            EditorCamera.Instance = null;
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
            Presentation.RestoreDevice();
            Frames.Run(1, 0.02);
        }

        // A camera component driving its own camera object at a position, with the zoom range of
        // a desktop scene.
        EditorCamera Rig(Vector3 at)
        {
            GameObject eye = new GameObject("Eye", typeof(Camera));
            made.Add(eye);
            eye.transform.position = at;
            GameObject host = new GameObject("Editor Camera Rig");
            made.Add(host);
            host.active = false;
            EditorCamera rig = (EditorCamera)host.AddComponent(typeof(EditorCamera));
            rig.editorCamera = eye.camera;
            rig.cameraObject = eye;
            rig.cameraTransform = eye.transform;
            rig.zoomRange = new Vector2(50, 400);
            return rig;
        }

        static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, what + " x: " + actual);
            Assert.AreEqual(expected.y, actual.y, tolerance, what + " y: " + actual);
            Assert.AreEqual(expected.z, actual.z, tolerance, what + " z: " + actual);
        }

        // platform, width, height, pan speed, editing viewpoint, zoom range (null: the scene's)
        static readonly object[][] Devices =
        {
            new object[] { 8, 1024, 768, 0.15f, new Vector3(141.4f, 13.8f, 30.6f), true },     // type 3
            new object[] { 8, 480, 320, 0.35f, new Vector3(100f, 13.5f, 26.1f), true },        // type 1
            new object[] { 8, 960, 640, 0.25f, new Vector3(100f, 13.5f, 26.1f), true },        // type 4
            new object[] { 8, 1136, 640, 0.15f, new Vector3(100f, 13.5f, 26.1f), true },       // type 7
            new object[] { 2, 1280, 720, 0.15f, new Vector3(265.5339f, 10.5f, 45.55174f), false },
        };

        [Test]
        public void EachDeviceClassGetsItsPanSpeedViewpointAndZoomRange()
        {
            foreach (object[] row in Devices)
            {
                Presentation.UseDevice((int)row[0], (int)row[1], (int)row[2]);
                string what = "device " + DeviceInfo.GetDeviceType();
                EditorCamera rig = Rig(Vector3.zero);
                rig.InitDeviceSettings();
                Assert.AreSame(rig, EditorCamera.Instance, what);
                Assert.AreEqual((float)row[3], rig.panSpeed, 1e-6f, what);
                Near((Vector3)row[4], rig.editViewPosition, 1e-4f, what);
                Vector2 range = (bool)row[5] ? new Vector2(35, 350) : new Vector2(50, 400);
                Assert.AreEqual(range, rig.zoomRange, what);
            }
        }

        [Test]
        public void APanMovesBySpeedTimesDistancePerPixelAndStaysInsideTheLevel()
        {
            EditorCamera rig = Rig(new Vector3(100, 0, 1000));
            rig.panSpeed = 0.35f;
            rig.Pan(new Vector2(10, -20));
            // 100 × 0.002 × 0.35 = 0.07 units per pixel, against the delta
            Near(new Vector3(100, 1.4f, 999.3f), rig.cameraTransform.position, 1e-4f, "one pan");

            // start, delta, clamped end
            object[][] clamps =
            {
                new object[] { new Vector3(300, 0, 10), new Vector2(1000, 0), new Vector3(300, 0, 0) },
                new object[] { new Vector3(300, 0, 5390), new Vector2(-1000, 0), new Vector3(300, 0, 5400) },
                new object[] { new Vector3(300, 270, 100), new Vector2(0, -1000), new Vector3(300, 275, 100) },
                new object[] { new Vector3(300, -270, 100), new Vector2(0, 1000), new Vector3(300, -275, 100) },
                new object[] { new Vector3(1000, 0, 100), new Vector2(0, 0), new Vector3(1000, 0, 100) },   // X is never clamped by a pan
            };
            foreach (object[] row in clamps)
            {
                rig.cameraTransform.position = (Vector3)row[0];
                rig.Pan((Vector2)row[1]);
                Near((Vector3)row[2], rig.cameraTransform.position, 1e-3f, "pan from " + row[0]);
            }
        }

        [Test]
        public void APinchZoomsFromTheFrameAfterItLandsWithinTheRangeAndLiftingAFingerPansNothing()
        {
            EditorCamera rig = Rig(new Vector3(200, 5, 500));
            rig.pinchZoomFactor = 0.5f;
            rig.panSpeed = 0.35f;
            rig.dragEnabled = true;
            rig.Pinch(new Vector2(100, 100), new Vector2(300, 100), true);
            Near(new Vector3(200, 5, 500), rig.cameraTransform.position, 1e-4f, "landing frame");
            rig.Pinch(new Vector2(120, 100), new Vector2(280, 100), false);   // fingers closer by 40
            Near(new Vector3(220, 5, 500), rig.cameraTransform.position, 1e-4f, "closing pinch");
            rig.Pinch(new Vector2(0, 100), new Vector2(1000, 100), false);
            Near(new Vector3(50, 5, 500), rig.cameraTransform.position, 1e-4f, "clamped to the nearest");
            rig.Pinch(new Vector2(500, 100), new Vector2(500, 100), false);
            Near(new Vector3(400, 5, 500), rig.cameraTransform.position, 1e-4f, "clamped to the farthest");

            // One finger stays down, far from where the pointer was before the pinch.
            rig.lastPointer = new Vector2(0, 0);
            rig.PointerStep(new Vector2(700, 300), true, false, false);
            Near(new Vector3(400, 5, 500), rig.cameraTransform.position, 1e-4f, "finger lifted");
            Assert.IsFalse(rig.pinchActive);
            rig.PointerStep(new Vector2(690, 300), true, false, false);
            // the view follows the finger: a move of 10 pixels to the left shows more of the level on the right
            Assert.AreEqual(500 + 10 * 0.35f * 400 * 0.002f, rig.cameraTransform.position.z, 1e-3f, "the next frame pans");

            rig.PointerStep(new Vector2(690, 300), false, false, true);
            Assert.IsFalse(rig.dragEnabled, "a release ends the drag");
            rig.cameraTransform.position = new Vector3(100, 0, 0);
            rig.Zoom(-1000);
            Assert.AreEqual(50, rig.cameraTransform.position.x, 1e-4f, "a wheel zoom keeps the range");
        }

        [Test]
        public void ADisabledCameraStillHearsTheReturnToEditingAndGlidesToItsViewpointUntilDestroyed()
        {
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            using (EditorScene scene = new EditorScene(EditorScene.Desktop, 1280, 720))
            {
                GameObject host = scene.Make(new GameObject("Editor Camera"));
                EditorCamera rig = (EditorCamera)host.AddComponent(typeof(EditorCamera));
                Frames.Run(1, 0.02);   // its start messages
                Assert.AreSame(rig, EditorCamera.Instance);
                int before = scene.main.cullingMask;
                rig.AcquireCamera();
                Assert.AreSame(scene.main, rig.editorCamera);
                Assert.AreEqual(before & ~(1 << Layers.EditorOnly), scene.main.cullingMask, "the overlay's layer is left to the overlay");
                scene.main.transform.position = new Vector3(30, 40, 900);

                scene.editor.SetPlayMode(false);
                Assert.IsFalse(rig.enabled);
                Assert.IsFalse(rig.scrollEnabled);
                scene.editor.SetPlayMode(true);
                Assert.IsTrue(rig.enabled && rig.scrollEnabled);
                Frames.Run(20, 0.02);
                Assert.Less(Vector3.Distance(rig.desktopPreset, scene.main.transform.position), 200f, "gliding");
                Assert.Greater(Vector3.Distance(rig.desktopPreset, scene.main.transform.position), 1f, "not there before 0.8 s");
                Frames.Run(25, 0.02);
                Near(rig.desktopPreset, scene.main.transform.position, 1e-3f, "after the glide");

                Object.DestroyImmediate(host);
                scene.editor.SetPlayMode(true);   // a destroyed camera must not be called
                Frames.Run(1, 0.02);
            }
        }
    }
}
